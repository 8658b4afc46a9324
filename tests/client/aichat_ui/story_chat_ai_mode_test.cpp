// The story chat opened for an AI character: its AI mode.
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "chat_screen_fixture.h"
#include "client/aichat/ui/chatting_ai_mode.h"
#include "client/story/ui/chatting_ui_ctl.h"
#include "client/startup/register_story_windows.h"
#include "engine/ui/input_field.h"
#include "engine/prefs/prefs.h"

using namespace solvane;
using namespace aichat_ui_test;
using ::testing::ElementsAre;

namespace {

// The helpers look the window and its AI component up again on each call, so a test may close the
// window, open it again and go on with the new one. They reach the component through the window,
// so Ai(), Bottom(), Lines() and Quiet() need it open.
class StoryChatAiMode : public ChatScreen {
 protected:
  void SetUp() override {
    ChatScreen::SetUp();
    RegisterStoryWindows();
  }
  ChattingUiCtl* Story() { return UiManager::Instance().GetOpenedWindow<ChattingUiCtl>(); }
  ChattingAiMode* Ai() { return Story()->node().GetComponent<ChattingAiMode>(); }
  engine::Node* Bottom() { return Story()->node().Find("GPTBottom"); }
  // Each history entry becomes "type:phrase", for example "User:Hi", so one ElementsAre checks the
  // speaker, the words, the order and the number of lines.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < Story()->HistoryCount(); ++i) out.push_back(Story()->HistoryAt(i)->type + ":" + Story()->HistoryAt(i)->phrase);
    return out;
  }
  bool Quiet() {
    return Until([&] { return Ai() && !Ai()->Sending(); });
  }
};

TEST_F(StoryChatAiMode, AnAiCharacterChatsThroughTheInputLine) {
  // The first reply is slow so that the placeholder line can still be seen after one step; the
  // second may come at once.
  replies = {Slow(Json(ChatBody(Structured("Welcome!", "Happy", {}, "", "waves")))), Json(ChatBody(Structured("Sure thing.", "Neutral")))};
  ChattingUiCtl::Open("Aiko");
  Step();
  ASSERT_NE(Story(), nullptr);
  EXPECT_EQ(Story()->Mode(), ChattingUiCtl::ChatMode::AI);
  ASSERT_NE(Ai(), nullptr);
  EXPECT_TRUE(Bottom()->activeInHierarchy());
  EXPECT_FALSE(Story()->node().Find("ChattingBottom")->activeInHierarchy()) << "no story options in this mode";
  EXPECT_THAT(Lines(), ElementsAre("Mate:...")) << "the greeting is on its way";
  ASSERT_TRUE(Quiet());
  Step();
  // The greeting takes the placeholder's place instead of joining it, and the action "waves"
  // follows on a line of its own between asterisks.
  EXPECT_THAT(Lines(), ElementsAre("Mate:Welcome!\n*waves*"));
  EXPECT_EQ(Story()->List()->ItemCount(), 1);

  auto* input = Bottom()->Find("InputField")->GetComponent<engine::InputField>();
  auto* send = Bottom()->Find("SendButton")->GetComponent<engine::Button>();
  // The button follows the input text on a step, so a step comes before each look at it.
  Step();
  EXPECT_FALSE(send->interactable);
  input->SetText("Can I sit here?");
  Step();
  EXPECT_TRUE(send->interactable);
  EXPECT_TRUE(send->Click());
  EXPECT_EQ(input->text(), "");
  ASSERT_TRUE(Quiet());
  Step();
  EXPECT_THAT(Lines(), ElementsAre("Mate:Welcome!\n*waves*", "User:Can I sit here?", "Mate:Sure thing."));
  // The content is itself a JSON text: the player's name is the key, and "Human: " stands before
  // the typed words.
  EXPECT_EQ(nlohmann::json::parse(server.Seen().back().body)["messages"].back()["content"], "{\"Mika\": \"Human: Can I sit here?\"}");
}

// The story chat and the AI chat share the conversation, and a reply counts the same in both.
TEST_F(StoryChatAiMode, AReplyHereCountsItsMoodAndBecomesTheMessageListsLine) {
  replies = {Json(ChatBody(Structured("Welcome!", "Happy"))), Json(ChatBody(Structured("Sure thing.", "Curious")))};
  // Listening starts before the window opens, so the refresh published for the greeting is the
  // first one counted.
  auto lines = Listen(EMessageSubject::RefreshAiMsg);
  ChattingUiCtl::Open("Aiko");
  ASSERT_TRUE(Quiet());
  Step();
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3) << "Happy";
  // The recent-chat list is asked for this character by the id "2001", while the intimacy is asked
  // for by name.
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Welcome!");
  EXPECT_EQ(lines->size(), 1u);
  Bottom()->Find("InputField")->GetComponent<engine::InputField>()->SetText("Can I sit here?");
  Ai()->Send();
  ASSERT_TRUE(Quiet());
  Step();
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3 + 2) << "Curious";
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Sure thing.");
  EXPECT_EQ(lines->size(), 2u);

  UiManager::Instance().CloseWindow("ChattingUi", true);
  Step();
  ASSERT_NE(OpenChat(), nullptr);
  Seconds(0.3);
  // One request for the greeting and one for the typed message; opening the other screen on the
  // same conversation adds none.
  EXPECT_EQ(chatRequests, 2);
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 5)
      << "the AI chat shows the reply without counting it again";
}

