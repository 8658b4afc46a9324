// Where the AI chat's messages, bubbles and counters sit: newest at the bottom, nothing under
// the header or the history's Back button, large gem figures readable.
#include <algorithm>

#include "chat_screen_fixture.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

using namespace solvane;
using namespace aichat_ui_test;

namespace {

class AiChatLayout : public ChatScreen {
 protected:
  void Type(const std::string& text) { At("UserInputField")->GetComponent<engine::InputField>()->SetText(text); }
};

}  // namespace

namespace {

// Root-space top and bottom edges of a node's rectangle.
std::pair<float, float> Edges(engine::Node* n) {
  engine::Vec2 c[4];
  n->RootCorners(c);
  return {std::max({c[0].y, c[1].y, c[2].y, c[3].y}), std::min({c[0].y, c[1].y, c[2].y, c[3].y})};
}

// The conversation reads like every chat: the newest message at the bottom, just above the
// suggested answers and the input, the one before it above, all of them below the header.
// An opened thought bubble is opaque and drawn over the neighbouring messages. In the full
// history the first message starts below the Back button.
TEST_F(AiChatLayout, TheNewestMessageSitsAtTheBottomAndNothingHidesBehindTheHeaderOrTheBackButton) {
  replies = {Json(ChatBody(Structured("One.", "Neutral"))),
             Json(ChatBody(Structured("Two.", "Neutral", {"Yes", "No", "Maybe"}, "They ask good questions.")))};
  OpenChat();
  ASSERT_TRUE(Settled());
  Type("Hi");
  Click("UserInputField/SendButton");
  ASSERT_TRUE(Settled());
  Seconds(1);
  engine::ListView* list = List();
  engine::Node* newest = list->GetShownItemByIndex(0);
  engine::Node* before = list->GetShownItemByIndex(1);
  ASSERT_TRUE(newest && before);
  EXPECT_EQ(TextAt(newest, "MessageText"), "Two.");
  EXPECT_GT(Edges(before).second, Edges(newest).first - 1) << "the message before sits above the newest";
  EXPECT_GE(Edges(newest).second, Edges(At("NormalOption")).first) << "the newest sits above the answers";
  EXPECT_GE(Edges(At("AIProgressAvatar/StripBg")).second, Edges(before).first) << "below the intimacy header";
  EXPECT_GE(Edges(At("AIProgressAvatar/StripBg")).second, Edges(At("ScrollContainer")).first)
      << "the message area never reaches under the header";

  engine::Node* bubble = newest->Find("ThoughtBG");
  ASSERT_NE(bubble, nullptr);
  EXPECT_FLOAT_EQ(bubble->GetComponent<engine::Image>()->color.a, 1) << "an opaque bubble";
  Click("ScrollContainer/MessageScroll/Viewport/MessagesContent/MessageSlotL[1]/ThoughtButton");
  Seconds(0.5);
  EXPECT_FLOAT_EQ(bubble->GetComponent<engine::CanvasGroup>()->alpha, 1);
  engine::Node* content = newest->parent();
  EXPECT_EQ(content->Child(content->ChildCount() - 1), newest) << "drawn after the other messages";

  Chat()->OnHistory(true);
  Seconds(0.4);
  engine::ListView* history = List("HistoryMessagePanel/MessageScroll");
  engine::Node* first = history->GetShownItemByIndex(0);
  ASSERT_NE(first, nullptr);
  engine::Node* back = At("HistoryMessagePanel/HistoryButton/Button_Selected");
  EXPECT_GE(Edges(back).second, Edges(first).first) << "the first message starts below the Back button";
  EXPECT_GE(Edges(back).second, Edges(At("HistoryMessagePanel/ScrollContainer")).first);
}

}  // namespace

namespace {

// From three digits on, the header's gem counter keeps every digit clear of its "+" and of
// the buttons beside it.
TEST_F(AiChatLayout, LargeGemBalancesStayReadableInTheHeader) {
  for (int gems : {99, 100, 1000}) {
    SCOPED_TRACE(gems);
    SetGems(gems);
    OpenChat();
    ASSERT_TRUE(Settled());
    auto* count = At("Top/Gem/CountText")->GetComponent<engine::Text>();
    ASSERT_NE(count, nullptr);
    engine::Vec2 c[4];
    count->node().RootCorners(c);
    const float textLeft = std::min(c[0].x, c[2].x);
    const float textRight = textLeft + count->PreferredWidth();
    At("Top/Gem/AddBtn")->RootCorners(c);
    EXPECT_LE(textRight, std::min(c[0].x, c[2].x)) << "the figure ends before the plus";
    At("Top/Gem")->RootCorners(c);
    const float gemLeft = std::min(c[0].x, c[2].x);
    At("Top/SettingBtn")->RootCorners(c);
    EXPECT_LE(std::max(c[1].x, c[3].x), gemLeft) << "the counter does not run into the model button";
    UiManager::Instance().CloseWindow("AIChatUi", true);
    Seconds(0.1);
  }
}

}  // namespace
