// One character's AI conversation: opening, trimming, accepting and refusing replies, the
// limit-content list, the counters, the review prompt and unreadable stored histories.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "aichat_fixture.h"
#include "client/aichat/ai_recent_chat_manager.h"
#include "client/aichat/gpt_message_handler.h"
#include "client/aichat/intimacy_manager.h"
#include "client/aichat/native_review.h"
#include "engine/prefs/prefs.h"

using namespace solvane;
using namespace aichat_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

constexpr const char* kPrompt = R"(You are Aiko. Call the player "UserName".)";

class Conversation : public AiChatTest {
 protected:
  void SetUp() override {
    AiChatTest::SetUp();
    server.Route("/api/v1/chat", [this](const auto&) { return nextReply; });
  }
  std::unique_ptr<GPTMessageHandler> Open(const std::string& role = "Aiko") {
    auto h = std::make_unique<GPTMessageHandler>(kPrompt, "Hello~", role, false);
    EXPECT_TRUE(Pump([&] { return h->LimitContentFetched(); }));
    return h;
  }
  // Runs one exchange to its end; returns what its task yielded.
  std::vector<GptResponse> Send(GPTMessageHandler& h, const std::string& message) {
    std::vector<GptResponse> got;
    engine::TaskHandle t = engine::Spawn(Collect(h.SendGptMessage(message), &got));
    EXPECT_TRUE(PumpUntilDone(t, 15));
    return got;
  }
  // Awaits `reply` into `got` (an empty task adds nothing).
  static engine::Task<void> Collect(engine::Task<GptResponse> reply, std::vector<GptResponse>* got) {
    if (reply) got->push_back(co_await reply);
  }
  static std::vector<std::string> Contents(const std::vector<GptMessage>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.isWaiting ? "<waiting>" : m.Content);
    return out;
  }
  static engine::Prefs& Prefs() { return engine::Prefs::Instance(); }
  Reply nextReply = Json(ChatBody(R"({"words":"Welcome!","emotion":"happy"})", 19, 120));
};

TEST_F(Conversation, AFirstOpeningWaitsForAGreeting) {
  auto h = Open();
  EXPECT_EQ(h->Prompt, "You are Aiko. Call the player Mika.") << "\"UserName\" with its quotes becomes the name";
  ASSERT_EQ(h->GptMessageHistory.size(), 2u);
  EXPECT_EQ(h->GptMessageHistory[0], GptMessage(GptRole::System, h->Prompt));
  EXPECT_TRUE(h->GptMessageHistory[1].isWaiting);
  EXPECT_THAT(Contents(h->ShowedMessageHistory()), ElementsAre("<waiting>"));
  EXPECT_EQ(Prefs().GetString("AIChatHistoryKey_Aiko", ""), "") << "nothing is stored before a reply";
}

TEST_F(Conversation, TrimmingBeforeAMessageIsAdded) {
  auto history = [](int n) {
    std::vector<GptMessage> h = {GptMessage(GptRole::System, "p")};
    for (int i = 1; i < n; ++i) h.emplace_back(i % 2 ? GptRole::User : GptRole::Assistant, fmt::format("m{}", i));
    return h;
  };
  struct Case {
    const char* name;
    int entries;
    int tokens;
    size_t messageChars;
    bool lite;
    std::vector<std::string> left;
  };
  for (const Case& c : {
           Case{"pro over budget: four after the prompt go", 6, 3600, 300, false, {"p", "m5"}},
           Case{"pro within budget", 6, 3500, 300, false, {"p", "m1", "m2", "m3", "m4", "m5"}},
           Case{"pro over budget but only five entries", 5, 3600, 300, false, {"p", "m1", "m2", "m3", "m4"}},
           Case{"pro over budget, long history, once per send", 10, 3669, 6, false, {"p", "m5", "m6", "m7", "m8", "m9"}},
           Case{"lite: prompt and the last three", 9, 0, 3, true, {"p", "m6", "m7", "m8"}},
           Case{"lite with four entries", 4, 0, 3, true, {"p", "m1", "m2", "m3"}},
       }) {
    auto h = Open();
    h->GptMessageHistory = history(c.entries);
    h->SetCurrentTokenForTests(c.tokens);
    h->TrimHistory(std::string(c.messageChars, 'x'), c.lite);
    EXPECT_EQ(Contents(h->GptMessageHistory), c.left) << c.name;
  }
}

