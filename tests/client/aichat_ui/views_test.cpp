// The message slot and the suggested answers as laid out by their real templates.
#include <gmock/gmock.h>

#include "chat_screen_fixture.h"
#include "client/aichat/ui/ai_chat_bottom_view.h"
#include "client/aichat/ui/ai_message_slot_view.h"
#include "engine/ui/layout_library.h"

using namespace solvane;
using namespace aichat_ui_test;

namespace {

class Views : public ChatScreen {
 protected:
  // Builds the real layout under the UI root. The check is an EXPECT because gtest's ASSERT
  // returns without a value and cannot be used in a function that returns one.
  engine::Node* Make(const std::string& layout) {
    engine::Node* canvas = UiRoot::Instance().Root();
    engine::Node* n = ResourceManager::Instance().InstantiateUi(layout, canvas);
    EXPECT_NE(n, nullptr) << layout;
    return n;
  }
  static float Alpha(engine::Node* n) { return n->GetComponent<engine::CanvasGroup>()->alpha; }
};

TEST_F(Views, SuggestedAnswersByCount) {
  engine::Node* root = Make("AIChatUi");
  auto* bottom = root->Find("Bottom")->GetOrAddComponent<AIChatBottomView>();
  Step();
  auto shown = [&] {
    std::vector<bool> out;
    for (int i = 0; i < 3; ++i) out.push_back(bottom->OptionShown(i));
    return out;
  };
  bottom->SetOption({"A. One"});
  // Answers are placed from the bottom up: one uses button 2, two use buttons 1 and 2, in reading
  // order from top to bottom.
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true})) << "one option takes the lowest button";
  EXPECT_EQ(bottom->OptionText(2), " One");
  bottom->SetOption({"A. First", "B. Second"});
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, true}));
  std::string longer(180, 'w');
  // A space after every nine letters makes words the text can wrap at, so the answer grows over
  // several lines.
  for (size_t i = 9; i < longer.size(); i += 10) longer[i] = ' ';
  bottom->SetOption({"A. Short", "B. " + longer, "C. Third"});
  EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
  engine::Node* b0 = root->Find("NormalOption");
  engine::Node* b1 = root->Find("NormalOption1");
  engine::Node* b2 = root->Find("NormalOption2");
  // A button is as tall as its text plus 80, but at least 120. A text 30 high would give 110 and
  // so gets 120.
  auto needed = [](engine::Node* b) {
    return std::max(b->Find("MessageText")->GetComponent<engine::Text>()->PreferredHeight() + 80, 120.0f);
  };
  EXPECT_FLOAT_EQ(b2->Size().y, needed(b2));
  EXPECT_GT(b1->Size().y, b2->Size().y + 40) << "a long answer gets a taller button";
  EXPECT_FLOAT_EQ(b1->Size().y, needed(b1));
  // The stack grows upwards from 260 with gaps of 30. If the lowest button is 120 high, the next
  // one sits at 260 + 120 + 30 = 410, so a tall answer pushes up those above it.
  EXPECT_FLOAT_EQ(b2->rect().anchoredPosition.y, 260);
  EXPECT_FLOAT_EQ(b1->rect().anchoredPosition.y, 260 + b2->Size().y + 30);
  EXPECT_FLOAT_EQ(b0->rect().anchoredPosition.y, 260 + b2->Size().y + 30 + b1->Size().y + 30);
  // More answers than buttons are ignored and the previous ones stay, whereas an empty list hides
  // the buttons.
  bottom->SetOption({"1", "2", "3", "4"});
  EXPECT_EQ(bottom->OptionText(0), " Short") << "four options change nothing";
  bottom->SetOption({});
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
}

TEST_F(Views, SlotsFadeByAgeAndShowTheirThoughtAndRegenerateOnlyWhenNewest) {
  engine::Node* newest = Make("AIMessageSlotL");
  engine::Node* middle = Make("AIMessageSlotL");
  engine::Node* third = Make("AIMessageSlotL");
  Step();
  auto* n = newest->GetOrAddComponent<AIMessageSlotView>();
  auto* m = middle->GetOrAddComponent<AIMessageSlotView>();
  auto* t = third->GetOrAddComponent<AIMessageSlotView>();
  // The two numbers are the entry's position and the count: 4 of 5 is the newest, 3 the one before
  // it and 2 the third from the end.
  n->InitMessage("Aiko", "Hi!", "Is that them?", false, 4, 5, "");
  m->InitMessage("Aiko", std::string(400, 'x'), "hidden", false, 3, 5, "");
  t->InitMessage("Aiko", "Old.", "", false, 2, 5, "");
  EXPECT_FLOAT_EQ(Alpha(newest), 0) << "a fresh newest entry fades in";
  Seconds(0.6);
  EXPECT_FLOAT_EQ(Alpha(newest), 1);
  // Age sets the final alpha: 1 for the newest, 0.7 for the one before and 0 for the third.
  EXPECT_FLOAT_EQ(Alpha(middle), 0.7f);
  EXPECT_FLOAT_EQ(Alpha(third), 0);
  EXPECT_TRUE(newest->Find("Regenerate")->activeSelf());
  EXPECT_FALSE(middle->Find("Regenerate")->activeSelf());
  EXPECT_FLOAT_EQ(newest->Size().y, 200) << "a short message: the minimum height";
  // 400 letters need several lines, so this slot grows past the minimum.
  EXPECT_GT(middle->Size().y, 200);
  EXPECT_TRUE(newest->Find("ThoughtButton")->GetComponent<engine::CanvasGroup>()->interactable);
  // This slot was given a thought as well, so its button is off because of its age and not for
  // lack of text.
  EXPECT_FALSE(middle->Find("ThoughtButton")->GetComponent<engine::CanvasGroup>()->interactable) << "only the newest thinks aloud";
  EXPECT_FLOAT_EQ(Alpha(newest->Find("ThoughtBG")), 0);
  newest->Find("ThoughtButton")->GetComponent<engine::Button>()->Click();
  Seconds(0.3);
  EXPECT_FLOAT_EQ(Alpha(newest->Find("ThoughtBG")), 1);
  EXPECT_EQ(TextAt(newest, "ThoughtText"), "Is that them?");
  newest->Find("ThoughtBG")->GetComponent<engine::Button>()->Click();
  Seconds(0.3);
  EXPECT_FLOAT_EQ(Alpha(newest->Find("ThoughtBG")), 0) << "a tap on the bubble closes it";

  // The newest entry that replaces a waiting one shows at once.
  n->InitMessage("Aiko", "", "", true, 4, 5, "");
  EXPECT_TRUE(newest->Find("TypingAnimate")->activeSelf());
  EXPECT_FALSE(newest->Find("Regenerate")->activeSelf());
  n->InitMessage("Aiko", "Here!", "", false, 4, 5, "");
  // No time passes between the two calls, so the alpha must be 1 straight away. A second fade-in
  // would make the bubble vanish and return when the reply arrives.
  EXPECT_FLOAT_EQ(Alpha(newest), 1);
  EXPECT_FALSE(newest->Find("TypingAnimate")->activeSelf());
}

}  // namespace
