// POST /api/v1/chat over real HTTP with the built-in model: the bare reply the app reads,
// charging (pro every reply, lite every fifth), refusals, malformed requests.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/ai/ai_json.h"
#include "server/support/chat_support.h"
#include "server/support/json.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using server::ai::ChatMessage;
using server::ai::Role;

class ChatApi : public testing::Test {
 protected:
  void SetUp() override {
    client_ = server_.Client();
    ASSERT_EQ(client_->Post("/api/v1/users/login", LoginBody("dev-chat")).status, 200);
  }
  std::string Body(const std::string& text, bool lite = false) {
    return ChatBody({{Role::System, AppPrompt("Luna", "Sam").text}, {Role::User, WrapAsApp("Sam", text)}}, lite);
  }
  int64_t Balance() {
    auto shown = Sync<server::ShowOutcome>([&](auto done) { server_.app().ledger().Show("dev-chat", done); });
    return shown.account.user.gem;
  }
  void SetBalance(int64_t gem) {
    int64_t delta = gem - Balance();
    Sync<server::GrantOutcome>([&](auto done) { server_.app().ledger().Grant("dev-chat", delta, done); });
    ASSERT_EQ(Balance(), gem);
  }

  TestServer server_{WithShippedVoices()};
  std::unique_ptr<HttpClient> client_;
};

