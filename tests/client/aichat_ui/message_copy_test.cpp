// Copy on an AI chat message: a secondary click or a long press on a reply's bubble offers
// the message menu, whose entry puts the reply's text on the clipboard.
#include "chat_screen_fixture.h"
#include "client/ui/message_copy_menu.h"
#include "engine/core/time.h"
#include "engine/ui/ui_clipboard.h"
#include "engine/ui/ui_system.h"

using namespace solvane;
using namespace aichat_ui_test;

namespace {

// Drives the real event dispatch instead of calling the menu directly, so hit testing and the
// long-press timing are exercised as well. Send() dispatches one event per call.
class AiChatCopy : public ChatScreen {
 protected:
  static void Send(engine::InputType type, engine::Vec2 at, const char* key = "") {
    engine::InputEvent e;
    e.type = type;
    e.position = at;
    e.key = key;
    engine::UiSystem::Instance().Dispatch({e});
  }
};

TEST_F(AiChatCopy, ASecondaryClickOrALongPressOnAReplyCopiesItsText) {
  engine::UiClipboard::Connect(nullptr, nullptr);
  engine::UiClipboard::SetText("");
  replies = {Json(ChatBody(Structured("Welcome to my stall!", "Happy", {"A. Hi!"}, "")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Step();
  engine::Node* reply = List()->GetShownItemByIndex(0);
  ASSERT_NE(reply, nullptr);
  engine::Node* bubble = reply->Find("BubbleBg");
  ASSERT_NE(bubble, nullptr);
  auto& ui = engine::UiSystem::Instance();
  ASSERT_TRUE(ui.IsReachable(*bubble)) << "the bubble takes the press";
  engine::Vec2 at = ui.ScreenCenter(*bubble);

  Send(engine::InputType::ContextMenu, at);
  ASSERT_TRUE(MessageCopyMenu::IsOpen());
  Send(engine::InputType::KeyDown, {}, "Return");
  EXPECT_FALSE(MessageCopyMenu::IsOpen());
  EXPECT_EQ(engine::UiClipboard::Text(), "Welcome to my stall!");

  // Emptied again so that the second check cannot pass on the text left by the first copy.
  engine::UiClipboard::SetText("");
  Send(engine::InputType::PointerDown, at);
  // The clock is moved forward by hand, 0.1 s beyond the threshold, so the test need not really
  // wait. The move event that follows, at the same spot, makes the UI look at the time again.
  engine::Time().unscaledTime += engine::UiSystem::kLongPressSeconds + 0.1;
  Send(engine::InputType::PointerMove, at);
  ASSERT_TRUE(MessageCopyMenu::IsOpen());
  // Letting go after a long press must leave the menu open, since the Return key still has to
  // choose its entry.
  Send(engine::InputType::PointerUp, at);
  Send(engine::InputType::KeyDown, {}, "Return");
  EXPECT_EQ(engine::UiClipboard::Text(), "Welcome to my stall!");
}

}  // namespace