TEST_F(Conversation, AnAcceptedReplyIsStoredWithTheMessageItAnswers) {
  auto refresh = Listen(EMessageSubject::GPTMessageRefresh);
  auto h = Open();
  h->GptMessageHistory.pop_back();  // as if the greeting had come
  auto got = Send(*h, "Hello!");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].Success);
  EXPECT_THAT(Contents(h->GptMessageHistory),
              ElementsAre(h->Prompt, "Hello!", R"({"words":"Welcome!","emotion":"happy"})"));
  EXPECT_EQ(refresh->count, 3) << "message added, waiting added, request finished";
  EXPECT_EQ(refresh->flags.back(), std::optional<bool>(true));
  auto stored = GptHistoryFromJson(Prefs().GetString("AIChatHistoryKey_Aiko", ""));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, h->GptMessageHistory);
  EXPECT_EQ(Prefs().GetInt("AIChatTokenUsageKey_Aiko", -1), 120);
  EXPECT_EQ(Prefs().GetInt("AIChatCountKey_Aiko", -1), 1);
  EXPECT_EQ(h->GetChatCount(), 1);
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 19) << "the reply's balance is adopted";
  EXPECT_EQ(UserInfoManager::Instance().ChattingCount, 1);
  EXPECT_EQ(Prefs().GetInt("ChattingCountSaveKey", -1), 1);

  auto again = std::make_unique<GPTMessageHandler>(kPrompt, "", "Aiko", false);
  EXPECT_EQ(again->GptMessageHistory, h->GptMessageHistory) << "a new handler continues the conversation";
  EXPECT_EQ(again->CurrentToken(), 120);
}

TEST_F(Conversation, AFailedRequestTakesTheMessageBackAndStoresNothing) {
  nextReply = Json(R"({"code":500,"message":"model down"})", 500, "Internal Server Error");
  auto h = Open();
  h->GptMessageHistory.pop_back();
  auto before = h->GptMessageHistory;
  UserInfoManager::Instance().SetGem(7);
  auto got = Send(*h, "Are you there?");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].Success);
  EXPECT_THAT(got[0].Error, HasSubstr("500"));
  EXPECT_EQ(h->GptMessageHistory, before);
  EXPECT_EQ(Prefs().GetString("AIChatHistoryKey_Aiko", ""), "");
  EXPECT_EQ(Prefs().GetInt("AIChatCountKey_Aiko", 0), 0);
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 7);
}

TEST_F(Conversation, AnUnreadableReplyIsAFailureThatKeepsEverything) {
  nextReply = Json("this is not json");
  auto h = Open();
  auto greeting = Send(*h, "");
  ASSERT_EQ(greeting.size(), 1u);
  EXPECT_FALSE(greeting[0].Success);
  EXPECT_THAT(greeting[0].Error, HasSubstr("could not be read"));
  EXPECT_THAT(Contents(h->GptMessageHistory), ElementsAre(h->Prompt)) << "the waiting entry goes, nothing is added";
  EXPECT_EQ(Prefs().GetString("AIChatHistoryKey_Aiko", ""), "");
}

TEST_F(Conversation, ALimitedWordInCapitalsIsRefusedWithTheMessage) {
  nextReply = Json(ChatBody(R"({"words":"That is FORBIDDEN talk.","emotion":"angry"})", 11));
  auto h = Open();
  ASSERT_TRUE(h->LimitContent.Contents.has_value());
  h->GptMessageHistory.pop_back();
  auto before = h->GptMessageHistory;
  UserInfoManager::Instance().SetGem(15);
  auto got = Send(*h, "tell me something");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].Success);
  EXPECT_TRUE(got[0].HasLimitContent);
  EXPECT_EQ(h->GptMessageHistory, before) << "the player's message goes too";
  EXPECT_EQ(Prefs().GetString("AIChatHistoryKey_Aiko", ""), "");
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 15)
      << "the charge of a reply the app throws away is not taken over (the next reply settles the balance)";
  auto detected = Events("LimitContentDetected");
  ASSERT_EQ(detected.size(), 1u);
  EXPECT_EQ(services_test::TextOf(detected[0], "role"), "Aiko");
  EXPECT_EQ(services_test::TextOf(detected[0], "by"), "app");
  EXPECT_EQ(services_test::TextOf(detected[0], "user"), "tell me something");
  EXPECT_THAT(services_test::TextOf(detected[0], "assistant"), HasSubstr("FORBIDDEN"));
  EXPECT_EQ(h->LimitContent.ReplacePremium, std::optional<std::string>("Name cannot say that."));
  EXPECT_EQ(Prefs().GetString("AILimitContentKey", "").find("forbidden") != std::string::npos, true)
      << "the fetched list is stored for every character";
}

