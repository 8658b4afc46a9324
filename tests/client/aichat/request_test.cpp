// One reply request against a fake backend: what goes on the wire and every kind of answer.
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "aichat_fixture.h"
#include "client/aichat/gpt_request_manager.h"
#include "engine/sdk/analytics.h"

using namespace solvane;
using namespace aichat_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Drives the real request manager against the fake server. Request spawns a small collecting
// coroutine and pumps the app until it ends, so a test can read the outcome as a plain vector.
class ReplyRequest : public AiChatTest {
 protected:
  // Runs one request; returns the outcomes its task yielded (one, normally).
  std::vector<GptResponse> Request(std::vector<GptMessage> history, bool lite = false, int formatter = 2) {
    std::vector<GptResponse> got;
    // The collector takes ownership of the request task and writes through a pointer to the local
    // vector, which therefore has to be read after the pump has finished.
    engine::TaskHandle h = engine::Spawn(
        Collect(GptRequestManager::Instance().RequestGpt(std::move(history), "Aiko", lite, formatter), &got));
    EXPECT_TRUE(PumpUntilDone(h, 15));
    return got;
  }
  // The push happens after the await returns, so the vector's size tells how often the request
  // delivered: one for a finished request, none for a stopped one.
  static engine::Task<void> Collect(engine::Task<GptResponse> request, std::vector<GptResponse>* got) {
    got->push_back(co_await request);
  }
};

TEST_F(ReplyRequest, WireFormat) {
  server.Route("/api/v1/chat", [](const auto&) { return Json(ChatBody("Aiko: hi")); });
  // One entry of each role plus a waiting entry. The quotes in the user text and the JSON in the
  // assistant text show how the two are treated differently on the way out.
  std::vector<GptMessage> history = {GptMessage(GptRole::System, "You are Aiko."),
                                     GptMessage(GptRole::User, "hello \"there\""),
                                     GptMessage(GptRole::Assistant, R"({"words":"hey","emotion":"happy"})"),
                                     GptMessage::Waiting()};
  ASSERT_EQ(Request(history, true, 2).size(), 1u);
  auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 1u);
  const auto& r = seen[0];
  EXPECT_EQ(r.method, "POST");
  // Headers that the transfer library adds by itself are left out, so the exact comparison below
  // covers just the app's own. An X-Chat-AppId header would pass this filter and fail the test.
  std::vector<std::string> ours;
  for (const auto& [k, v] : r.headers) {
    if (k.rfind("X-Chat-", 0) == 0 || k == "Content-Type") ours.push_back(k + ": " + v);
  }
  EXPECT_THAT(ours, ElementsAre("Content-Type: application/json", "X-Chat-DeviceId: device-under-test", "X-Chat-Formatter: 2"))
      << "in this order, and no X-Chat-AppId";
  // The ordered variant keeps the members as they came over the wire; plain nlohmann::json would
  // sort them by name and hide a change of order.
  auto body = nlohmann::ordered_json::parse(r.body);
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_THAT(keys, ElementsAre("model", "messages", "is_lite_model", "max_tokens"));
  EXPECT_EQ(body["model"], "gpt-3.5-turbo");
  EXPECT_EQ(body["is_lite_model"], true);
  EXPECT_EQ(body["max_tokens"], 396);
  ASSERT_EQ(body["messages"].size(), 3u) << "the waiting entry is not sent";
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_EQ(body["messages"][1]["role"], "user");
  // User text is wrapped as the user name and a "Human: " prefix. The inner quotes stay unescaped,
  // so the content is a text that looks like JSON but does not parse as such.
  EXPECT_EQ(body["messages"][1]["content"], "{\"Mika\": \"Human: hello \"there\"\"}");
  EXPECT_EQ(body["messages"][2]["role"], "assistant");
  EXPECT_EQ(body["messages"][2]["content"], R"({"words":"hey","emotion":"happy"})") << "sent unchanged, as one text";
}

// Once the login issued the install secret, every reply request carries it.
TEST_F(ReplyRequest, TheInstallSecretGoesWithTheRequestOnceTheAppHasOne) {
  server.Route("/api/v1/chat", [](const auto&) { return Json(ChatBody("Aiko: hi")); });
  std::vector<GptMessage> history = {GptMessage(GptRole::User, "hello"), GptMessage::Waiting()};
  ASSERT_EQ(Request(history).size(), 1u);
  // Set between two otherwise equal requests through the same manager, which shows that the value
  // is looked up when a request is made and not kept from the first one.
  engine::Analytics::SetInstallSecret("k7Qx-secret-0002");
  ASSERT_EQ(Request(history).size(), 1u);
  auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 2u);
  // A header that was not sent reads as an empty text here.
  EXPECT_EQ(seen[0].Header("X-Chat-Secret"), "") << "none before the app has one";
  EXPECT_EQ(seen[1].Header("X-Chat-Secret"), "k7Qx-secret-0002");
}

