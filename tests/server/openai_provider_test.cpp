// The OpenAI-compatible provider against a fake model server started by the test: what is
// sent, success, error statuses, cut-off and unstructured replies (repaired once, else an
// error that is not charged), time-outs and bodies that are not JSON.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/core/log.h"
#include "server/ai/openai_provider.h"
#include "server/support/chat_support.h"
#include "server/support/fake_upstream.h"
#include "server/support/json.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using server::ai::Role;

// The configuration carries the name of this environment variable, not the key itself, so the key
// reaches the server through the environment.
const char* kKeyVariable = "SOLVANE_TEST_MODEL_KEY";
const char* kKey = "sk-test-0123456789abcdef";

// Members are destroyed in reverse order: the client, then the server, then the fake model server.
// The server is thus gone before the upstream it points at. Keep this order when adding members.
class OpenAiProvider : public testing::Test {
 protected:
  // Starts the fake model server with `script`, then a solvane server pointing at it.
  void Start(FakeUpstream::Script script, std::function<void(server::ServerConfig&)> more = {}) {
    upstream_ = std::make_unique<FakeUpstream>(std::move(script));
    // Set before the server is built, so the key is there whenever the server looks it up. The
    // last argument replaces a value left by an earlier test.
    setenv(kKeyVariable, kKey, 1);
    std::string base = upstream_->base_url();
    server_ = std::make_unique<TestServer>([base, more](server::ServerConfig& c) {
      c.ai.provider = "openai";
      c.ai.base_url = base;
      c.ai.model_pro = "big-model";
      c.ai.model_lite = "small-model";
      c.ai.api_key_env = kKeyVariable;
      c.ai.timeout_ms = 5000;
      // Runs last, so a test can override any of the values above, as the time-out test does with
      // 300 ms.
      if (more) more(c);
    });
    client_ = server_->Client();
    // The login creates the account with its 20 welcome gems, the starting point for all balances
    // below. A failed ASSERT leaves only Start, not the test that called it.
    ASSERT_EQ(client_->Post("/api/v1/users/login", LoginBody("dev-up")).status, 200);
  }
  HttpResult Chat(const std::string& text, bool lite = false) {
    std::string body =
        ChatBody({{Role::System, AppPrompt("Kira", "Sam").text}, {Role::User, WrapAsApp("Sam", text)}}, lite);
    return PostChat(*client_, "dev-up", body, 2);
  }
  // Reads the ledger directly, so a charge is noticed even when the chat answer was an error
  // without a balance.
  int64_t Balance() {
    auto shown = Sync<server::ShowOutcome>([&](auto done) { server_->app().ledger().Show("dev-up", done); });
    return shown.account.user.gem;
  }
  // at() throws if call `i` was never made, so a missing call fails the test instead of reading
  // past the end.
  nlohmann::json SentBody(size_t i) { return ParseJson(upstream_->calls().at(i).body); }

  std::unique_ptr<FakeUpstream> upstream_;
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<HttpClient> client_;
};

// A finish of "length" is how the OpenAI API marks a reply that ran into its token limit; "stop"
// is a normal end. The 77 is the token total that has to come back in the usage.
UpstreamAnswer Ok(const std::string& content, const std::string& finish = "stop") {
  return {200, FakeUpstream::Completion(content, finish, 77)};
}