TEST_F(Conversation, AReplyTheServerWithheldTakesTheMessageAndAdoptsTheUnchangedBalance) {
  nextReply = Json(R"({"code":422,"message":"reply withheld","data":{"gem":14}})");
  auto h = Open();
  h->GptMessageHistory.pop_back();
  auto before = h->GptMessageHistory;
  UserInfoManager::Instance().SetGem(9);
  auto got = Send(*h, "tell me something");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].Success);
  EXPECT_TRUE(got[0].HasLimitContent) << "the screens show the limit-content notice";
  EXPECT_EQ(h->GptMessageHistory, before);
  EXPECT_EQ(Prefs().GetString("AIChatHistoryKey_Aiko", ""), "");
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 14) << "the server's balance, nothing charged";
  EXPECT_TRUE(Events("ConsumeGem").empty());
  auto detected = Events("LimitContentDetected");
  ASSERT_EQ(detected.size(), 1u);
  EXPECT_EQ(services_test::TextOf(detected[0], "by"), "server");
}

TEST_F(Conversation, ConsumeGemLogsWhatTheReplyCost) {
  struct Case {
    const char* name;
    int before, after;  // the local balance, the reply's
    int logged;         // ConsumeGem's value, 0 for none
  };
  for (const Case& c : {Case{"a pro reply", 20, 19, 1}, Case{"a free lite reply", 19, 19, 0}, Case{"a lite reply that pays", 19, 18, 1}}) {
    SCOPED_TRACE(c.name);
    records.clear();
    UserInfoManager::Instance().SetGem(c.before);
    nextReply = Json(ChatBody(R"({"words":"Hi","emotion":"happy"})", c.after));
    auto h = Open();
    Send(*h, "");
    auto consumed = Events("ConsumeGem");
    ASSERT_EQ(consumed.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      EXPECT_EQ(services_test::TextOf(consumed[0], "type"), "chat");
      EXPECT_EQ(services_test::IntOf(consumed[0], "value"), c.logged);
    }
  }
}

// A reply's effects beyond the conversation come with the reply itself, whether a screen looks
// or not: its mood counts once and its words become the message list's line for the character.
TEST_F(Conversation, AnArrivingReplyCountsItsMoodAndBecomesTheLatestLineOnce) {
  WritePackageFile("RoleVerticalDrawingConfig.json", R"({"AllRoleVerticalDrawingList":[]})");
  LoadCatalogue();
  bool initialised = false;
  auto init = [](bool* d) -> engine::Task<void> {
    co_await IntimacyManager::Instance().InitAsync();
    *d = true;
  };
  engine::Spawn(init(&initialised));
  ASSERT_TRUE(Pump([&] { return initialised; }));
  AIRecentChatManager::Instance().Init();
  auto lines = Listen(EMessageSubject::RefreshAiMsg);
  auto h = Open();
  h->GptMessageHistory.pop_back();  // as if the greeting had come
  struct Case {
    const char* name;
    Reply reply;
    int intimacy;        // after the exchange
    const char* latest;  // the character's line in the message list
    int lineRefreshes;   // RefreshAiMsg so far
  };
  const Case cases[] = {
      {"accepted (Happy: 3)", Json(ChatBody(R"({"words":"Welcome!","emotion":"Happy"})")), 3, "Welcome!", 1},
      {"accepted (Curious: 2)", Json(ChatBody(R"({"words":"Tell me more.","emotion":"Curious"})")), 5, "Tell me more.",
       2},
      {"refused for a limited word", Json(ChatBody(R"({"words":"forbidden","emotion":"Happy"})")), 5, "Tell me more.",
       2},
      {"failed", Json(R"({"code":500,"message":"down"})", 500, "Internal Server Error"), 5, "Tell me more.", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nextReply = c.reply;
    Send(*h, "hello");
    EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), c.intimacy);
    EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), c.latest);
    EXPECT_EQ(lines->count, c.lineRefreshes);
  }

  // Opening the conversation again records its newest reply as the line; the mood stays counted.
  AIRecentChatManager::Instance().SaveLastChat("2001", "");
  auto again = std::make_unique<GPTMessageHandler>(kPrompt, "", "Aiko", false);
  again->RecordLatestReply();
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Tell me more.");
  EXPECT_EQ(lines->count, 3);
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 5);
  // A conversation whose newest entry is the player's (or the waiting one) leaves the line alone.
  again->GptMessageHistory.emplace_back(GptRole::User, "unanswered");
  again->RecordLatestReply();
  again->ClearMessageHistory();
  again->RecordLatestReply();
  EXPECT_EQ(lines->count, 3);
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Tell me more.");
}

