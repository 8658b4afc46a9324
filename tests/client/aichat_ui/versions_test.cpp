// The AI chat screen's reply versions (the bar, its arrows, swipes on the bubble) and the menu
// of the player's last message (edit, delete), driven through the real layouts and input.
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "chat_screen_fixture.h"
#include "client/aichat/ui/ai_chat_bottom_view.h"
#include "client/aichat/ui/ai_message_menu.h"
#include "client/aichat/ui/ai_message_slot_view.h"
#include "client/ui/message_copy_menu.h"
#include "engine/core/input.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui_clipboard.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"

using namespace solvane;
using namespace aichat_ui_test;
using ::testing::ElementsAre;

namespace {

// Drives the reply versions and the message menu through real clicks and pointer events. Items
// count from the newest, so after an exchange 0 is the reply and 1 the player's message, while the
// Shown() and Stored() vectors run the other way, with the newest at the back.
class ChatVersions : public ChatScreen {
 protected:
  // Shown item `i` of the newest-messages list (0: the newest).
  engine::Node* Item(int i) { return List()->GetShownItemByIndex(i); }
  std::string Words(int i) { return TextAt(Item(i), "MessageText"); }
  // A missing or inactive bar gives "<hidden>", otherwise the label such as "2/3", so one
  // comparison covers both visibility and position.
  std::string VersionLabel() {
    engine::Node* bar = Item(0)->Find("VersionBar");
    return bar && bar->activeInHierarchy() ? TextAt(bar, "VersionText") : "<hidden>";
  }
  bool ButtonOn(engine::Node* n) {
    return n && n->activeInHierarchy() && n->GetComponent<engine::Button>()->IsInteractable();
  }
  // A failed ASSERT leaves this helper but not the test that called it. The step at the end lets
  // the screen take up the click before the caller looks.
  void ClickIn(engine::Node* item, const char* path) {
    engine::Node* n = item ? item->Find(path) : nullptr;
    ASSERT_NE(n, nullptr) << path;
    EXPECT_TRUE(n->GetComponent<engine::Button>()->Click()) << path;
    Step();
  }
  // A pointer gesture on the bubble of shown item `i`: pressed at its centre, moved by
  // (dx, dy) screen pixels in small steps, held for `holdSeconds` first.
  void Gesture(int i, float dx, float dy, double holdSeconds = 0) {
    engine::Node* bubble = Item(i)->Find("BubbleBg");
    ASSERT_NE(bubble, nullptr);
    auto& ui = engine::UiSystem::Instance();
    // The centre is read once, before the press, so all later points are measured from the same
    // place even if the bubble moves during the drag.
    engine::Vec2 at = ui.ScreenCenter(*bubble);
    auto send = [&](engine::InputType type, engine::Vec2 p) {
      engine::InputEvent e;
      e.type = type;
      e.position = p;
      // Each event goes out alone and is followed by a step, so the press, the moves and the
      // release are seen at different moments, as from a real finger.
      ui.Dispatch({e});
      Step();
    };
    send(engine::InputType::PointerDown, at);
    if (holdSeconds > 0) Seconds(holdSeconds);
    // A drag of 300 pixels becomes ten moves of 30; the last one lands on the full offset, where
    // the pointer is then released.
    for (int s = 1; s <= 10; ++s) send(engine::InputType::PointerMove, {at.x + dx * s / 10, at.y + dy * s / 10});
    send(engine::InputType::PointerUp, {at.x + dx, at.y + dy});
  }
  // Takes the next entry of `replies`, so a test has to queue one for each call. It returns once
  // the new version has arrived and been drawn.
  void Regenerate() {
    ClickIn(Item(0), "Regenerate");
    ASSERT_TRUE(Settled());
    Step();
  }
  std::vector<std::string> NewestTextsOf() {
    std::vector<std::string> out;
    for (int i : List()->ShownItemIndices()) out.push_back(TextAt(List()->GetShownItemByIndex(i), "MessageText"));
    return out;
  }
  AIChatBottomView* Options() { return At("Bottom")->GetComponent<AIChatBottomView>(); }
  std::vector<GptMessage> Shown() { return Chat()->Handler()->ShowedMessageHistory(); }
  // Reads what the preferences hold at this moment, not the handler's memory. A missing or
  // unreadable history comes back as an empty vector.
  std::vector<GptMessage> Stored() {
    return GptHistoryFromJson(engine::Prefs::Instance().GetString("AIChatHistoryKey_Aiko", ""))
        .value_or(std::vector<GptMessage>{});
  }
};

TEST_F(ChatVersions, ArrowsAndSwipesMoveBetweenTheVersionsOfTheNewestReply) {
  // Each version brings its own suggested answer, which shows later whether the options move along
  // with the text.
  replies = {Json(ChatBody(Structured("First try.", "Neutral", {"A. One"}))),
             Json(ChatBody(Structured("Second try.", "Neutral", {"A. Two"}))),
             Json(ChatBody(Structured("Third try.", "Neutral", {"A. Three"})))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  EXPECT_EQ(VersionLabel(), "<hidden>") << "one version: no bar";
  Regenerate();
  Regenerate();
  EXPECT_EQ(VersionLabel(), "3/3");
  EXPECT_EQ(Words(0), "Third try.");
  EXPECT_TRUE(ButtonOn(Item(0)->Find("VersionBar/PrevVersion")));
  EXPECT_FALSE(ButtonOn(Item(0)->Find("VersionBar/NextVersion"))) << "no version after the last";
  // The third request carries both replies it replaces, "First try." and "Second try.".
  EXPECT_EQ(nlohmann::json::parse(server.Seen().back().body)["replaced_replies"].size(), 2u);

  ClickIn(Item(0), "VersionBar/PrevVersion");
  EXPECT_EQ(VersionLabel(), "2/3");
  EXPECT_EQ(Words(0), "Second try.");
  // " Two" is what remains of "A. Two" without its "A.", the space included.
  EXPECT_EQ(Options()->OptionText(2), " Two") << "the suggested answers are the version's";
  // A swipe to the right on the bubble: the version before.
  Gesture(0, 300, 0);
  EXPECT_EQ(VersionLabel(), "1/3");
  EXPECT_EQ(Words(0), "First try.");
  EXPECT_FALSE(ButtonOn(Item(0)->Find("VersionBar/PrevVersion")));
  Gesture(0, 300, 0);
  EXPECT_EQ(VersionLabel(), "1/3") << "nothing before the first";
  Gesture(0, 0, 200);
  EXPECT_EQ(VersionLabel(), "1/3") << "an upward drag is no swipe";
  // The same ten-step drag, but 3 pixels at a time and 30 in all, which must stay under the swipe
  // distance.
  Gesture(0, 30, 0);
  EXPECT_EQ(VersionLabel(), "1/3") << "too short for a swipe";
  // To the left: the version after.
  Gesture(0, -300, 0);
  EXPECT_EQ(VersionLabel(), "2/3");
  EXPECT_EQ(Words(0), "Second try.");
  // One message is shown but two are stored; the three versions live inside the last one and add
  // no messages.
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(Stored().back().Content, Shown().back().Content) << "the chosen version is stored at once";
  // Chosen counts from 0 while the label counts from 1, so "2/3" is stored as 1.
  EXPECT_EQ(Stored().back().Chosen, 1);
  EXPECT_EQ(chatRequests, 3) << "moving asks nothing";
}

TEST_F(ChatVersions, ThePlayersLastMessageIsEditedOrDeletedFromItsMenu) {
  replies = {Json(ChatBody(Structured("Hello!", "Neutral"))), Json(ChatBody(Structured("Tea is nice.", "Neutral"))),
             Json(ChatBody(Structured("Coffee then!", "Neutral"), 17))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  At("UserInputField")->GetComponent<engine::InputField>()->SetText("I like tea");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Step();
  // The reply may lack the button altogether or hold it switched off; both count as offering no
  // menu.
  EXPECT_FALSE(Item(0)->Find("MenuButton") && Item(0)->Find("MenuButton")->activeSelf());
  ASSERT_TRUE(Item(1)->Find("MenuButton")->activeInHierarchy()) << "the player's last message offers its menu";
  auto* menu = At("MessageMenu")->GetComponent<AIMessageMenuView>();
  EXPECT_FALSE(menu->Shown());
  ClickIn(Item(1), "MenuButton");
  ASSERT_TRUE(menu->Shown());
  EXPECT_TRUE(Active("MessageMenu/EditButton"));
  EXPECT_TRUE(Active("MessageMenu/DeleteButton"));
  Click("MessageMenu/EditButton");
  auto* editor = At("EditMessageView")->GetComponent<AIEditMessageView>();
  ASSERT_TRUE(editor->Shown());
  auto* field = At("EditMessageView/EditInput")->GetComponent<engine::InputField>();
  // The editor opens with the words as typed, without the "Human: " wrapping used in the request.
  EXPECT_EQ(field->text(), "I like tea");
  Click("EditMessageView/SendButton");
  EXPECT_TRUE(editor->Shown()) << "an unchanged message is not sent";
  field->SetText("I like coffee");
  Click("EditMessageView/SendButton");
  EXPECT_FALSE(editor->Shown());
  ASSERT_TRUE(Settled());
  Step();
  // The edit replaces the old message and its reply. "Tea is nice." is gone, and the new pair
  // stands in its place after the greeting.
  EXPECT_THAT(NewestTextsOf(), ElementsAre("Coffee then!", "I like coffee", "Hello!"));
  EXPECT_EQ(nlohmann::json::parse(server.Seen().back().body)["messages"].back()["content"],
            "{\"Mika\": \"Human: I like coffee\"}");
  EXPECT_EQ(Gems(), 17) << "charged as any reply";

  // A long press on the message opens the menu too, and only it: its card offers Copy.
  Gesture(1, 0, 0, AIMessageSlotView::kLongPressSeconds + 0.1);
  // The press is held a tenth of a second past the long-press limit and released without moving,
  // so it cannot count as a swipe.
  ASSERT_TRUE(menu->Shown());
  EXPECT_FALSE(MessageCopyMenu::IsOpen()) << "a second menu opened beside the card";
  ASSERT_TRUE(Active("MessageMenu/CopyButton"));
  Click("MessageMenu/CopyButton");
  EXPECT_EQ(engine::UiClipboard::Text(), "I like coffee");
  EXPECT_FALSE(menu->Shown());
  // Delete takes the message and its reply out.
  Seconds(0.3);
  Gesture(1, 0, 0, AIMessageSlotView::kLongPressSeconds + 0.1);
  ASSERT_TRUE(menu->Shown());
  Click("MessageMenu/DeleteButton");
  EXPECT_TRUE(menu->Shown()) << "Delete asks first";
  EXPECT_EQ(TextAt(At("MessageMenu/DeleteButton/Label")), AIMessageMenuView::kConfirmDelete);
  // The first click only changes the label to the confirming text; the three messages are still
  // there.
  EXPECT_EQ(Shown().size(), 3u);
  Click("MessageMenu/CancelButton");
  Seconds(0.3);
  ClickIn(Item(1), "MenuButton");
  EXPECT_EQ(TextAt(At("MessageMenu/DeleteButton/Label")), "Delete") << "a menu opened again asks again";
  // Cancelling dropped the earlier confirmation, so deleting takes two clicks again: this one
  // asks, the next one deletes.
  Click("MessageMenu/DeleteButton");
  EXPECT_EQ(Shown().size(), 3u);
  Click("MessageMenu/DeleteButton");
  Step();
  EXPECT_FALSE(menu->Shown());
  EXPECT_THAT(NewestTextsOf(), ElementsAre("Hello!"));
  EXPECT_EQ(Stored().size(), 2u);
  // The greeting has no player's message before it: a long press on it offers nothing.
  Seconds(0.3);
  Gesture(0, 0, 0, AIMessageSlotView::kLongPressSeconds + 0.1);
  EXPECT_FALSE(menu->Shown());
  // The greeting, the reply to the tea message and the reply to the edit. Copying and deleting
  // send nothing.
  EXPECT_EQ(chatRequests, 3);
}

TEST_F(ChatVersions, TheRetryAfterAnUnreachableServiceRepeatsARegenerateOrAnEdit) {
  // The queue is used up in this order: greeting, repeated regenerate, reply about tea, repeated
  // edit. The two failed attempts take no entry because they never reach this server.
  replies = {Json(ChatBody(Structured("Hello!", "Neutral"))), Json(ChatBody(Structured("Hi again!", "Neutral"))),
             Json(ChatBody(Structured("Tea is nice.", "Neutral"))),
             Json(ChatBody(Structured("Coffee then!", "Neutral")))};
  const std::string url = server.Url("");
  // Nothing listens on that port, so the connection itself fails; a server that answered with an
  // error status would be a different case.
  const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort());
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  // Runs `start` against the closed port, waits for the connection view, then retries against the
  // real server. The address has to be put back before the click, or the retry would fail as well.
  auto failOnce = [&](const std::function<void()>& start) {
    HttpManager::Instance().SetBaseUrl(closed);
    start();
    ASSERT_TRUE(Settled());
    Seconds(0.2);
    ASSERT_TRUE(Active("ConnectionView"));
    HttpManager::Instance().SetBaseUrl(url);
    Click("ConnectionView/RetryButton");
    ASSERT_TRUE(Settled());
    Step();
  };
  failOnce([&] { ClickIn(Item(0), "Regenerate"); });
  EXPECT_THAT(NewestTextsOf(), ElementsAre("Hi again!"))
      << "the retry asked for a new version, not a reply after the reply";
  EXPECT_EQ(VersionLabel(), "2/2");
  // The regenerated text joined the greeting as a second version, so there is still a single
  // message.
  EXPECT_EQ(Shown().size(), 1u);

  At("UserInputField")->GetComponent<engine::InputField>()->SetText("I like tea");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Step();
  failOnce([&] { Chat()->EditLastMessage("I like coffee"); });
  EXPECT_EQ(At("UserInputField")->GetComponent<engine::InputField>()->text(), "")
      << "an edit is not put into the input line";
  EXPECT_THAT(NewestTextsOf(), ElementsAre("Coffee then!", "I like coffee", "Hi again!"));
  // Greeting, edited message and reply: neither the failed attempt nor the retry left a second
  // copy of the player's message.
  EXPECT_EQ(Shown().size(), 3u);
}

}  // namespace