TEST_F(OpenAiProvider, PassesTheReplyOnAndSendsWhatTheModelNeeds) {
  const std::string reply = FakeUpstream::Structured("Goggles on, partner!", "Excited");
  Start([&](const UpstreamCall&, int) { return Ok(reply); });
  // Quotes and a backslash are the characters that break a JSON string if they are pasted in
  // without escaping.
  HttpResult r = Chat("she said \"hi\" \\o/");
  ASSERT_EQ(r.status, 200) << r.body;
  auto j = ParseJson(r.body);
  EXPECT_EQ(j["choices"][0]["message"]["content"], reply);
  EXPECT_EQ(j["is_formatted"], true);
  EXPECT_EQ(j["usage"]["total_tokens"], 77);
  // One chat costs one gem: 20 - 1 = 19.
  EXPECT_EQ(j["user"]["gem"], 19);

  ASSERT_EQ(upstream_->call_count(), 1);
  UpstreamCall call = upstream_->calls()[0];
  EXPECT_EQ(call.path, "/v1/chat/completions");
  EXPECT_EQ(call.authorization, std::string("Bearer ") + kKey);
  auto sent = ParseJson(call.body);
  EXPECT_EQ(sent["model"], "big-model");
  EXPECT_EQ(sent["max_tokens"], 396);
  EXPECT_EQ(sent["response_format"]["type"], "json_object");
  ASSERT_EQ(sent["messages"].size(), 2u);
  EXPECT_EQ(sent["messages"][0]["role"], "system");
  // The player's words reach the model inside one properly escaped string.
  auto wrapped = ParseJson(sent["messages"][1]["content"].get<std::string>());
  // The content is JSON inside JSON. Parsing the request body removes one level of escaping and
  // parsing the content removes the second, after which the words must be exactly what was typed.
  EXPECT_EQ(wrapped["Sam"], "Human: she said \"hi\" \\o/");

  // Lite picks the lite model; the reply budget is capped by configuration.
  ASSERT_EQ(Chat("again", true).status, 200);
  EXPECT_EQ(SentBody(1)["model"], "small-model");
}

TEST_F(OpenAiProvider, ARegenerateTellsTheModelWhichRepliesNotToRepeat) {
  const std::string reply = FakeUpstream::Structured("Something new!", "Happy");
  Start([&](const UpstreamCall&, int) { return Ok(reply); });
  const std::string old_reply = FakeUpstream::Structured("Goggles on, partner!", "Excited");
  // The finished body is parsed again because ChatBody is not given the replaced replies; the
  // field is added to the object and the whole is serialised once more.
  auto body = ParseJson(
      ChatBody({{Role::System, AppPrompt("Kira", "Sam").text}, {Role::User, WrapAsApp("Sam", "hello")}}));
  body["replaced_replies"] = std::vector<std::string>{old_reply};
  ASSERT_EQ(PostChat(*client_, "dev-up", body.dump(), 2).status, 200);
  auto sent = SentBody(0)["messages"];
  // At least the system prompt, the player's message and the added instruction, which must come
  // last.
  ASSERT_GE(sent.size(), 3u);
  const auto& last = sent.back();
  EXPECT_EQ(last["role"], "system");
  EXPECT_NE(last["content"].get<std::string>().find("do not repeat"), std::string::npos) << last;
  EXPECT_NE(last["content"].get<std::string>().find("Goggles on, partner!"), std::string::npos) << last;
  // Without the field the conversation goes as it is.
  ASSERT_EQ(Chat("hello").status, 200);
  // The same conversation without the field is one message shorter, so the instruction is a single
  // extra message and is not carried over to the next request.
  EXPECT_EQ(SentBody(1)["messages"].size(), sent.size() - 1);
}

TEST(RegenerateInstruction, KeepsTheNewestRepliesCutOnCharacterBoundaries) {
  std::vector<std::string> replies;
  // With the long reply added below there are nine. The newest five are kept, so replies 4 to 7
  // and the long one appear, and reply 3 is the first to be dropped.
  for (int i = 0; i < 8; ++i) replies.push_back("reply " + std::to_string(i));
  // The two bytes of the character are at offsets 599 and 600. A cut after 600 bytes would leave
  // half of it, so it has to go whole and the text ends in the last 'a'.
  replies.push_back(std::string(599, 'a') + "\xC3\xA9tail");  // an é across the cut
  std::string text = server::ai::RegenerateInstruction(replies);
  EXPECT_EQ(text.find("reply 3"), std::string::npos);
  EXPECT_NE(text.find("reply 4"), std::string::npos);
  EXPECT_NE(text.find("reply 7"), std::string::npos);
  EXPECT_EQ(text.find("\xC3\n"), std::string::npos) << "a cut inside a character";
  EXPECT_EQ(text.back(), 'a');
}

