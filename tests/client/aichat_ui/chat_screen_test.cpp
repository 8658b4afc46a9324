// The AI chat screen: opening, greetings, sending, suggested answers, regenerating,
// resetting, the gem rule, failures and refusals, leaving.
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "chat_screen_fixture.h"
#include "client/aichat/ui/ai_chat_bottom_view.h"
#include "client/aichat/ui/ai_chat_dialogs.h"
#include "client/aichat/ui/ai_chat_setting.h"
#include "client/aichat/ui/ai_message_slot_view.h"
#include "client/core/app_config.h"
#include "engine/ui/input_field.h"

using namespace solvane;
using namespace aichat_ui_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The helpers look their view up again on each call instead of keeping a pointer, so they can
// still be used after the list or the options have been rebuilt. They use the result unchecked, so
// the chat window must be open first.
class AiChatScreen : public ChatScreen {
 protected:
  AIChatBottomView* Options() { return At("Bottom")->GetComponent<AIChatBottomView>(); }
  // Walks the three buttons by index and leaves out the hidden ones, so a position in the result
  // is not a button index. With two answers, buttons 1 and 2 are shown and the first text comes
  // from button 1.
  std::vector<std::string> ShownOptions() {
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i)
      if (Options()->OptionShown(i)) out.push_back(Options()->OptionText(i));
    return out;
  }
  // The texts of the newest-messages list, item 0 (the newest) first.
  std::vector<std::string> NewestTexts() {
    std::vector<std::string> out;
    engine::ListView* list = List();
    for (int i : list->ShownItemIndices()) out.push_back(TextAt(list->GetShownItemByIndex(i), "MessageText"));
    return out;
  }
  // Unlike NewestTexts() this runs oldest first, so back() is the newest entry. An entry that
  // still waits for its reply counts too.
  std::vector<GptMessage> Shown() { return Chat()->Handler()->ShowedMessageHistory(); }
  void Type(const std::string& text) { At("UserInputField")->GetComponent<engine::InputField>()->SetText(text); }
  bool SendInteractable() { return At("UserInputField/SendButton")->GetComponent<engine::Button>()->interactable; }
};

TEST_F(AiChatScreen, ANewConversationShowsTypingThenItsGreetingAndItsMoodOnce) {
  // Slow() is used where a test must look at the waiting state. Here the checks before Settled()
  // need the reply to be still on its way.
  replies = {Slow(Json(ChatBody(Structured("Welcome to my stall!", "Happy", {"A. Hi!", "B. What do you sell?"}, "A new face."))))};
  OpenChat();
  ASSERT_NE(Chat(), nullptr);
  // The conversation's system message is not among the shown ones, so the single entry is the
  // placeholder for the greeting.
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].isWaiting);
  ASSERT_EQ(List()->ItemCount(), 1);
  engine::Node* typing = List()->GetShownItemByIndex(0);
  EXPECT_TRUE(typing->Find("TypingAnimate")->activeSelf()) << "one typing bubble";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(chatRequests, 1);
  Step();
  EXPECT_THAT(NewestTexts(), ElementsAre("Welcome to my stall!"));
  // The letter and its dot are cut off, and the space after them stays: "A. Hi!" becomes " Hi!".
  EXPECT_THAT(ShownOptions(), ElementsAre(" Hi!", " What do you sell?"));
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3) << "Happy applied once";
  EXPECT_EQ(Gems(), 19) << "the reply's balance";
  // Filling the slots again and sending the refresh again both go over a reply that has already
  // been handled. The mood must count when the reply arrives, not whenever its text is read, or
  // scrolling alone would raise the intimacy from 3 to 6.
  List()->RefreshAllShownItem();
  Chat()->GptMessageRefreshResponse({});
  Step();
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3) << "parsing it again changes nothing";
  // The recent-chat entry holds the spoken words, not the structured reply they came in.
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Welcome to my stall!");
  EXPECT_EQ(EventCount("EnterAIChat"), 1);
}