TEST_F(ReplyRequest, ASystemPromptAndAWaitingEntrySendOneMessage) {
  server.Route("/api/v1/chat", [](const auto&) { return Json(ChatBody("hi")); });
  Request({GptMessage(GptRole::System, "p"), GptMessage::Waiting()});
  // at(0) throws when no request arrived, so the test fails cleanly instead of reading past the
  // end of the list.
  auto body = nlohmann::json::parse(server.Seen().at(0).body);
  EXPECT_EQ(body["messages"].size(), 1u);
}

// Runs a table of answers through the same request path and checks three things together: the
// outcome handed to the caller, the AIChatFailed event, and that no gem cost is logged here.
// Success and a logged failure are independent, so they have separate columns.
TEST_F(ReplyRequest, EveryKindOfAnswerCallsBackOnce) {
  struct Case {
    const char* name;
    Reply reply;
    bool success;
    std::string content;     // of the one message, on success
    const char* errorPart;   // on failure
    const char* failedEvent; // AIChatFailed's "error", or nullptr when none is logged
  };
  // Two rows break the usual pairing. An empty "choices" list succeeds with "..." as the message
  // yet logs a failure, while a withheld reply fails without logging one. The first row also shows
  // that the leading "Aiko: " is cut from the text. A missing "choices" member, unlike an empty
  // list, is a failure.
  std::vector<Case> cases = {
      {"a normal reply", Json(ChatBody("Aiko: Hello!", 17, 250, true)), true, "Hello!", nullptr, nullptr},
      {"no choices", Json(R"({"usage":{"total_tokens":5},"user":{"gem":3},"choices":[],"is_formatted":false})"), true, "...",
       nullptr, "No message returned"},
      {"body not JSON", Json("<html>oops</html>"), false, "", "could not be read", "could not be read"},
      {"no choices member", Json(R"({"usage":{"total_tokens":5},"user":{"gem":3}})"), false, "", "no \"choices\"",
       "no \"choices\""},
      {"first choice without text", Json(R"({"choices":[{"message":{"role":"assistant"}}]})"), false, "", "no text",
       "no text"},
      {"first choice with an empty text", Json(R"({"choices":[{"message":{"role":"assistant","content":""}}]})"), false, "",
       "no text", "no text"},
      {"an HTTP error", Json(R"({"code":402,"message":"not enough gems"})", 402, "Payment Required"), false, "",
       "HTTP/1.1 402 Payment Required: not enough gems", "402"},
      {"a reply the server withheld", Json(R"({"code":422,"message":"reply withheld","data":{"gem":18}})"), false, "",
       "reply withheld", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Events pile up over the whole test, so without this a case that logs nothing would still
    // find the failure of the case before it.
    records.clear();
    // The route is set anew for each case, and the handler holds its own copy of the reply.
    server.Route("/api/v1/chat", [reply = c.reply](const auto&) { return reply; });
    auto got = Request({GptMessage(GptRole::System, "p"), GptMessage::Waiting()});
    ASSERT_EQ(got.size(), 1u) << "the callback runs exactly once";
    EXPECT_EQ(got[0].Success, c.success);
    if (c.success) {
      ASSERT_EQ(got[0].Messages.size(), 1u);
      EXPECT_EQ(got[0].Messages[0].Role, GptRole::Assistant);
      EXPECT_EQ(got[0].Messages[0].Content, c.content);
    } else {
      EXPECT_THAT(got[0].Error, HasSubstr(c.errorPart));
      EXPECT_TRUE(got[0].Messages.empty());
    }
    auto failed = Events("AIChatFailed");
    // A null failedEvent means that the log must stay empty, which is checked as strictly as an
    // expected event.
    if (c.failedEvent) {
      ASSERT_EQ(failed.size(), 1u);
      EXPECT_THAT(services_test::TextOf(failed[0], "error"), HasSubstr(c.failedEvent));
    } else {
      EXPECT_TRUE(failed.empty());
    }
    EXPECT_TRUE(Events("ConsumeGem").empty()) << "what a reply cost is logged by the conversation, which knows";
    EXPECT_FALSE(got[0].TransportFailure) << "an HTTP answer arrived";
  }
}

TEST_F(ReplyRequest, AWithheldReplyCarriesTheBalanceAndAnHttpErrorItsStatus) {
  // The body carries code 422 both times while the HTTP status differs, so the code in the body is
  // enough to mark a reply as withheld, even under a 200. The balance is read from data.gem here,
  // not from user.gem as in a normal reply.
  for (int status : {200, 422}) {
    SCOPED_TRACE(status);
    server.Route("/api/v1/chat", [status](const auto&) {
      return Json(R"({"code":422,"message":"withheld","data":{"gem":18}})", status, status == 200 ? "OK" : "Unprocessable Content");
    });
    auto got = Request({GptMessage(GptRole::System, "p")});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].Success);
    EXPECT_TRUE(got[0].HasLimitContent);
    EXPECT_TRUE(got[0].WithheldByServer);
    EXPECT_TRUE(got[0].gemsReported);
    EXPECT_EQ(got[0].gems, 18);
  }
  // The contrast case: a 402 keeps its status for the caller but is neither limited content nor a
  // source for the balance, as its body has no gem figure.
  server.Route("/api/v1/chat", [](const auto&) { return Json(R"({"code":402,"message":"not enough gems"})", 402, "Payment Required"); });
  auto got = Request({GptMessage(GptRole::System, "p")});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].HttpStatus, 402);
  EXPECT_FALSE(got[0].HasLimitContent);
  EXPECT_FALSE(got[0].gemsReported);
}