TEST_F(StoryChatAiMode, AFailedReplyShowsTheHintAndAGreetedConversationIsNotGreetedAgain) {
  replies = {Json(ChatBody(Structured("Hello.", "Neutral"))), Json("{}", 503, "Service Unavailable")};
  ChattingUiCtl::Open("Aiko");
  ASSERT_TRUE(Quiet());
  Bottom()->Find("InputField")->GetComponent<engine::InputField>()->SetText("Hi");
  Ai()->Send();
  ASSERT_TRUE(Quiet());
  Step();
  EXPECT_TRUE(HintShows("Something went wrong"));
  // The failed exchange takes the player's "Hi" out of the shown lines too, so the conversation
  // ends with the greeting again.
  EXPECT_THAT(Lines(), ElementsAre("Mate:Hello."));
  UiManager::Instance().CloseWindow("ChattingUi", true);
  Step();
  ChattingUiCtl::Open("Aiko");
  Seconds(0.3);
  EXPECT_EQ(chatRequests, 2) << "the stored conversation ends with a reply: nothing is asked";
  EXPECT_THAT(Lines(), ElementsAre("Mate:Hello."));
}

TEST_F(StoryChatAiMode, ASecondMessageWaitsForThePendingReply) {
  // The delay on the second reply keeps it pending while the test tries to send another message.
  replies = {Json(ChatBody(Structured("Hello.", "Neutral"), 19)), Slow(Json(ChatBody(Structured("One at a time.", "Neutral"), 18)), 1.0)};
  ChattingUiCtl::Open("Aiko");
  ASSERT_TRUE(Quiet());
  auto* input = Bottom()->Find("InputField")->GetComponent<engine::InputField>();
  auto* send = Bottom()->Find("SendButton")->GetComponent<engine::Button>();
  input->SetText("First");
  Ai()->Send();
  // The player's first message must have its waiting entry at the end of the history before the
  // second is tried; otherwise the test would not meet a pending reply.
  ASSERT_TRUE(Until([&] { return Ai()->Handler()->GptMessageHistory.back().isWaiting; }));
  input->SetText("Second");
  Step();
  EXPECT_FALSE(send->interactable) << "the send control waits for the reply";
  // Calling Send directly goes past the disabled button, so this checks the refusal inside Send
  // itself.
  Ai()->Send();
  EXPECT_EQ(input->text(), "Second") << "the message stays in the input";
  ASSERT_TRUE(Quiet());
  Step();
  EXPECT_EQ(chatRequests, 2);
  EXPECT_THAT(Lines(), ElementsAre("Mate:Hello.", "User:First", "Mate:One at a time."));
  EXPECT_TRUE(send->interactable);
  auto stored = GptHistoryFromJson(engine::Prefs::Instance().GetString("AIChatHistoryKey_Aiko", ""));
  ASSERT_TRUE(stored.has_value());
  // Four stored messages stand against three shown lines: the stored history holds one entry that
  // the screen does not list.
  EXPECT_EQ(stored->size(), 4u);
  for (const auto& m : *stored) EXPECT_FALSE(m.isWaiting);
}

TEST_F(StoryChatAiMode, WithoutGemsOrOnTheServersShortageTheShortagePathShows) {
  struct Case {
    const char* name;
    int gems;
    std::vector<Reply> replies;
    int requests;
  };
  // With 0 gems the client turns the chat down before asking, hence 0 requests. With 5 gems it
  // does ask, and the 402 answer leads to the same hint and the same shop tab.
  for (Case c : {Case{"no gems here", 0, {}, 0},
                 Case{"the server says none", 5, {Json(R"({"code":402,"message":"not enough gems for this reply"})", 402, "Payment Required")}, 1}}) {
    SCOPED_TRACE(c.name);
    SetGems(c.gems);
    replies = c.replies;
    // Both cases run in one fixture, so the counter and the recorded calls start afresh for each.
    chatRequests = 0;
    bus->calls.clear();
    ChattingUiCtl::Open("Aiko");
    Quiet();
    Step();
    EXPECT_EQ(chatRequests, c.requests);
    EXPECT_TRUE(HintShows("Get more gems to chat more with Aiko"));
    EXPECT_FALSE(HintShows("Something went wrong"));
    Seconds(1.2);
    EXPECT_FALSE(Opened("ChattingUi"));
    ASSERT_FALSE(bus->calls.empty());
    EXPECT_EQ(Param<int>(bus->calls.back(), 0), std::optional<int>(2)) << "the shop tab";
    // A hint left over from the first case would satisfy the second case's check by itself.
    Seconds(2.5);  // the toasts go
  }
}

}  // namespace
