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
#include "engine/prefs/prefs.h"

using namespace solvane;
using namespace aichat_ui_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each test scripts the server through the fixture's replies queue, opens the chat and reads the
// result back from the node tree. The helpers look their nodes up on every call, so they stay
// usable after the window has been closed and opened again.
class AiChatScreen : public ChatScreen {
 protected:
  AIChatBottomView* Options() { return At("Bottom")->GetComponent<AIChatBottomView>(); }
  // Collects the visible option slots in slot order. The letter label is gone from the text but
  // the space behind it stays, so "A. Hi!" is read back as " Hi!".
  std::vector<std::string> ShownOptions() {
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i)
      if (Options()->OptionShown(i)) out.push_back(Options()->OptionText(i));
    return out;
  }
  // The texts of the newest-messages list, item 0 (the newest) first.
  std::vector<std::string> NewestTexts() {
    // The order comes from the list itself, whose item 0 is the newest message. After a greeting
    // "Pick one." and one exchange, the result is the reply, the user's text, then "Pick one.".
    std::vector<std::string> out;
    engine::ListView* list = List();
    for (int i : list->ShownItemIndices()) out.push_back(TextAt(list->GetShownItemByIndex(i), "MessageText"));
    return out;
  }
  // Returns a copy of the displayed messages, so a result kept in a variable does not follow later
  // changes. The system prompt is not among them: after a greeting this has one entry while
  // GptMessageHistory has two.
  std::vector<GptMessage> Shown() { return Chat()->Handler()->ShowedMessageHistory(); }
  void Type(const std::string& text) { At("UserInputField")->GetComponent<engine::InputField>()->SetText(text); }
  bool SendInteractable() { return At("UserInputField/SendButton")->GetComponent<engine::Button>()->interactable; }
};

// The greeting passes through two states here: a waiting entry drawn as a typing bubble, then the
// parsed reply with its options, mood and gem balance.
TEST_F(AiChatScreen, ANewConversationShowsTypingThenItsGreetingAndItsMoodOnce) {
  // The reply is slowed so that the waiting entry can be examined before the answer replaces it.
  replies = {Slow(Json(ChatBody(Structured("Welcome to my stall!", "Happy", {"A. Hi!", "B. What do you sell?"}, "A new face."))))};
  OpenChat();
  ASSERT_NE(Chat(), nullptr);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(Shown()[0].isWaiting);
  ASSERT_EQ(List()->ItemCount(), 1);
  engine::Node* typing = List()->GetShownItemByIndex(0);
  EXPECT_TRUE(typing->Find("TypingAnimate")->activeSelf()) << "one typing bubble";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(chatRequests, 1);
  Step();
  EXPECT_THAT(NewestTexts(), ElementsAre("Welcome to my stall!"));
  EXPECT_THAT(ShownOptions(), ElementsAre(" Hi!", " What do you sell?"));
  // Happy is worth 3 points and the count starts at 0. A mood applied once per drawing instead of
  // once per reply would give 6 or more after the refreshes below.
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3) << "Happy applied once";
  EXPECT_EQ(Gems(), 19) << "the reply's balance";
  // Both calls run the display path again over a reply that has already been counted.
  List()->RefreshAllShownItem();
  Chat()->GptMessageRefreshResponse({});
  Step();
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3) << "parsing it again changes nothing";
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Welcome to my stall!");
  EXPECT_EQ(EventCount("EnterAIChat"), 1);
}

