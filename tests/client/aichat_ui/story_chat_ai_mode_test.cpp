// The story chat opened for an AI character: its AI mode.
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "chat_screen_fixture.h"
#include "client/aichat/ui/chatting_ai_mode.h"
#include "client/story/ui/chatting_ui_ctl.h"
#include "client/story/ui/register_windows.h"
#include "engine/ui/input_field.h"

using namespace solvane;
using namespace aichat_ui_test;
using ::testing::ElementsAre;

namespace {

class StoryChatAiMode : public ChatScreen {
 protected:
  // The story windows are registered after the base set-up, since ChattingUiCtl is opened here in
  // addition to what the chat screen needs.
  void SetUp() override {
    ChatScreen::SetUp();
    RegisterStoryWindows();
  }
  ChattingUiCtl* Story() { return UiManager::Instance().GetOpenedWindow<ChattingUiCtl>(); }
  ChattingAiMode* Ai() { return Story()->node().GetComponent<ChattingAiMode>(); }
  engine::Node* Bottom() { return Story()->node().Find("GPTBottom"); }
  // Turns each history entry into "type:phrase", so one comparison covers speaker, words and
  // order.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int i = 0; i < Story()->HistoryCount(); ++i) out.push_back(Story()->HistoryAt(i)->type + ":" + Story()->HistoryAt(i)->phrase);
    return out;
  }
  // Waits until the AI mode is there and no request is under way. Ai() goes through Story()
  // unchecked, so the window has to be open before this is called.
  bool Quiet() {
    return Until([&] { return Ai() && !Ai()->Sending(); });
  }
};

TEST_F(StoryChatAiMode, AnAiCharacterChatsThroughTheInputLine) {
  replies = {Slow(Json(ChatBody(Structured("Welcome!", "Happy", {}, "", "waves")))), Json(ChatBody(Structured("Sure thing.", "Neutral")))};
  ChattingUiCtl::Open("Aiko");
  Step();
  ASSERT_NE(Story(), nullptr);
  EXPECT_EQ(Story()->Mode(), ChattingUiCtl::ChatMode::AI);
  ASSERT_NE(Ai(), nullptr);
  EXPECT_TRUE(Bottom()->activeInHierarchy());
  EXPECT_FALSE(Story()->node().Find("ChattingBottom")->activeInHierarchy()) << "no story options in this mode";
  // While a reply is awaited, an entry with "..." stands in its place, and the reply then replaces
  // it.
  EXPECT_THAT(Lines(), ElementsAre("Mate:...")) << "the greeting is on its way";
  ASSERT_TRUE(Quiet());
  Step();
  EXPECT_THAT(Lines(), ElementsAre("Mate:Welcome!\n*waves*"));
  EXPECT_EQ(Story()->List()->ItemCount(), 1);

  auto* input = Bottom()->Find("InputField")->GetComponent<engine::InputField>();
  auto* send = Bottom()->Find("SendButton")->GetComponent<engine::Button>();
  // The button follows the input on the next step, not at the moment the text changes, so each
  // change of text needs a Step() before the check.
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
  // The message goes out in the same form as on the AI chat screen, keyed by the player's name.
  EXPECT_EQ(nlohmann::json::parse(server.Seen().back().body)["messages"].back()["content"], "{\"Mika\": \"Human: Can I sit here?\"}");
}

TEST_F(StoryChatAiMode, AFailedReplyShowsTheHintAndAGreetedConversationIsNotGreetedAgain) {
  // The failed answer has an empty body and so no message of its own, which leads to the general
  // hint.
  replies = {Json(ChatBody(Structured("Hello.", "Neutral"))), Json("{}", 503, "Service Unavailable")};
  ChattingUiCtl::Open("Aiko");
  ASSERT_TRUE(Quiet());
  Bottom()->Find("InputField")->GetComponent<engine::InputField>()->SetText("Hi");
  Ai()->Send();
  ASSERT_TRUE(Quiet());
  Step();
  EXPECT_TRUE(HintShows("Something went wrong"));
  // The failed "Hi" has been taken out again, so the conversation still ends with the character's
  // reply.
  EXPECT_THAT(Lines(), ElementsAre("Mate:Hello."));
  UiManager::Instance().CloseWindow("ChattingUi", true);
  Step();
  ChattingUiCtl::Open("Aiko");
  Seconds(0.3);
  // The two requests are the greeting and the failed message. Opening the window again adds none.
  EXPECT_EQ(chatRequests, 2) << "the stored conversation ends with a reply: nothing is asked";
  EXPECT_THAT(Lines(), ElementsAre("Mate:Hello."));
}

}  // namespace