TEST_F(AiChatScreen, WithoutGemsTheHintShowsAndTheShopOpensASecondLater) {
  // The gems must be gone before the screen opens, because opening is what asks for the greeting.
  SetGems(0);
  OpenChat();
  Step();
  EXPECT_EQ(chatRequests, 0) << "nothing is sent";
  EXPECT_TRUE(Opened("HintUi"));
  EXPECT_TRUE(HintShows("Get more gems to chat more with Aiko"));
  // The two waits bracket the one-second delay: at 0.5 s the chat is still open, and at 1.1 s it
  // has made way for the shop.
  Seconds(0.5);
  EXPECT_TRUE(Opened("AIChatUi"));
  Seconds(0.6);
  EXPECT_FALSE(Opened("AIChatUi"));
  ASSERT_FALSE(bus->calls.empty());
  EXPECT_EQ(Param<int>(bus->calls.back(), 0), std::optional<int>(2)) << "the shop tab";
}

TEST_F(AiChatScreen, AStoredConversationEndingWithAReplySendsNothing) {
  {
    // The inner block ends this handler's life before the screen opens, so the conversation
    // reaches the screen through the saved history alone.
    GPTMessageHandler h("You are Aiko.", "", "Aiko", false);
    // The reply is stored in its structured form, yet the list must show just the words. Since the
    // history ends with the character's turn, there is nothing to ask for.
    h.GptMessageHistory = {GptMessage(GptRole::System, "You are Aiko."), GptMessage(GptRole::Assistant, "{\"words\":\"Back again?\",\"emotion\":\"happy\"}")};
    h.SaveChatHistory();
  }
  OpenChat();
  Seconds(0.5);
  EXPECT_EQ(chatRequests, 0);
  EXPECT_THAT(NewestTexts(), ElementsAre("Back again?"));
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 0) << "an old reply's mood is not applied again";
}

