// Scroll view motion: elastic ends, flings, the wheel and normalised positions.
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class ScrollViewTest : public UiFixture {
 protected:
  Node* scroll = nullptr;
  Node* content = nullptr;
  ScrollView* sv = nullptr;

  void SetUp() override {
    scroll = Box(canvas, "Scroll", {0, 0}, {800, 1000}, Color{0, 0, 0, 0.1f});
    Node* viewport = scroll->AddChild("Viewport");
    viewport->rect().Stretch();
    content = viewport->AddChild("Content");
    content->rect().anchorMin = {0, 1};
    content->rect().anchorMax = {1, 1};
    content->rect().pivot = {0.5f, 1};
    content->rect().sizeDelta = {0, 4000};
    sv = scroll->AddComponent<ScrollView>();
  }
};

TEST_F(ScrollViewTest, PulledPastAnEndItSpringsBack) {
  Vec2 c = Center(scroll);
  Press(c);
  for (int i = 1; i <= 10; ++i) {
    MoveTo(c + Vec2{0, 40.f * i});  // finger down: pulls the top edge into view
    Frame();
  }
  float pulled = sv->contentPosition().y;
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -400);  // resisted: less than the finger moved
  Release(c + Vec2{0, 400});
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_NEAR(sv->contentPosition().y, 0, 0.5);
  EXPECT_NEAR(sv->verticalNormalizedPosition(), 1, 1e-3);
}

TEST_F(ScrollViewTest, AFlingCoastsAndSlowsDown) {
  Vec2 c = Center(scroll);
  Press(c);
  for (int i = 1; i <= 6; ++i) {
    MoveTo(c - Vec2{0, 30.f * i});
    Frame();
  }
  Release(c - Vec2{0, 180});
  float atRelease = sv->contentPosition().y;
  Frame();
  float v1 = sv->velocity().y;
  EXPECT_GT(v1, 0);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_GT(sv->contentPosition().y, atRelease + 20);
  EXPECT_LT(sv->velocity().y, v1);
  // A press stops the motion at once.
  Press(c);
  EXPECT_EQ(sv->velocity().y, 0);
  Release(c);
}

TEST_F(ScrollViewTest, WheelAndNormalisedPositions) {
  InputEvent wheel;
  wheel.type = InputType::Scroll;
  wheel.position = Center(scroll);
  wheel.scroll = {0, -150};  // wheel towards the user: further down the content
  Send({wheel});
  EXPECT_NEAR(sv->contentPosition().y, 150, 0.01);
  wheel.scroll = {0, 1000};  // far up: stops at the top end
  Send({wheel});
  EXPECT_NEAR(sv->contentPosition().y, 0, 0.01);

  sv->SetVerticalNormalizedPosition(0);  // the bottom end
  EXPECT_NEAR(sv->contentPosition().y, 3000, 0.01);
  sv->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(sv->contentPosition().y, 1500, 0.01);
  EXPECT_NEAR(sv->verticalNormalizedPosition(), 0.5f, 1e-4);
  std::vector<float> seen;
  sv->onValueChanged.AddListener([&](Vec2 n) { seen.push_back(n.y); });
  Frame();  // the first frame only records
  sv->SetContentPosition({0, 750});
  Frame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0], 0.75f, 1e-4);
}

}  // namespace