TEST_F(ChatApi, AnswersTheBareReplyWithTheBalanceAfterCharging) {
  HttpResult r = PostChat(*client_, "dev-chat", Body("Hi Luna! How are the stars tonight?"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto j = ParseJson(r.body);
  EXPECT_FALSE(j.contains("code")) << "no envelope on success";
  EXPECT_GT(j["usage"]["total_tokens"].get<int>(), 0);
  EXPECT_EQ(j["user"]["gem"], 19);
  ASSERT_EQ(j["choices"].size(), 1u);
  EXPECT_EQ(j["choices"][0]["message"]["role"], "assistant");
  EXPECT_EQ(j["choices"][0]["finish_reason"], "stop");
  EXPECT_EQ(j["is_formatted"], true);
  auto content = ParseJson(j["choices"][0]["message"]["content"].get<std::string>());
  for (const char* key : {"words", "emotion", "psychological_thoughts", "options", "limb_movement"}) {
    EXPECT_TRUE(content.contains(key)) << key;
  }
  EXPECT_EQ(content["options"].size(), 3u);
  EXPECT_EQ(Balance(), 19);
}

struct ChargeCase {
  const char* label;
  bool lite;
  int replies;
  int64_t balance_after;
};

TEST_F(ChatApi, ChargesProEveryReplyAndLiteOnePerFive) {
  const ChargeCase cases[] = {
      {"pro x3", false, 3, 17},
      {"lite x1 (the first of a run pays)", true, 1, 19},
      {"lite x5", true, 5, 19},
      {"lite x6", true, 6, 18},
      {"lite x11", true, 11, 17},
  };
  for (const ChargeCase& c : cases) {
    std::string device = std::string("dev-charge-") + (c.lite ? "lite-" : "pro-") + std::to_string(c.replies);
    ASSERT_EQ(client_->Post("/api/v1/users/login", LoginBody(device)).status, 200);
    int64_t last = -1;
    for (int i = 0; i < c.replies; ++i) {
      HttpResult r = PostChat(*client_, device, Body("hello number " + std::to_string(i), c.lite));
      ASSERT_EQ(r.status, 200) << c.label << ": " << r.body;
      last = ParseJson(r.body)["user"]["gem"].get<int64_t>();
    }
    EXPECT_EQ(last, c.balance_after) << c.label;
  }
}

TEST_F(ChatApi, AnEmptyBalanceIsRefusedWithAReadableMessage) {
  SetBalance(0);
  HttpResult r = PostChat(*client_, "dev-chat", Body("hello"));
  EXPECT_EQ(r.status, 402);
  auto j = ParseJson(r.body);
  EXPECT_EQ(j["code"], 402);
  EXPECT_NE(j["message"].get<std::string>().find("gems"), std::string::npos);
  EXPECT_EQ(Balance(), 0);
  std::string metrics = client_->Get("/metrics").body;
  EXPECT_NE(metrics.find("solvane_ai_replies_total{provider=\"offline\",outcome=\"no_gems\"} 1"), std::string::npos)
      << metrics;
  EXPECT_EQ(metrics.find("outcome=\"ok\""), std::string::npos) << "no reply was made";
}

TEST_F(ChatApi, LiteRepliesAlreadyPaidForStillComeAtZero) {
  SetBalance(1);
  for (int i = 0; i < 5; ++i) {
    HttpResult r = PostChat(*client_, "dev-chat", Body("hi " + std::to_string(i), true));
    ASSERT_EQ(r.status, 200) << "reply " << i << ": " << r.body;
    EXPECT_EQ(ParseJson(r.body)["user"]["gem"], 0);
  }
  EXPECT_EQ(PostChat(*client_, "dev-chat", Body("one more", true)).status, 402);
}

TEST_F(ChatApi, UnknownDevicesAndMalformedRequestsAreRefused) {
  HttpResult unknown = PostChat(*client_, "never-logged-in", Body("hello"));
  EXPECT_EQ(unknown.status, 404);
  EXPECT_NE(ParseJson(unknown.body)["message"].get<std::string>().find("unknown device"), std::string::npos);

  HttpResult no_header = client_->Send("POST", "/api/v1/chat", Body("hello"), {"Content-Type: application/json"});
  EXPECT_EQ(no_header.status, 400);
  EXPECT_NE(ParseJson(no_header.body)["message"].get<std::string>().find("X-Chat-DeviceId"), std::string::npos);

  HttpResult bad_formatter = PostChat(*client_, "dev-chat", Body("hello"), -1);
  EXPECT_EQ(bad_formatter.status, 400);

  struct Bad {
    const char* body;
    const char* names;
  };
  const Bad bad[] = {
      {"not json", "JSON"},
      {R"({"model":"x"})", "messages"},
      {R"({"messages":[]})", "messages"},
      {R"({"messages":[{"role":"robot","content":"hi"}]})", "messages[0].role"},
      {R"({"messages":[{"role":"user","content":5}]})", "messages[0].content"},
      {R"({"messages":[{"role":"user","content":"hi"}],"is_lite_model":"yes"})", "is_lite_model"},
      {R"({"messages":[{"role":"user","content":"hi"}],"max_tokens":0})", "max_tokens"},
  };
  std::string deep = R"({"messages":[{"role":"user","content":"hi","x":)" + std::string(100'000, '[') +
                     std::string(100'000, ']') + "}]}";
  for (const Bad& b : bad) {
    HttpResult r = PostChat(*client_, "dev-chat", b.body);
    EXPECT_EQ(r.status, 400) << b.body;
    EXPECT_NE(ParseJson(r.body)["message"].get<std::string>().find(b.names), std::string::npos) << r.body;
  }
  HttpResult too_deep = PostChat(*client_, "dev-chat", deep);
  EXPECT_EQ(too_deep.status, 400);
  EXPECT_NE(ParseJson(too_deep.body)["message"].get<std::string>().find("nests deeper"), std::string::npos);
  EXPECT_EQ(Balance(), 20) << "nothing was charged";
}

TEST_F(ChatApi, ALongConversationFitsTheChatBodyLimit) {
  std::vector<ChatMessage> history{{Role::System, AppPrompt("Jun", "Sam").text}};
  for (int i = 0; i < 400; ++i) {
    history.push_back({Role::User, WrapAsApp("Sam", "Tell me about the book on the third shelf, number " + std::to_string(i))});
    history.push_back({Role::Assistant, R"({"words":"It's a good one. Dog-eared, like everything here.","emotion":"Relaxed"})"});
  }
  history.push_back({Role::User, WrapAsApp("Sam", "and the next one?")});
  std::string body = ChatBody(history);
  ASSERT_GT(body.size(), 64u * 1024) << "larger than the default JSON body limit";
  EXPECT_EQ(PostChat(*client_, "dev-chat", body, 2).status, 200);
}

TEST_F(ChatApi, MetricsCountRepliesAndGemsCharged) {
  PostChat(*client_, "dev-chat", Body("hello"));
  PostChat(*client_, "dev-chat", Body("hello again"));
  std::string metrics = client_->Get("/metrics").body;
  for (const char* line : {"solvane_ai_replies_total{provider=\"offline\",outcome=\"ok\"} 2\n",
                           "solvane_ai_gems_charged_total 2\n",
                           "solvane_http_requests_total{route=\"ai_chat\",status=\"200\"} 2\n"}) {
    EXPECT_NE(metrics.find(line), std::string::npos) << "missing " << line;
  }
}

TEST_F(ChatApi, AReplyHoldingLimitedWordsIsWithheldAndNotCharged) {
  std::string body = Body("Tell me about the stars tonight");
  HttpResult first = PostChat(*client_, "dev-chat", body);
  ASSERT_EQ(first.status, 200) << first.body;
  std::string content = ParseJson(first.body)["choices"][0]["message"]["content"].get<std::string>();
  std::string words = ParseJson(content)["words"].get<std::string>();
  ASSERT_GT(words.size(), 6u);
  EXPECT_EQ(Balance(), 19);

  // The operator limits a phrase of that reply (in upper case: the screen ignores case).
  std::string phrase = words.substr(0, 6);
  for (char& c : phrase) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto dir = std::filesystem::path(server_.app().config().ContentRoot()) / "Solvane" / "Release";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "limitcontent.json") << nlohmann::json{{"name", "default"}, {"contents", {phrase}},
                                                             {"replace", "***"}, {"replace_premium", "hidden"}}.dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the file is looked at once a second

  HttpResult withheld = PostChat(*client_, "dev-chat", body);  // the same conversation, the same reply
  EXPECT_EQ(withheld.status, 200);
  auto j = ParseJson(withheld.body);
  EXPECT_EQ(j["code"], 422) << withheld.body;
  EXPECT_EQ(j["data"]["gem"], 19);
  EXPECT_EQ(Balance(), 19) << "the hold was released";
  std::string metrics = client_->Get("/metrics").body;
  EXPECT_NE(metrics.find("solvane_ai_replies_total{provider=\"offline\",outcome=\"withheld\"} 1"), std::string::npos)
      << metrics;
  auto ledger = Sync<server::LedgerOutcome>([&](auto done) { server_.app().ledger().ReadLedger("dev-chat", 10, done); });
  int64_t sum = 0;
  for (const auto& e : ledger.entries) sum += e.delta;
  EXPECT_EQ(sum, 19);
}

TEST_F(ChatApi, ARegenerateAvoidsEveryReplyItReplaces) {
  std::vector<ChatMessage> conversation = {{Role::System, AppPrompt("Luna", "Sam").text},
                                           {Role::User, WrapAsApp("Sam", "What do you do all night?")}};
  auto words_of = [](const HttpResult& r) {
    auto content = ParseJson(r.body)["choices"][0]["message"]["content"].get<std::string>();
    return std::make_pair(content, ParseJson(content)["words"].get<std::string>());
  };
  HttpResult first = PostChat(*client_, "dev-chat", ChatBody(conversation));
  ASSERT_EQ(first.status, 200) << first.body;
  auto [content_a, words_a] = words_of(first);
  EXPECT_EQ(words_of(PostChat(*client_, "dev-chat", ChatBody(conversation))).second, words_a)
      << "without replaced replies the reply is the same";

  std::vector<std::string> replaced{content_a};
  std::set<std::string> seen{words_a};
  for (int i = 0; i < 3; ++i) {
    auto body = ParseJson(ChatBody(conversation));
    body["replaced_replies"] = replaced;
    HttpResult again = PostChat(*client_, "dev-chat", body.dump());
    ASSERT_EQ(again.status, 200) << again.body;
    auto [content, words] = words_of(again);
    EXPECT_TRUE(seen.insert(words).second) << "regenerate " << i << " repeated: " << words;
    replaced.push_back(content);
  }
  EXPECT_EQ(Balance(), 15) << "each regenerate is a reply and costs one";
  auto bad = ParseJson(ChatBody(conversation));
  bad["replaced_replies"] = "not a list";
  EXPECT_EQ(PostChat(*client_, "dev-chat", bad.dump()).status, 400);
}

}  // namespace
}  // namespace server_test