TEST_F(AiChatScreen, DrawingTheMessagesChangesNeitherTheMoodNorTheLatestLine) {
  // The listener has to be in place before the chat opens, otherwise the message sent for the
  // greeting would be missed and the count would be off by one.
  auto lines = Listen(EMessageSubject::RefreshAiMsg);
  replies = {Json(ChatBody(Structured("Welcome to my stall!", "Happy")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_EQ(lines->size(), 1u) << "the reply's own step tells the message list, once";
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Welcome to my stall!");
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3);

  // Drawing the rows again, in both lists and the history panel, only renders them.
  AIRecentChatManager::Instance().SaveLastChat("2001", "written elsewhere");
  // The record now holds a text that no reply contains, so a drawing step that wrote the latest
  // line would put the greeting back and be noticed. Three rounds also expose effects that appear
  // only on a repeated refresh.
  for (int i = 0; i < 3; ++i) {
    List()->RefreshAllShownItem();
    List("HistoryScroll")->RefreshAllShownItem();
    Chat()->GptMessageRefreshResponse({});
    Step();
  }
  Chat()->OnHistory(true);
  Seconds(0.4);
  Chat()->OnHistory(false);
  Step();
  EXPECT_EQ(lines->size(), 1u) << "drawing sends nothing";
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "written elsewhere") << "nor writes the record";
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3);

  // Opening the chat again makes its newest reply the line once more; its mood stays counted.
  UiManager::Instance().CloseWindow("AIChatUi", true);
  Step();
  OpenChat();
  Seconds(0.3);
  // One message came from the greeting's arrival and the second from opening the chat again, while
  // the drawing in between added none.
  EXPECT_EQ(lines->size(), 2u);
  EXPECT_EQ(AIRecentChatManager::Instance().GetLastChat("2001"), "Welcome to my stall!");
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 3);
}

// With a balance of 0 the greeting request is held back on the client. The chat remains open for
// about a second so that the hint can be read, then gives way to the shop.
TEST_F(AiChatScreen, WithoutGemsTheHintShowsAndTheShopOpensASecondLater) {
  SetGems(0);
  OpenChat();
  Step();
  EXPECT_EQ(chatRequests, 0) << "nothing is sent";
  EXPECT_TRUE(Opened("HintUi"));
  EXPECT_TRUE(HintShows("Get more gems to chat more with Aiko"));
  // The two waits stand on either side of the one-second delay: after 0.5 s the chat must still be
  // open, and after a further 0.6 s, 1.1 s in total, it must be gone.
  Seconds(0.5);
  EXPECT_TRUE(Opened("AIChatUi"));
  Seconds(0.6);
  EXPECT_FALSE(Opened("AIChatUi"));
  // Stops the test here if no call was recorded, because back() on an empty vector is undefined.
  ASSERT_FALSE(bus->calls.empty());
  EXPECT_EQ(Param<int>(bus->calls.back(), 0), std::optional<int>(2)) << "the shop tab";
}

TEST_F(AiChatScreen, AStoredConversationEndingWithAReplySendsNothing) {
  {
    // This handler only writes the stored history. It is destroyed at the end of the block, before
    // the chat opens, so the text shown later cannot come from this object.
    GPTMessageHandler h("You are Aiko.", "", "Aiko", false);
    h.GptMessageHistory = {GptMessage(GptRole::System, "You are Aiko."), GptMessage(GptRole::Assistant, "{\"words\":\"Back again?\",\"emotion\":\"happy\"}")};
    h.SaveChatHistory();
  }
  OpenChat();
  // The wait gives a wrongly sent greeting request time to reach the server; checking at once
  // would pass even if one were about to go out.
  Seconds(0.5);
  EXPECT_EQ(chatRequests, 0);
  EXPECT_THAT(NewestTexts(), ElementsAre("Back again?"));
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 0) << "an old reply's mood is not applied again";
}