TEST_F(OpenAiProvider, TheReplyBudgetIsCappedByConfiguration) {
  Start([&](const UpstreamCall&, int) { return Ok(FakeUpstream::Structured("ok")); },
        [](server::ServerConfig& c) { c.ai.max_tokens = 100; });
  ASSERT_EQ(Chat("hello").status, 200);
  // The default configuration sends 396 for a chat like this one, so 100 shows that the configured
  // limit took effect.
  EXPECT_EQ(SentBody(0)["max_tokens"], 100);
}

TEST_F(OpenAiProvider, AStructuredReplyInsideFencesOrProseIsTakenOut) {
  const std::string inner = FakeUpstream::Structured("Found it!");
  const std::string wrapped[] = {"```json\n" + inner + "\n```", "Sure! Here you go: " + inner + " Hope that helps."};
  // Selects the wrapping by call: the first chat gets the fenced reply, the second the one
  // surrounded by prose.
  int n = 0;
  Start([&](const UpstreamCall&, int) { return Ok(wrapped[n++ % 2]); });
  for (int i = 0; i < 2; ++i) {
    HttpResult r = Chat("hello");
    ASSERT_EQ(r.status, 200) << r.body;
    // The inner parse succeeds only if the content handed to the client is bare JSON, with the
    // fences or the prose removed.
    EXPECT_EQ(ParseJson(ParseJson(r.body)["choices"][0]["message"]["content"].get<std::string>())["words"],
              "Found it!");
  }
  EXPECT_EQ(upstream_->call_count(), 2) << "no repair was needed";
}

// The number of calls tells the two kinds of failure apart: 1 when the provider gives up at once,
// 2 when it asks for a repair first.
struct FailureCase {
  const char* label;
  std::vector<UpstreamAnswer> answers;  // per call; the last repeats
  int expected_status;
  int expected_calls;
};

TEST_F(OpenAiProvider, FailuresAnswerAnErrorAndAreNotCharged) {
  const std::string good = FakeUpstream::Structured("fine");
  // Error statuses and answers without a usable completion are not retried. The last two rows do
  // contain a completion, but its content cannot be used, so a repair is tried and fails in the
  // same way.
  const FailureCase cases[] = {
      {"error status", {{500, R"({"error":{"message":"model overloaded"}})"}}, 502, 1},
      {"unauthorised", {{401, R"({"error":{"message":"bad key"}})"}}, 502, 1},
      {"not JSON", {{200, "<html>oops</html>", "text/html"}}, 502, 1},
      {"no choices", {{200, R"({"choices":[]})"}}, 502, 1},
      {"cut off twice", {Ok(good.substr(0, 20), "length")}, 502, 2},
      {"unstructured twice", {Ok("Sorry, I can only answer in plain words.")}, 502, 2},
  };
  for (const FailureCase& c : cases) {
    // The index stops at the last answer: with one answer, call 1 becomes min(1, 0) = 0 and gets
    // the same reply again. Calling Start for each case gives a new server and a new call counter,
    // so neither balance nor count carries over.
    Start([&](const UpstreamCall&, int i) { return c.answers[std::min<size_t>(i, c.answers.size() - 1)]; });
    HttpResult r = Chat("hello");
    EXPECT_EQ(r.status, c.expected_status) << c.label;
    auto j = ParseJson(r.body);
    EXPECT_EQ(j["code"], c.expected_status) << c.label;
    EXPECT_FALSE(j["message"].get<std::string>().empty()) << c.label;
    EXPECT_EQ(upstream_->call_count(), c.expected_calls) << c.label;
    EXPECT_EQ(Balance(), 20) << c.label << ": not charged";
  }
}