TEST_F(Conversation, OneExchangeAtATimeAndTheHandlerOutlivesItsScreen) {
  Reply slow = Json(ChatBody(R"({"words":"Welcome!","emotion":"happy"})", 19, 120));
  slow.delaySeconds = 0.5;
  nextReply = slow;
  auto h = GPTMessageHandler::Open(kPrompt, "", "Aiko", false);
  ASSERT_TRUE(Pump([&] { return h->LimitContentFetched(); }));
  h->GptMessageHistory.pop_back();  // as if the greeting had come
  std::vector<GptResponse> got;
  engine::Task<GptResponse> first = h->Send("first");
  ASSERT_TRUE(first);
  EXPECT_TRUE(h->AwaitingReply());
  EXPECT_FALSE(h->Send("second")) << "a second message waits for the reply";
  EXPECT_FALSE(h->Regenerate());
  // Whoever awaits the outcome goes before the reply comes: the exchange goes on.
  engine::TaskHandle watcher = engine::Spawn(Collect(std::move(first), &got));
  watcher.Stop();
  EXPECT_EQ(GPTMessageHandler::Open(kPrompt, "", "Aiko", false), h) << "a screen opened meanwhile gets the same exchange";
  std::weak_ptr<GPTMessageHandler> alive = h;
  h.reset();  // the screen is left while the reply is on its way
  ASSERT_FALSE(alive.expired()) << "the exchange keeps its conversation";
  ASSERT_TRUE(Pump([&] { return alive.expired(); }, 10));
  EXPECT_TRUE(got.empty()) << "the stopped watcher saw nothing";
  EXPECT_EQ(server.Seen().size(), 1u + 1u) << "the list and one chat request";
  auto stored = GptHistoryFromJson(Prefs().GetString("AIChatHistoryKey_Aiko", ""));
  ASSERT_TRUE(stored.has_value());
  EXPECT_THAT(Contents(*stored), ElementsAre(std::string(R"(You are Aiko. Call the player Mika.)"), "first",
                                             R"({"words":"Welcome!","emotion":"happy"})"))
      << "the charged reply joins the stored history although nobody looked";
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 19);
}

TEST_F(Conversation, AWaitingEntryIsStoredOnlyAsTheLastOne) {
  auto h = Open();
  h->GptMessageHistory = {GptMessage(GptRole::System, "p"), GptMessage(GptRole::User, "a"), GptMessage::Waiting(),
                          GptMessage(GptRole::Assistant, "b"), GptMessage::Waiting()};
  h->SaveChatHistory();
  auto stored = GptHistoryFromJson(Prefs().GetString("AIChatHistoryKey_Aiko", ""));
  ASSERT_TRUE(stored.has_value());
  EXPECT_THAT(Contents(*stored), ElementsAre("p", "a", "b", "<waiting>"));
}

TEST_F(Conversation, ARegenerateListsEveryReplyItReplacedAndAFailureKeepsTheReply) {
  auto h = Open();
  nextReply = Json(ChatBody("one"));
  Send(*h, "");
  auto regenerate = [&] {
    std::vector<GptResponse> got;
    engine::Task<GptResponse> reply = h->Regenerate();
    EXPECT_TRUE(reply);
    engine::Spawn(Collect(std::move(reply), &got));
    EXPECT_TRUE(Pump([&] { return !got.empty() && !h->AwaitingReply(); }, 15));
    return nlohmann::json::parse(server.Seen().back().body);
  };
  auto bodyOf = [&](size_t i) { return nlohmann::json::parse(server.Seen().at(i).body); };
  EXPECT_FALSE(bodyOf(server.Seen().size() - 1).contains("replaced_replies")) << "a greeting lists nothing";
  nextReply = Json(ChatBody("two"));
  EXPECT_EQ(regenerate()["replaced_replies"], nlohmann::json::array({"one"}));
  nextReply = Json(ChatBody("three"));
  EXPECT_EQ(regenerate()["replaced_replies"], nlohmann::json::array({"one", "two"}));
  EXPECT_THAT(Contents(h->ShowedMessageHistory()), ElementsAre("three"));
  nextReply = Json(R"({"code":500,"message":"down"})", 500, "Internal Server Error");
  EXPECT_EQ(regenerate()["replaced_replies"], nlohmann::json::array({"one", "two", "three"}));
  EXPECT_THAT(Contents(h->ShowedMessageHistory()), ElementsAre("three")) << "a failed regenerate keeps the reply";
  EXPECT_EQ(h->NewestReplyVersions(), (std::vector<std::string>{"one", "two", "three"})) << "with its versions";
  nextReply = Json(ChatBody("four"));
  Send(*h, "new topic");
  EXPECT_FALSE(bodyOf(server.Seen().size() - 1).contains("replaced_replies")) << "the player spoke: a new turn";
  EXPECT_EQ(h->NewestReplyVersions(), (std::vector<std::string>{"four"}));
}