TEST_F(AiChatScreen, TheSendButtonFollowsTheInputAndSendingHidesTheOptions) {
  // Replies are handed out in order, one per request: the first answers the greeting request, the
  // second the typed message.
  replies = {Json(ChatBody(Structured("Pick one.", "Curious", {"A. Tea", "B. Coffee", "C. Water"}))),
             Json(ChatBody(Structured("Good choice.", "Happy")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_THAT(ShownOptions(), ElementsAre(" Tea", " Coffee", " Water"));
  EXPECT_FALSE(SendInteractable());
  // Click() reports false when the button is not interactable, so this proves that the press was
  // refused and not merely without visible effect.
  EXPECT_FALSE(At("UserInputField/SendButton")->GetComponent<engine::Button>()->Click()) << "an empty input cannot be sent";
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
  // Straight after the click the newest entry is the user's own message; the waiting entry for the
  // reply is not behind it yet.
  EXPECT_EQ(Shown().back().Content, "Tea, please");
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_THAT(NewestTexts(), ElementsAre("Good choice.", "Tea, please", "Pick one."));
  auto body = nlohmann::json::parse(server.Seen().back().body);
  // The content is a string that itself holds JSON, with the player's name as key and "Human: "
  // before the text. It is compared as a string, so spacing and quoting count too.
  EXPECT_EQ(body["messages"].back()["content"], "{\"Mika\": \"Human: Tea, please\"}");
}

TEST_F(AiChatScreen, ChoosingASuggestedAnswerSendsItsText) {
  replies = {Json(ChatBody(Structured("Pick one.", "Curious", {"A. Tea", "B. Coffee"})))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  // The slots are numbered from 1, so NormalOption2 is the second suggestion, "B. Coffee".
  Click("Bottom/NormalOption2");
  ASSERT_TRUE(Settled());
  auto body = nlohmann::json::parse(server.Seen().back().body);
  // The two spaces after "Human:" are expected: one belongs to the prefix, the other is the one
  // left in " Coffee" when its label was removed.
  EXPECT_EQ(body["messages"].back()["content"], "{\"Mika\": \"Human:  Coffee\"}");
}

TEST_F(AiChatScreen, RegenerateReplacesTheNewestReplyAndWaitsOtherwise) {
  replies = {Slow(Json(ChatBody(Structured("First try.", "Neutral")))), Slow(Json(ChatBody(Structured("Second try.", "Neutral"))))};
  OpenChat();
  // The event is sent directly because the greeting is still awaited. A second exchange started
  // here would take the reply meant for the real regeneration and show up as an extra entry.
  MsgEventCenter::Instance().Send(EMessageSubject::ReGenerateAIMessage);
  EXPECT_EQ(Shown().size(), 1u) << "while the greeting is awaited nothing happens";
  ASSERT_TRUE(Settled());
  Step();
  ASSERT_TRUE(Active("MessageScroll/MessageSlotL[1]/Regenerate")) << "the newest reply offers a new version";
  // The text must be saved before the click, since regenerating takes this entry out of the
  // history and the request is later compared with it.
  const std::string replaced = Shown().back().Content;
  // An ordinary request leaves the key out altogether instead of sending an empty array.
  EXPECT_FALSE(nlohmann::json::parse(server.Seen().back().body).contains("replaced_replies"));
  Click("MessageScroll/MessageSlotL[1]/Regenerate");
  EXPECT_TRUE(Shown().back().isWaiting);
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_THAT(NewestTexts(), ElementsAre("Second try."));
  // The new version takes the place of the old one, so the displayed history stays at one entry
  // and does not grow to two.
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(server.Seen().back().body)["replaced_replies"], nlohmann::json::array({replaced}))
      << "the request names the reply it replaces";
}

// One exchange at a time is the rule. The test tries the ways around it while a reply is pending,
// then checks the history, the stored copy and the balance for traces of a second request.
TEST_F(AiChatScreen, WhileAReplyIsAwaitedNothingElseCanBeSent) {
  replies = {Json(ChatBody(Structured("Pick one.", "Curious", {"A. Tea", "B. Coffee"}), 19)),
             Slow(Json(ChatBody(Structured("Tea it is.", "Happy"), 18)), 1.0)};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  Type("Tea");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Chat()->Sending());
  Type("And cake?");
  EXPECT_FALSE(SendInteractable()) << "the send control waits for the reply";
  At("UserInputField/SendButton")->GetComponent<engine::Button>()->Click();
  // The direct call and the two events bypass the disabled controls, so the rule has to hold in
  // the sending code as well as in the buttons.
  Chat()->RequestGptMessage("And cake?");
  MsgEventCenter::Instance().Send(EMessageSubject::GPTChooseOption, std::any(std::string(" Coffee")));
  MsgEventCenter::Instance().Send(EMessageSubject::ReGenerateAIMessage);
  EXPECT_FALSE(At("Bottom")->GetComponent<engine::CanvasGroup>()->interactable) << "nor can an answer be chosen";
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_EQ(chatRequests, 2) << "the greeting and one message";
  // A refused attempt must not empty the input; text is taken from it only when it is really sent.
  EXPECT_EQ(At("UserInputField")->GetComponent<engine::InputField>()->text(), "And cake?") << "kept for later";
  EXPECT_TRUE(SendInteractable());
  std::vector<std::string> roles;
  // Builds a short signature per message: the role's number, followed by "w" if the entry is still
  // waiting. The expected 0, 2, 1, 2 reads as system prompt, greeting, user message and reply, so
  // a leftover waiting entry or a second user message would break the match.
  for (const auto& m : Chat()->Handler()->GptMessageHistory) roles.push_back(std::to_string(static_cast<int>(m.Role)) + (m.isWaiting ? "w" : ""));
  EXPECT_THAT(roles, ElementsAre("0", "2", "1", "2"));
  auto stored = GptHistoryFromJson(engine::Prefs::Instance().GetString("AIChatHistoryKey_Aiko", ""));
  ASSERT_TRUE(stored.has_value());
  // Comparing the stored copy with the one in memory shows that the reply was saved too, not just
  // the state at the time of sending.
  EXPECT_EQ(*stored, Chat()->Handler()->GptMessageHistory);
  EXPECT_EQ(Gems(), 18);
}

// An exchange outlives the window that started it. The server has charged for the reply, so it
// must be stored, its mood counted and its balance taken over even though no chat is open when it
// arrives.
TEST_F(AiChatScreen, LeavingWhileAReplyIsOnItsWayKeepsTheChargedReply) {
  replies = {Json(ChatBody(Structured("Hi.", "Neutral"), 19)), Slow(Json(ChatBody(Structured("Still here.", "Happy"), 18)), 0.6),
             Slow(Json(ChatBody(Structured("Back so soon?", "Neutral"), 17)), 0.6)};
  OpenChat();
  ASSERT_TRUE(Settled());
  Type("Wait for me");
  Click("UserInputField/SendButton");
  // Leaving is only interesting once the request is on its way. Sending goes through a short
  // typing pause first, so the test waits until the server has counted the second request.
  ASSERT_TRUE(Until([&] { return chatRequests == 2; })) << "past the typing pause: the request is out";
  Click("BackBtn");
  Step();
  ASSERT_FALSE(Opened("AIChatUi"));
  // Open again while the reply is still on its way: the same exchange, nothing asked twice.
  OpenChat();
  EXPECT_TRUE(Chat()->Sending());
  EXPECT_TRUE(Chat()->Handler()->GptMessageHistory.back().isWaiting);
  Click("BackBtn");
  // The window is closed, so the reply's balance of 18 serves as the sign that it has been
  // handled.
  ASSERT_TRUE(Until([&] { return Gems() == 18; }));
  Seconds(0.2);
  EXPECT_EQ(chatRequests, 2);
  auto stored = GptHistoryFromJson(engine::Prefs::Instance().GetString("AIChatHistoryKey_Aiko", ""));
  ASSERT_TRUE(stored.has_value());
  // The four entries are the system prompt, the greeting, the user's message and the reply that
  // arrived after leaving.
  ASSERT_EQ(stored->size(), 4u);
  EXPECT_EQ((*stored)[2].Content, "Wait for me");
  EXPECT_THAT((*stored)[3].Content, HasSubstr("Still here.")) << "the reply the server charged is kept";
  // The Neutral greeting gives 1 and the Happy reply 3. Opening the chat in the middle of the
  // exchange must not count the reply a second time.
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 1 + 3) << "and its mood counts, once";
  OpenChat();
  Seconds(0.3);
  EXPECT_EQ(chatRequests, 2) << "it ends with a reply: nothing is asked";
  EXPECT_THAT(NewestTexts()[0], HasSubstr("Still here."));
  EXPECT_EQ(IntimacyManager::Instance().GetIntimacy("Aiko"), 4) << "showing it later adds nothing";
}

// Covers both kinds of failed request: a greeting, where nothing was typed and a retry is wanted,
// and a user's message, whose text has to be given back.
TEST_F(AiChatScreen, AnUnreachableServiceOffersARetryInPlainWords) {
  // The working address is kept so that the connection can be restored before the retry.
  const std::string url = server.Url("");
  HttpManager::Instance().SetBaseUrl("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()));
  OpenChat();
  ASSERT_TRUE(Settled());
  Seconds(0.2);
  ASSERT_TRUE(Active("ConnectionView"));
  EXPECT_EQ(TextAt(At("ConnectionView/InfoText")), "Aiko can't be reached right now. Check your connection and try again.");
  // Two wordings are checked because the transfer library describes a refused connection in more
  // than one way.
  EXPECT_FALSE(HintShows("Failed to connect")) << "the transfer library's text is not shown";
  EXPECT_FALSE(HintShows("Couldn't connect"));
  HttpManager::Instance().SetBaseUrl(url);
  Click("ConnectionView/RetryButton");
  ASSERT_TRUE(Settled());
  Seconds(0.2);
  EXPECT_FALSE(Active("ConnectionView"));
  // This test queues no replies, so the greeting is the fixture's standard answer.
  EXPECT_THAT(NewestTexts(), ElementsAre("Hello there!")) << "the retry brought the greeting";

  HttpManager::Instance().SetBaseUrl("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()));
  Type("Are you there?");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Seconds(0.2);
  ASSERT_TRUE(Active("ConnectionView"));
  EXPECT_EQ(At("UserInputField")->GetComponent<engine::InputField>()->text(), "Are you there?") << "nothing typed is lost";
  Click("ConnectionView/CancelButton");
  Seconds(0.2);
  EXPECT_FALSE(Active("ConnectionView"));
  // Cancelling leaves the unsent message out of the conversation; its text was already back in the
  // input.
  EXPECT_THAT(NewestTexts(), ElementsAre("Hello there!"));
}

// Unlike the check for an empty balance, the request is sent here and the server turns it down
// with status 402. The outcome must be the same: hint, then shop.
TEST_F(AiChatScreen, TheServersGemShortageTakesTheShortagePath) {
  replies = {Json(R"({"code":402,"message":"not enough gems for this reply"})", 402, "Payment Required")};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_TRUE(HintShows("Get more gems to chat more with Aiko"));
  // 1.2 s is past the one-second delay between the hint and the shop.
  Seconds(1.2);
  EXPECT_FALSE(Opened("AIChatUi"));
  ASSERT_FALSE(bus->calls.empty());
  EXPECT_EQ(Param<int>(bus->calls.back(), 0), std::optional<int>(2)) << "the shop tab";
}

TEST_F(AiChatScreen, ResetStartsAFreshConversationWithANewGreeting) {
  replies = {Json(ChatBody(Structured("Hello.", "Neutral"))), Json(ChatBody(Structured("Nice to meet you!", "Happy")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Type("Remember me?");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  // Both earlier replies are used up by now, so the queue can be replaced. The new greeting is
  // slowed so that its waiting entry can be seen right after erasing.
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
  // Before the reset there were four entries; now there are the system prompt and the new
  // greeting.
  EXPECT_EQ(Chat()->Handler()->GptMessageHistory.size(), 2u);
  EXPECT_FALSE(At("AIProgressAvatar")->GetComponent<AIChatSetting>()->IsExpand()) << "a reset leaves the header folded";
}

// A failed reply and a refused one both take the user's message back out of the history, but they
// are reported differently: the first with the server's text in a hint, the second with the notice
// in LimitContentView.
TEST_F(AiChatScreen, AFailedReplyShowsItsErrorAndARefusedOneTheNotice) {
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
  EXPECT_EQ(Shown().size(), 1u) << "the message is gone and can be typed again";

  // The forbidden content is fetched separately from the chat. Waiting for it keeps the outcome of
  // the next reply from depending on which of the two arrives first.
  ASSERT_TRUE(Until([&] { return Chat()->Handler()->LimitContentFetched(); }));
  Type("tell me");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Seconds(0.2);
  EXPECT_TRUE(Active("LimitContentView"));
  EXPECT_EQ(TextAt(At("LimitContentView/InfoText")), "Aiko won't go there.");
  EXPECT_EQ(Shown().size(), 1u);
  // 19 is the balance of the first reply. The refused reply carried 12, and that figure must not
  // be adopted.
  EXPECT_EQ(Gems(), 19) << "the app does not take over the charge of a reply it refuses";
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
  // The choice takes effect when the model is clicked, so closing the panel with CancelButton does
  // not undo it.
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
  // Leaving passes 1 where the gem shortage passes 2, so the same bus call leads to a different
  // tab.
  EXPECT_EQ(Param<int>(bus->calls.back(), 0), std::optional<int>(1));
  EXPECT_EQ(EventCount("ExitAIChat"), 1);
}

TEST_F(AiChatScreen, TheHistoryViewShowsEveryMessageAndLeadsBack) {
  replies = {Json(ChatBody(Structured("One.", "Neutral", {}, "", "waves"))), Json(ChatBody(Structured("Two.", "Neutral")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Type("Hi");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Chat()->OnHistory(true);
  // The modes cross-fade. The exact alpha checks below hold only once the fade has run to its end.
  Seconds(0.4);
  EXPECT_TRUE(Active("HistoryMessagePanel"));
  EXPECT_FLOAT_EQ(At("InteractiveMode")->GetComponent<engine::CanvasGroup>()->alpha, 0);
  EXPECT_FLOAT_EQ(At("ChatHistoryMode")->GetComponent<engine::CanvasGroup>()->alpha, 1);
  engine::ListView* list = List("HistoryMessagePanel/MessageScroll");
  ASSERT_EQ(list->ItemCount(), 3);
  // This list runs oldest first, the reverse of the chat's own list, so the greeting is item 0.
  // Its action is put on a line of its own between asterisks.
  EXPECT_EQ(TextAt(list->GetShownItemByIndex(0), "MessageIconBody/ContentText"), "One.\n*waves*");
  EXPECT_EQ(TextAt(list->GetShownItemByIndex(1), "MessageIconHead/ContentText"), "Mika");
  Click("HistoryMessagePanel/HistoryButton/Button_Selected");
  Seconds(0.4);
  EXPECT_FALSE(Active("HistoryMessagePanel"));
  EXPECT_FLOAT_EQ(At("InteractiveMode")->GetComponent<engine::CanvasGroup>()->alpha, 1);
  // Besides being faded out, the history layer must stop taking presses, otherwise it could catch
  // those meant for the chat.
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
  // The switch is read while a row is drawn, so the test redraws the list for the control to
  // appear.
  List()->RefreshAllShownItem();
  Seconds(0.3);
  // The row is looked up again because a refresh may hand out a different node for the item.
  slot = List()->GetShownItemByIndex(0);
  auto* sound = slot->Find("SoundBG")->GetComponent<engine::CanvasGroup>();
  EXPECT_FLOAT_EQ(sound->alpha, 1);
  EXPECT_TRUE(sound->interactable);
  // Actions between asterisks are not spoken: "Hello! *bows*" leaves "Hello! " with its trailing
  // space.
  EXPECT_EQ(slot->GetComponent<AIMessageSlotView>()->Spoken(), "Hello! ");
  AppConfig::Current().VoiceEnabled = false;
}

}  // namespace