TEST_F(OpenAiProvider, ACutOffReplyIsAskedForOnceMoreWithARepairInstruction) {
  const std::string good = FakeUpstream::Structured("There, all of it this time.");
  // Only the first call is cut short, after 25 bytes. The repair gets the complete reply, which is
  // what the client must receive.
  Start([&](const UpstreamCall&, int i) { return i == 0 ? Ok(good.substr(0, 25), "length") : Ok(good); });
  HttpResult r = Chat("tell me everything");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(ParseJson(r.body)["choices"][0]["message"]["content"], good);
  // Two model calls were made but the player pays for one chat: 20 - 1 = 19.
  EXPECT_EQ(Balance(), 19);
  ASSERT_EQ(upstream_->call_count(), 2);
  auto repair = SentBody(1)["messages"];
  EXPECT_EQ(repair.back()["role"], "system");
  EXPECT_NE(repair.back()["content"].get<std::string>().find("cut off"), std::string::npos);
  // The repair request is the original conversation with one system message appended.
  EXPECT_EQ(repair.size(), SentBody(0)["messages"].size() + 1);
  std::string metrics = client_->Get("/metrics").body;
  EXPECT_NE(metrics.find("solvane_ai_replies_total{provider=\"openai\",outcome=\"repaired\"} 1"), std::string::npos);
  // The outcome is counted once for the reply as a whole, but latency is recorded for each call to
  // the model, hence 1 and 2.
  EXPECT_NE(metrics.find("solvane_ai_upstream_latency_seconds_count 2"), std::string::npos);
}

TEST_F(OpenAiProvider, AnUnstructuredReplyIsRepairedToo) {
  Start([&](const UpstreamCall&, int i) {
    // The first answer ends normally with "stop", so here the repair is triggered by the content
    // alone, and its instruction has to mention JSON.
    return i == 0 ? Ok("Hello! I am happy to see you.") : Ok(FakeUpstream::Structured("Hello, partner!"));
  });
  HttpResult r = Chat("hi");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(ParseJson(r.body)["is_formatted"], true);
  EXPECT_NE(SentBody(1)["messages"].back()["content"].get<std::string>().find("JSON"), std::string::npos);
}

TEST_F(OpenAiProvider, ASlowModelTimesOutWithoutCharging) {
  Start([&](const UpstreamCall&, int) {
          UpstreamAnswer a = Ok(FakeUpstream::Structured("late"));
          // The delay is ten times the 300 ms time-out configured below, so the reply cannot
          // arrive in time.
          a.delay = std::chrono::milliseconds(3000);
          return a;
        },
        [](server::ServerConfig& c) { c.ai.timeout_ms = 300; });
  auto start = std::chrono::steady_clock::now();
  HttpResult r = Chat("hello?");
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.status, 504);
  // Staying under the model's 3000 ms shows that the server stopped waiting by itself. The 504
  // also sets a time-out apart from the 502 of other upstream failures.
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_EQ(Balance(), 20);
}

TEST_F(OpenAiProvider, NoGemsMeansNoModelCall) {
  Start([&](const UpstreamCall&, int) { return Ok(FakeUpstream::Structured("hi")); });
  // A negative grant takes the 20 welcome gems away and leaves a balance of 0.
  Sync<server::GrantOutcome>([&](auto done) { server_->app().ledger().Grant("dev-up", -20, done); });
  HttpResult r = Chat("hello");
  EXPECT_EQ(r.status, 402);
  // The balance has to be checked before the model is asked; a check made afterwards would also
  // give 402 but leave a count of 1.
  EXPECT_EQ(upstream_->call_count(), 0);
}