TEST_F(Conversation, ARegeneratedReplyKeepsItsVersionsAndTheChosenOneIsSentAndStored) {
  auto h = Open();
  nextReply = Json(ChatBody("v1"));
  Send(*h, "");
  auto lastBody = [&] { return nlohmann::json::parse(server.Seen().back().body); };
  auto awaitTask = [&](engine::Task<GptResponse> reply) {
    std::vector<GptResponse> got;
    EXPECT_TRUE(reply);
    engine::Spawn(Collect(std::move(reply), &got));
    EXPECT_TRUE(Pump([&] { return !got.empty() && !h->AwaitingReply(); }, 15));
  };
  // One step of the player and what the newest reply and the request look like after it.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> versions;  // of the newest reply
    int chosen;                         // its Chosen
    std::string shown;                  // its Content
  };
  auto regenerate = [&](const char* text) {
    return [&, text] {
      nextReply = Json(ChatBody(text));
      awaitTask(h->Regenerate());
    };
  };
  const size_t requestsBefore = server.Seen().size();
  for (const Step& step : std::vector<Step>{
           {"regenerate once", regenerate("v2"), {"v1", "v2"}, 1, "v2"},
           {"regenerate twice", regenerate("v3"), {"v1", "v2", "v3"}, 2, "v3"},
           {"back to the first", [&] { EXPECT_TRUE(h->ShowVersion(0)); }, {"v1", "v2", "v3"}, 0, "v1"},
           {"to the second", [&] { EXPECT_TRUE(h->ShowVersion(1)); }, {"v1", "v2", "v3"}, 1, "v2"},
           {"no fourth version", [&] { EXPECT_FALSE(h->ShowVersion(3)); }, {"v1", "v2", "v3"}, 1, "v2"},
           {"no version before the first", [&] { EXPECT_FALSE(h->ShowVersion(-1)); }, {"v1", "v2", "v3"}, 1, "v2"},
           {"the first again", [&] { EXPECT_TRUE(h->ShowVersion(0)); }, {"v1", "v2", "v3"}, 0, "v1"},
       }) {
    step.act();
    EXPECT_EQ(h->GptMessageHistory.back().Versions, step.versions) << step.what;
    EXPECT_EQ(h->GptMessageHistory.back().Chosen, step.chosen) << step.what;
    EXPECT_EQ(h->GptMessageHistory.back().Content, step.shown) << step.what;
    auto stored = GptHistoryFromJson(Prefs().GetString("AIChatHistoryKey_Aiko", ""));
    ASSERT_TRUE(stored.has_value()) << step.what;
    EXPECT_EQ(*stored, h->GptMessageHistory) << step.what << ": saved at once";
  }
  EXPECT_EQ(server.Seen().size(), requestsBefore + 2) << "moving between versions asks nothing";
  // Every version so far is listed as replaced, whichever is shown.
  nextReply = Json(ChatBody("v4"));
  awaitTask(h->Regenerate());
  EXPECT_EQ(lastBody()["replaced_replies"], nlohmann::json::array({"v1", "v2", "v3"}));
  EXPECT_TRUE(h->ShowVersion(0));
  // The version chosen is the one the conversation goes on from.
  nextReply = Json(ChatBody("next"));
  Send(*h, "and then?");
  nlohmann::json body = lastBody();
  ASSERT_GE(body["messages"].size(), 3u);
  EXPECT_EQ(body["messages"][1], (nlohmann::json{{"role", "assistant"}, {"content", "v1"}}));
  EXPECT_FALSE(body.contains("replaced_replies"));
  // A new handler (the app started again) reads the versions and the choice.
  auto again = std::make_unique<GPTMessageHandler>(kPrompt, "", "Aiko", false);
  EXPECT_EQ(again->GptMessageHistory, h->GptMessageHistory);
  EXPECT_EQ(again->GptMessageHistory[1].Versions, (std::vector<std::string>{"v1", "v2", "v3", "v4"}));
  EXPECT_EQ(again->GptMessageHistory[1].Content, "v1");
  EXPECT_FALSE(again->ShowVersion(2)) << "only the newest reply changes version";
}