// Checks the body builder directly, without a server. The replaced replies are an optional last
// argument, and their member comes after the usual four, so a request without them keeps its
// earlier shape.
TEST_F(ReplyRequest, ARegenerateListsTheRepliesItReplacesAndOtherRequestsStayAsTheyWere) {
  const std::vector<GptMessage> history = {GptMessage(GptRole::System, "p"), GptMessage(GptRole::User, "hi"),
                                           GptMessage::Waiting()};
  auto plain = nlohmann::ordered_json::parse(GptRequestManager::BuildRequestBody(history, false));
  EXPECT_FALSE(plain.contains("replaced_replies")) << "without replaced replies the request is unchanged";
  auto body = nlohmann::ordered_json::parse(GptRequestManager::BuildRequestBody(history, false, {"first", "second"}));
  std::vector<std::string> keys;
  for (const auto& [k, v] : body.items()) keys.push_back(k);
  EXPECT_THAT(keys, ElementsAre("model", "messages", "is_lite_model", "max_tokens", "replaced_replies"));
  EXPECT_EQ(body["replaced_replies"], nlohmann::ordered_json::array({"first", "second"}));
}

TEST_F(ReplyRequest, ReplyFiguresAreTakenFromTheBody) {
  // The arguments after the text are the gem balance, the token total and the formatted flag, so
  // 12 and 345 must come back in gems and TokenUsage and not swapped.
  server.Route("/api/v1/chat", [](const auto&) { return Json(ChatBody("x", 12, 345, true)); });
  auto got = Request({GptMessage(GptRole::System, "p")});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].TokenUsage, 345);
  EXPECT_EQ(got[0].gems, 12);
  EXPECT_TRUE(got[0].gemsReported);
  EXPECT_TRUE(got[0].formatted);
  // Without "usage" and "user" the reply still succeeds. gemsReported tells a missing balance from
  // a real one of 0, so a caller has to check it before it takes over gems.
  server.Route("/api/v1/chat", [](const auto&) {
    return Json(R"({"choices":[{"message":{"role":"assistant","content":"x"}}]})");
  });
  got = Request({GptMessage(GptRole::System, "p")});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].Success);
  EXPECT_FALSE(got[0].gemsReported) << "no balance in the reply: nothing to adopt";
}

TEST_F(ReplyRequest, AnUnreachableBackendFailsWithAPlainSentenceAndLogsTheEnginesText) {
  // Nothing listens on this port, so the connection fails before any HTTP answer exists. That is
  // why HttpStatus stays 0 and TransportFailure is set, unlike in the error replies above.
  HttpManager::Instance().SetBaseUrl("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()));
  auto got = Request({GptMessage(GptRole::System, "p")});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].Success);
  EXPECT_TRUE(got[0].TransportFailure);
  EXPECT_EQ(got[0].HttpStatus, 0);
  // The sentence is built with the character name given to the request. The technical text takes a
  // separate way, into the AIChatFailed event and the log.
  EXPECT_EQ(got[0].Error, "Aiko can't be reached right now. Check your connection and try again.");
  auto failed = Events("AIChatFailed");
  ASSERT_EQ(failed.size(), 1u);
  const std::string technical = services_test::TextOf(failed[0], "error");
  EXPECT_NE(technical, got[0].Error) << "the transfer library's text stays out of the player's sight";
  EXPECT_FALSE(technical.empty());
  EXPECT_TRUE(Logged(technical)) << "and goes to the log";
  EXPECT_TRUE(Events("ConsumeGem").empty());
}

TEST_F(ReplyRequest, AStoppedRequestDeliversNothing) {
  Reply slow = Json(ChatBody("late"));
  // The delay leaves a window in which the request has reached the server but has no answer yet.
  slow.delaySeconds = 1;
  server.Route("/api/v1/chat", [slow](const auto&) { return slow; });
  std::vector<GptResponse> got;
  engine::TaskHandle h = engine::Spawn(
      Collect(GptRequestManager::Instance().RequestGpt({GptMessage(GptRole::System, "p")}, "Aiko", false, 1), &got));
  // Waiting until the server has seen the request makes sure that the stop hits one in flight, not
  // one that was never sent.
  Pump([&] { return !server.Seen().empty(); });
  h.Stop();
  // The condition never holds, so this pumps for the full 1.5 seconds. That is longer than the 1
  // second delay, so a late reply would have time to arrive and show up in the vector.
  Pump([] { return false; }, 1.5);
  EXPECT_TRUE(got.empty());
}

}  // namespace