TEST_F(OpenAiProvider, AServerWithoutJsonModeIsAskedWithoutIt) {
  Start([&](const UpstreamCall& call, int) {
    if (ParseJson(call.body).contains("response_format")) {
      // The type is written out because every return in the lambda must have the same type, and Ok
      // returns an UpstreamAnswer.
      return UpstreamAnswer{400, R"({"error":{"message":"response_format is not supported"}})"};
    }
    return Ok(FakeUpstream::Structured("hi"));
  });
  ASSERT_EQ(Chat("hello").status, 200);
  ASSERT_EQ(Chat("hello again").status, 200);
  // The first chat takes two calls, one refused with the field and one repeated without it. The
  // second leaves it out from the start, so 2 + 1 = 3; a provider that forgot the refusal would
  // need 4.
  EXPECT_EQ(upstream_->call_count(), 3) << "refused once, then never sent again";
}

TEST_F(OpenAiProvider, AnUnreachableModelServerIsABadGateway) {
  std::string closed;
  {
    // Started only to obtain an address. It is destroyed at the end of the block, after which
    // nothing listens there.
    FakeUpstream gone([](const UpstreamCall&, int) { return UpstreamAnswer{}; });
    closed = gone.base_url();
  }
  upstream_ = std::make_unique<FakeUpstream>([](const UpstreamCall&, int) { return UpstreamAnswer{}; });
  // Built by hand because Start would point the server at the running fake instead of the closed
  // address.
  server_ = std::make_unique<TestServer>([closed](server::ServerConfig& c) {
    c.ai.provider = "openai";
    c.ai.base_url = closed;
    c.ai.model_pro = "m";
  });
  client_ = server_->Client();
  client_->Post("/api/v1/users/login", LoginBody("dev-up"));
  EXPECT_EQ(Chat("hello").status, 502);
}

TEST_F(OpenAiProvider, AKeptAliveConnectionTheModelServerClosedIsReplacedTransparently) {
  // The model server closes connections idle for 100 ms; the server keeps them for reuse.
  upstream_ = std::make_unique<FakeUpstream>(
      [](const UpstreamCall&, int) { return Ok(FakeUpstream::Structured("still here")); }, 1, true,
      std::chrono::milliseconds(100));
  std::string base = upstream_->base_url();
  server_ = std::make_unique<TestServer>([base](server::ServerConfig& c) {
    c.ai.provider = "openai";
    c.ai.base_url = base;
    c.ai.model_pro = std::string("pro-model");
  });
  client_ = server_->Client();
  client_->Post("/api/v1/users/login", LoginBody("dev-up"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Chat("hello").status, 200) << "chat " << i;
    // Three times the idle limit of 100 ms, so the connection kept from one chat has been closed
    // by the other side before the next one begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // One call per chat: replacing the connection must not deliver a request to the model twice.
  EXPECT_EQ(upstream_->call_count(), 3);
}

TEST_F(OpenAiProvider, TheApiKeyIsNeverLogged) {
  std::mutex mu;
  std::string logged;
  engine::Log::SetSink([&](engine::LogLevel, std::string_view line) {
    // Server threads may log at the same time as the test thread, so appending to the shared
    // string needs the lock.
    std::lock_guard lock(mu);
    logged += std::string(line) + "\n";
  });
  Start([&](const UpstreamCall&, int) {
    // The fake repeats the key in its error message, so a provider that logs upstream errors word
    // for word would be caught.
    return UpstreamAnswer{401, std::string(R"({"error":{"message":"Incorrect API key provided: )") + kKey + "\"}}"};
  });
  // Debug lets the most detailed lines through as well, where request data would be most likely to
  // show up.
  engine::Log::SetLevel(engine::LogLevel::Debug);
  Chat("hello");
  // The server goes before the sink is removed. Its shutdown messages are captured too, and its
  // threads have ended before the sink, which refers to local variables, is given up.
  server_.reset();
  engine::Log::SetSink({});
  engine::Log::SetLevel(engine::LogLevel::Warning);
  // Shows that the failure did reach the log; otherwise the check for the key would also pass on
  // an empty one.
  EXPECT_NE(logged.find("HTTP 401"), std::string::npos) << logged;
  EXPECT_EQ(logged.find(kKey), std::string::npos) << logged;
}

}  // namespace
}  // namespace server_test