TEST_F(Conversation, AReopenedConversationRegeneratesWithEveryStoredVersion) {
  Prefs().SetString("AIChatHistoryKey_Aiko", R"([{"Role":0,"Content":"p"},{"Role":1,"Content":"hi"},)"
                                             R"({"Role":2,"Content":"b","Versions":["a","b"],"Chosen":1}])");
  auto h = Open();
  nextReply = Json(ChatBody("c"));
  std::vector<GptResponse> got;
  engine::Spawn(Collect(h->Regenerate(), &got));
  ASSERT_TRUE(Pump([&] { return !got.empty() && !h->AwaitingReply(); }, 15));
  EXPECT_EQ(nlohmann::json::parse(server.Seen().back().body)["replaced_replies"], nlohmann::json::array({"a", "b"}));
  EXPECT_EQ(h->GptMessageHistory.back().Versions, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Conversation, ThePlayersLastMessageCanBeEditedOrDeleted) {
  auto h = Open();
  nextReply = Json(ChatBody("greeting"));
  Send(*h, "");
  nextReply = Json(ChatBody("r1"));
  Send(*h, "I like tea");
  auto awaitTask = [&](engine::Task<GptResponse> reply) {
    std::vector<GptResponse> got;
    if (!reply) return got;
    engine::Spawn(Collect(std::move(reply), &got));
    EXPECT_TRUE(Pump([&] { return !got.empty() && !h->AwaitingReply(); }, 15));
    return got;
  };
  nextReply = Json(ChatBody("r2"));
  awaitTask(h->Regenerate());
  const auto before = h->GptMessageHistory;
  EXPECT_TRUE(h->CanEditLastMessage());
  EXPECT_FALSE(awaitTask(h->EditLastMessage("I like tea")).size()) << "an unchanged message asks nothing";
  EXPECT_FALSE(awaitTask(h->EditLastMessage("")).size());

  // A failed edit puts the message and its reply back, versions and all.
  const size_t requests = server.Seen().size();
  nextReply = Json(R"({"code":500,"message":"down"})", 500, "Internal Server Error");
  auto failed = awaitTask(h->EditLastMessage("I like coffee"));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_FALSE(failed[0].Success);
  EXPECT_EQ(h->GptMessageHistory, before);
  EXPECT_EQ(server.Seen().size(), requests + 1);

  // An edit asks for a reply to the new words; the old reply and its versions go.
  nextReply = Json(ChatBody("r3", 17));
  auto edited = awaitTask(h->EditLastMessage("I like coffee"));
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_TRUE(edited[0].Success);
  EXPECT_THAT(Contents(h->ShowedMessageHistory()), ElementsAre("greeting", "I like coffee", "r3"));
  EXPECT_TRUE(h->GptMessageHistory.back().Versions.empty());
  auto body = nlohmann::json::parse(server.Seen().back().body);
  EXPECT_EQ(body["messages"].back()["content"], "{\"Mika\": \"Human: I like coffee\"}");
  EXPECT_EQ(body["messages"].size(), 3u) << "the old message is not sent";
  EXPECT_FALSE(body.contains("replaced_replies"));
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 17) << "charged as any reply";
  EXPECT_EQ(*GptHistoryFromJson(Prefs().GetString("AIChatHistoryKey_Aiko", "")), h->GptMessageHistory);

  // Deleting takes the message and its reply back; the greeting is the newest again.
  EXPECT_TRUE(h->CanDeleteLastMessage());
  EXPECT_TRUE(h->DeleteLastMessage());
  EXPECT_THAT(Contents(h->ShowedMessageHistory()), ElementsAre("greeting"));
  EXPECT_EQ(*GptHistoryFromJson(Prefs().GetString("AIChatHistoryKey_Aiko", "")), h->GptMessageHistory);
  EXPECT_FALSE(h->CanEditLastMessage()) << "the newest entry is no longer the player's";
  EXPECT_FALSE(h->DeleteLastMessage());
  EXPECT_FALSE(h->EditLastMessage("again"));
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "") << "no catalogue: no line";
}