TEST_F(AiChatScreen, TheSendButtonFollowsTheInputAndSendingHidesTheOptions) {
  // The first reply answers the request made on opening, and the second answers the typed message.
  replies = {Json(ChatBody(Structured("Pick one.", "Curious", {"A. Tea", "B. Coffee", "C. Water"}))),
             Json(ChatBody(Structured("Good choice.", "Happy")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_THAT(ShownOptions(), ElementsAre(" Tea", " Coffee", " Water"));
  EXPECT_FALSE(SendInteractable());
  EXPECT_FALSE(At("UserInputField/SendButton")->GetComponent<engine::Button>()->Click()) << "an empty input cannot be sent";
  // The wait gives a wrongly sent request time to reach the server. The count stays at 1, which is
  // the greeting.
  Seconds(0.2);
  EXPECT_EQ(chatRequests, 1);
  Type("x");
  EXPECT_TRUE(SendInteractable());
  Type("");
  EXPECT_FALSE(SendInteractable());
  Type("Tea, please");
  Click("UserInputField/SendButton");
  EXPECT_EQ(At("UserInputField")->GetComponent<engine::InputField>()->text(), "") << "the input is emptied";
  EXPECT_TRUE(ShownOptions().empty()) << "no options until the next reply";
  // The message joins the history at the click, before its reply has come.
  EXPECT_EQ(Shown().back().Content, "Tea, please");
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_THAT(NewestTexts(), ElementsAre("Good choice.", "Tea, please", "Pick one."));
  auto body = nlohmann::json::parse(server.Seen().back().body);
  // On the wire the player's text is wrapped in a small JSON object keyed by the player's name,
  // with "Human: " in front. The shown history keeps the plain text.
  EXPECT_EQ(body["messages"].back()["content"], "{\"Mika\": \"Human: Tea, please\"}");
}

TEST_F(AiChatScreen, ChoosingASuggestedAnswerSendsItsText) {
  replies = {Json(ChatBody(Structured("Pick one.", "Curious", {"A. Tea", "B. Coffee"})))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  // Two answers fill the two lower buttons, so NormalOption2 holds the second one, " Coffee".
  Click("Bottom/NormalOption2");
  ASSERT_TRUE(Settled());
  auto body = nlohmann::json::parse(server.Seen().back().body);
  // There are two spaces after the colon: one belongs to "Human: ", the other is the one left in
  // front of the answer when "B." was cut off.
  EXPECT_EQ(body["messages"].back()["content"], "{\"Mika\": \"Human:  Coffee\"}");
}

TEST_F(AiChatScreen, RegenerateReplacesTheNewestReplyAndWaitsOtherwise) {
  replies = {Slow(Json(ChatBody(Structured("First try.", "Neutral")))), Slow(Json(ChatBody(Structured("Second try.", "Neutral"))))};
  OpenChat();
  // The event is sent directly because no finished reply is there yet to offer its button.
  MsgEventCenter::Instance().Send(EMessageSubject::ReGenerateAIMessage);
  EXPECT_EQ(Shown().size(), 1u) << "while the greeting is awaited nothing happens";
  ASSERT_TRUE(Settled());
  Step();
  ASSERT_TRUE(Active("MessageScroll/MessageSlotL[1]/Regenerate")) << "the newest reply offers a new version";
  Click("MessageScroll/MessageSlotL[1]/Regenerate");
  // The old reply turns into a waiting entry at once, so the first version is off the screen
  // before the second arrives.
  EXPECT_TRUE(Shown().back().isWaiting);
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_THAT(NewestTexts(), ElementsAre("Second try."));
  // A size of 1 shows that the new version took the old one's place and was not added after it.
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(AiChatScreen, ResetStartsAFreshConversationWithANewGreeting) {
  replies = {Json(ChatBody(Structured("Hello.", "Neutral"))), Json(ChatBody(Structured("Nice to meet you!", "Happy")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Type("Remember me?");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  // Set only now, when the greeting and the answer have used up the first two replies, so this one
  // goes to the greeting that follows the reset.
  replies = {Slow(Json(ChatBody(Structured("A new day!", "Happy"))))};
  Click("ResetBtn");
  Seconds(0.2);
  ASSERT_TRUE(Active("ResetView"));
  EXPECT_THAT(TextAt(At("ResetView/InfoText")), HasSubstr("Aiko")) << "{AI Name} filled";
  Click("ResetView/EraseButton");
  EXPECT_TRUE(Shown().back().isWaiting);
  ASSERT_TRUE(Settled());
  Seconds(0.2);
  EXPECT_FALSE(Active("ResetView"));
  EXPECT_THAT(NewestTexts(), ElementsAre("A new day!"));
  // The full history holds the system message and the new greeting. The typed question, its answer
  // and the first greeting are gone.
  EXPECT_EQ(Chat()->Handler()->GptMessageHistory.size(), 2u);
  EXPECT_FALSE(At("AIProgressAvatar")->GetComponent<AIChatSetting>()->IsExpand()) << "a reset leaves the header folded";
}

TEST_F(AiChatScreen, AFailedReplyShowsItsErrorAndARefusedOneTheNotice) {
  // In order: the greeting, a server failure with its own message, and a refused reply that
  // carries a balance of 12.
  replies = {Json(ChatBody(Structured("Hi.", "Neutral"))),
             Json(R"({"code":500,"message":"model unavailable"})", 500, "Internal Server Error"),
             Json(ChatBody(Structured("That is FORBIDDEN.", "Angry"), 12))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Type("hello?");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_TRUE(Opened("HintUi"));
  EXPECT_TRUE(HintShows("model unavailable"));
  // What remains is the greeting. A message that stayed without a reply would leave the history
  // ending with the player's turn.
  EXPECT_EQ(Shown().size(), 1u) << "the message is gone and can be typed again";

  // The next send waits until the handler has fetched its limit content. Without this the outcome
  // would depend on which answer came in first.
  ASSERT_TRUE(Until([&] { return Chat()->Handler()->LimitContentFetched(); }));
  Type("tell me");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Seconds(0.2);
  EXPECT_TRUE(Active("LimitContentView"));
  EXPECT_EQ(TextAt(At("LimitContentView/InfoText")), "Aiko won't go there.");
  // A refusal takes back both the player's message and the reply, so the greeting is alone again.
  EXPECT_EQ(Shown().size(), 1u);
  // The balance in a refused reply still counts, although its words are not shown.
  EXPECT_EQ(Gems(), 12);
  Click("LimitContentView/CancelButton");
  Seconds(0.2);
  EXPECT_FALSE(Active("LimitContentView"));
}

TEST_F(AiChatScreen, TheModelChoiceAppliesToTheNextRequest) {
  OpenChat();
  ASSERT_TRUE(Settled());
  Click("SettingBtn");
  Seconds(0.2);
  ASSERT_TRUE(Active("LLMSetting"));
  EXPECT_THAT(TextAt(At("LLMSetting/ModelInfo")), HasSubstr("1 messages per gem"));
  Click("LLMSetting/CheapModel");
  EXPECT_THAT(TextAt(At("LLMSetting/ModelInfo")), HasSubstr("5 messages per gem"));
  // The choice took effect when CheapModel was clicked. CancelButton closes the view and does not
  // undo it.
  Click("LLMSetting/CancelButton");
  EXPECT_TRUE(UserInfoManager::Instance().IsLiteModel());
  EXPECT_EQ(EventCount("SwitchAIChatModel"), 1);
  Type("hi");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(nlohmann::json::parse(server.Seen().back().body)["is_lite_model"], true);
}

TEST_F(AiChatScreen, TheBackButtonLeavesForTheMessageList) {
  OpenChat();
  ASSERT_TRUE(Settled());
  Click("BackBtn");
  Step();
  EXPECT_FALSE(Opened("AIChatUi"));
  ASSERT_FALSE(bus->calls.empty());
  // The same parameter that is 2 for the shop is 1 for the message list.
  EXPECT_EQ(Param<int>(bus->calls.back(), 0), std::optional<int>(1));
  EXPECT_EQ(EventCount("ExitAIChat"), 1);
}

TEST_F(AiChatScreen, TheHistoryViewShowsEveryMessageAndLeadsBack) {
  // The last argument of the first reply is an action. The history view puts it on a line of its
  // own between asterisks.
  replies = {Json(ChatBody(Structured("One.", "Neutral", {}, "", "waves"))), Json(ChatBody(Structured("Two.", "Neutral")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Type("Hi");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Chat()->OnHistory(true);
  // The two modes fade into each other. The exact alpha values below hold only once the fade has
  // ended, which 0.4 s allows for.
  Seconds(0.4);
  EXPECT_TRUE(Active("HistoryMessagePanel"));
  EXPECT_FLOAT_EQ(At("InteractiveMode")->GetComponent<engine::CanvasGroup>()->alpha, 0);
  EXPECT_FLOAT_EQ(At("ChatHistoryMode")->GetComponent<engine::CanvasGroup>()->alpha, 1);
  engine::ListView* list = List("HistoryMessagePanel/MessageScroll");
  ASSERT_EQ(list->ItemCount(), 3);
  // This list runs oldest first, the other way round from the chat's own list: the greeting is
  // item 0 and the player's message item 1.
  EXPECT_EQ(TextAt(list->GetShownItemByIndex(0), "MessageIconBody/ContentText"), "One.\n*waves*");
  EXPECT_EQ(TextAt(list->GetShownItemByIndex(1), "MessageIconHead/ContentText"), "Mika");
  Click("HistoryMessagePanel/HistoryButton/Button_Selected");
  Seconds(0.4);
  EXPECT_FALSE(Active("HistoryMessagePanel"));
  EXPECT_FLOAT_EQ(At("InteractiveMode")->GetComponent<engine::CanvasGroup>()->alpha, 1);
  // Being invisible is not enough. A faded-out group that still caught raycasts could take the
  // taps meant for the chat.
  EXPECT_FALSE(At("ChatHistoryMode")->GetComponent<engine::CanvasGroup>()->blocksRaycasts);
}

TEST_F(AiChatScreen, TheVoiceControlShowsOnlyWithVoiceOnForAVoicedReply) {
  replies = {Json(ChatBody(Structured("Hello! *bows*", "Neutral")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Seconds(0.3);
  engine::Node* slot = List()->GetShownItemByIndex(0);
  EXPECT_FLOAT_EQ(slot->Find("SoundBG")->GetComponent<engine::CanvasGroup>()->alpha, 0) << "hidden by default";
  EXPECT_EQ(TextAt(slot, "DurText"), "1");
  AppConfig::Current().VoiceEnabled = true;
  // Changing the setting does not touch slots that are already filled, so the list is refreshed to
  // make them read it.
  List()->RefreshAllShownItem();
  Seconds(0.3);
  // The slot is looked up again because a refresh may have put the item into another node.
  slot = List()->GetShownItemByIndex(0);
  auto* sound = slot->Find("SoundBG")->GetComponent<engine::CanvasGroup>();
  EXPECT_FLOAT_EQ(sound->alpha, 1);
  EXPECT_TRUE(sound->interactable);
  // The action between asterisks is left out of the spoken text, while the space before it stays.
  EXPECT_EQ(slot->GetComponent<AIMessageSlotView>()->Spoken(), "Hello! ");
  // The setting is shared by the whole process, so it is put back for the tests that follow.
  AppConfig::Current().VoiceEnabled = false;
}

}  // namespace