TEST_F(Conversation, AnEditOrDeleteWaitsForTheReplyOnItsWay) {
  auto h = Open();
  nextReply = Json(ChatBody("greeting"));
  Send(*h, "");
  nextReply = Json(ChatBody("r1"));
  Send(*h, "hello");
  Reply slow = Json(ChatBody("r2"));
  slow.delaySeconds = 0.5;
  nextReply = slow;
  std::vector<GptResponse> got;
  engine::Spawn(Collect(h->Regenerate(), &got));
  ASSERT_TRUE(h->AwaitingReply());
  EXPECT_FALSE(h->CanEditLastMessage());
  EXPECT_FALSE(h->EditLastMessage("changed"));
  EXPECT_FALSE(h->DeleteLastMessage());
  EXPECT_FALSE(h->ShowVersion(0));
  ASSERT_TRUE(Pump([&] { return !got.empty() && !h->AwaitingReply(); }, 15));
  EXPECT_THAT(Contents(h->ShowedMessageHistory()), ElementsAre("greeting", "hello", "r2"));
}

TEST_F(Conversation, AFailedListFetchKeepsTheStoredList) {
  LimitContent cached;
  cached.Contents = std::vector<std::string>{"secret"};
  cached.ReplacePremium = "cached notice";
  Prefs().SetString("AILimitContentKey", LimitContentToJson(cached));
  const std::string storedBefore = Prefs().GetString("AILimitContentKey", "");
  for (Reply bad : {Json("{}", 503, "Service Unavailable"), Json(R"({"name":"x"})")}) {
    server.Route("/Solvane/Release/limitcontent.json", [bad](const auto&) { return bad; });
    auto h = Open();
    EXPECT_TRUE(h->CheckLimitContent("A SECRET plan")) << "the list in use stays";
    EXPECT_EQ(Prefs().GetString("AILimitContentKey", ""), storedBefore);
  }
}

TEST_F(Conversation, AResetStartsAgainAndCounts) {
  auto h = Open();
  Send(*h, "");
  ASSERT_EQ(h->GptMessageHistory.size(), 2u);
  h->ClearMessageHistory();
  EXPECT_THAT(Contents(h->GptMessageHistory), ElementsAre(h->Prompt, "<waiting>"));
  auto stored = GptHistoryFromJson(Prefs().GetString("AIChatHistoryKey_Aiko", ""));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 2u);
  EXPECT_EQ(Prefs().GetInt("AIChatTokenUsageKey_Aiko", -1), 0);
  EXPECT_EQ(Prefs().GetInt("AIChatCountKey_Aiko", -1), 2) << "the greeting and the reset";
}

TEST_F(Conversation, TheReviewPromptShowsAtTheHundredthAcceptedReplyOnly) {
  auto h = Open();
  ASSERT_TRUE(Pump([] { return NativeReview::Instance().IsReviewReady; }));
  UserInfoManager::Instance().ChattingCount = 99;
  Send(*h, "");
  auto requested = Events("RequestReview");
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(services_test::IntOf(requested[0], "chatCount"), 100);
  EXPECT_EQ(review->Launches(), 1);
  NativeReview::Instance().LoadReview();
  ASSERT_TRUE(Pump([] { return NativeReview::Instance().HasToken(); }));
  Send(*h, "one more");
  EXPECT_EQ(Events("RequestReview").size(), 1u) << "the 101st does not ask";
  EXPECT_EQ(review->Launches(), 1);
}

TEST_F(Conversation, TheHundredthReplyPromptsAfterTheSeventhInTheSameRun) {
  auto h = Open();
  ASSERT_TRUE(Pump([] { return NativeReview::Instance().IsReviewReady; }));
  UserInfoManager::Instance().ChattingCount = 6;
  Send(*h, "");
  EXPECT_EQ(review->Launches(), 1);
  ASSERT_TRUE(Pump([] { return NativeReview::Instance().IsReviewReady; })) << "a fresh token follows the prompt";
  UserInfoManager::Instance().ChattingCount = 99;
  Send(*h, "still here");
  EXPECT_EQ(Events("RequestReview").size(), 2u);
  EXPECT_EQ(review->Launches(), 2) << "the same open conversation prompts again";
}

TEST_F(Conversation, AnUnreadableStoredHistoryIsSetAsideAndANewOneStarts) {
  Prefs().SetString("AIChatHistoryKey_Aiko", "[{\"Role\": 9}]");
  Prefs().SetInt("AIChatTokenUsageKey_Aiko", 900);
  auto h = Open();
  EXPECT_THAT(Contents(h->GptMessageHistory), ElementsAre(h->Prompt, "<waiting>"));
  EXPECT_EQ(h->CurrentToken(), 0);
  EXPECT_EQ(Prefs().GetString("AIChatHistoryUnreadableKey_Aiko", ""), "[{\"Role\": 9}]");
  EXPECT_EQ(Prefs().GetString("AIChatHistoryKey_Aiko", ""), "[{\"Role\": 9}]") << "nothing stored is overwritten yet";
  auto notice = h->TakeRecoveryNotice();
  ASSERT_TRUE(notice.has_value());
  EXPECT_THAT(*notice, HasSubstr("Aiko"));
  EXPECT_FALSE(h->TakeRecoveryNotice().has_value()) << "told once";
  EXPECT_TRUE(Logged("AIChatHistoryKey_Aiko"));
}

TEST(StoredHistory, RoundTripAndRefusals) {
  std::vector<GptMessage> h = {GptMessage(GptRole::System, "p"), GptMessage(GptRole::User, "hi \"you\""),
                               GptMessage(GptRole::Assistant, "{\"words\":\"x\"}"), GptMessage::Waiting()};
  std::string text = GptHistoryToJson(h);
  EXPECT_NE(text.find("\"UniqueID\":\"Userhi \\\"you\\\"\""), std::string::npos) << text;
  EXPECT_EQ(GptHistoryFromJson(text), std::optional(h));
  EXPECT_EQ(GptHistoryFromJson(R"([{"Content":"only"}])").value().at(0), GptMessage(GptRole::System, "only"))
      << "missing members keep their defaults";
  // A reply with versions: written with two more keys, read back whole; "Content" stays the
  // version chosen, so a reader that does not know the keys sees the conversation as shown.
  GptMessage versioned(GptRole::Assistant, "second");
  versioned.Versions = {"first", "second", "third"};
  versioned.Chosen = 1;
  std::string withVersions = GptHistoryToJson({GptMessage(GptRole::System, "p"), versioned});
  EXPECT_EQ(GptHistoryFromJson(withVersions),
            std::optional(std::vector<GptMessage>{GptMessage(GptRole::System, "p"), versioned}));
  auto plain = nlohmann::json::parse(withVersions);
  EXPECT_EQ(plain[1]["Content"], "second");
  EXPECT_EQ(plain[1]["Versions"], nlohmann::json::array({"first", "second", "third"}));
  EXPECT_FALSE(plain[0].contains("Versions")) << "a single version adds nothing";
  // A history stored before replies had versions opens as it was.
  const char* old = R"([{"Role":0,"Content":"p","isWaiting":false,"isQue":false,"UniqueID":"Systemp"},)"
                    R"({"Role":2,"Content":"hi","isWaiting":false,"isQue":false,"UniqueID":"Assistanthi"}])";
  auto opened = GptHistoryFromJson(old);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, (std::vector<GptMessage>{GptMessage(GptRole::System, "p"), GptMessage(GptRole::Assistant, "hi")}));
  EXPECT_EQ(opened->at(1).VersionCount(), 1);
  EXPECT_EQ(GptHistoryToJson(*opened), old) << "and is written back exactly as before";
  for (const char* bad : {"nope", "{}", "[1]", R"([{"Role":"User"}])", R"([{"Role":3}])", R"([{"isWaiting":"yes"}])",
                          R"([{"Role":2,"Content":"a","Versions":"a","Chosen":0}])",
                          R"([{"Role":2,"Content":"a","Versions":["a",1],"Chosen":0}])",
                          R"([{"Role":2,"Content":"a","Versions":["a","b"]}])",
                          R"([{"Role":2,"Content":"a","Versions":["a","b"],"Chosen":2}])",
                          R"([{"Role":2,"Content":"a","Versions":["a","b"],"Chosen":1}])"}) {
    std::string error;
    EXPECT_FALSE(GptHistoryFromJson(bad, &error).has_value()) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
