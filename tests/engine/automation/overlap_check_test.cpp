// expect-no-overlap / allow-overlap against a small window: overlapping texts and buttons,
// the designed exceptions, what does not count, and the screen's cut-outs.
#include <gtest/gtest.h>

#include "engine/automation/overlap_check.h"
#include "engine/automation/runner.h"
#include "engine/core/time.h"
#include "engine/platform/screen.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text.h"

using namespace engine;
using namespace engine::automation;

namespace {

// A 1080 × 2340 screen, one canvas unit a pixel; windows are children of the root.
struct Host : AutomationHost {
  Scene scene{"T"};
  Node* root = scene.CreateRoot("Root");
  Host() { root->rect().sizeDelta = {1080, 2340}; }
  Node* FindWindow(std::string_view name) override { return root->FindChild(name); }
  bool IsWindowShown(std::string_view name) override { return FindWindow(name) != nullptr; }
  Node* HitTest(Vec2) override { return nullptr; }
  Vec2 ScreenCenter(Node&) override { return {}; }
  float PixelsPerCanvasUnit() override { return 1; }
  std::optional<std::string> NodeText(Node&) override { return std::nullopt; }
  bool Screenshot(const std::string&) override { return true; }
  std::string DumpTree() override { return "{}"; }
  void Restart() override {}
};

// A node centred at (x, y) of the window (origin at the screen's centre).
Node* Place(Node* parent, const char* name, float x, float y, float w, float h) {
  Node* n = parent->AddChild(name);
  n->rect().anchoredPosition = {x, y};
  n->rect().sizeDelta = {w, h};
  return n;
}

Node* Label(Node* parent, const char* name, float x, float y, const char* text) {
  Node* n = Place(parent, name, x, y, 400, 60);
  auto* t = n->AddComponent<Text>();
  t->text = text;
  t->hAlign = HAlign::Center;
  t->vAlign = VAlign::Middle;
  return n;
}

Node* Btn(Node* parent, const char* name, float x, float y, float w, float h) {
  Node* n = Place(parent, name, x, y, w, h);
  n->AddComponent<Image>();
  n->AddComponent<Button>();
  return n;
}

std::string Check(Host& host, const std::string& script) {
  ResetChecks();
  auto parsed = ParseScript(script);
  if (!parsed.script) return "parse: " + parsed.error->message;
  ScenarioRunner r(std::move(*parsed.script), host);
  for (int i = 0; i < 5 && r.status() == ScenarioRunner::Status::Running; ++i) r.Step();
  return r.status() == ScenarioRunner::Status::Passed ? "" : r.failure();
}

class OverlapCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Screen::SetProfile("phone")); }
  void TearDown() override {
    Screen::SetProfile("phone");
    ResetChecks();
  }
  Host host;
  Node* win = host.root->AddChild("Win");
  void SetUpWindow() { win->rect().sizeDelta = {1080, 2340}; }
};

TEST_F(OverlapCheck, OverlappingTextsAndButtonsFailWithTheirPathsUnlessDesigned) {
  SetUpWindow();
  Node* header = Place(win, "Header", 0, 600, 1000, 200);
  Label(header, "Title", 0, 0, "Profile");
  Node* menu = Place(win, "Menu", 0, 600, 1000, 200);
  Btn(menu, "Open", 0, 0, 300, 100);
  std::string why = Check(host, "expect-no-overlap Win\n");
  EXPECT_NE(why.find("Header/Title"), std::string::npos) << why;
  EXPECT_NE(why.find("Menu/Open"), std::string::npos) << why;
  EXPECT_EQ(Check(host, "allow-overlap Win/Menu Win/Header the menu button is the header's tap area\nexpect-no-overlap Win\n"), "");
  // A declaration after the check still holds: it is read with the script.
  EXPECT_EQ(Check(host, "expect-no-overlap Win\nallow-overlap Win/Header Win/Open the header opens the menu\n"), "");
  EXPECT_NE(Check(host, "allow-overlap Win/Menu Win/Other not these two\nexpect-no-overlap Win\n"), "");
  EXPECT_NE(Check(host, "allow-overlap Win/Menu Other/Header two windows\n").find("one window"), std::string::npos);
}

TEST_F(OverlapCheck, WhatThePlayerCannotSeeOrThatBelongsTogetherDoesNotCount) {
  SetUpWindow();
  Node* button = Btn(win, "Row", 0, 0, 800, 120);
  Label(button, "Caption", 0, 0, "Say hello");  // a button's own label
  // A text whose tall box reaches over the button while its one line, centred, stays clear.
  Label(win, "Side", 0, 150, "Hi")->rect().sizeDelta = {400, 200};
  // Transparent, disabled, empty, inactive, or scrolled out of a mask: none of them count.
  Label(win, "Faded", 0, 0, "Hidden")->AddComponent<CanvasGroup>()->alpha = 0;
  Btn(win, "Off", 0, 0, 100, 100)->GetComponent<Button>()->SetEnabled(false);
  Label(win, "Empty", 0, 0, "  ");
  Label(win, "Gone", 0, 0, "Gone")->SetActive(false);
  Node* viewport = Place(win, "Viewport", 0, -600, 800, 200);
  viewport->AddComponent<RectMask>();
  Label(viewport, "Below", 0, 600, "Scrolled away");
  EXPECT_EQ(Check(host, "expect-no-overlap Win\n"), "");
  Label(win, "Over", 0, 0, "Overlapping words");
  EXPECT_NE(Check(host, "expect-no-overlap Win\n").find("Over"), std::string::npos);
}

TEST_F(OverlapCheck, NothingMayReachIntoTheScreensCutOuts) {
  ASSERT_TRUE(Screen::SetProfile("notch"));  // 132 px at the top, 66 at the bottom
  SetUpWindow();
  Label(win, "Title", 0, 1170 - 100, "Seeds");  // 40 units of its 60 under the notch
  Btn(win, "Tab", 0, -1170 + 80, 200, 190);     // its lower 15 units in the gesture bar
  std::string why = Check(host, "expect-no-overlap Win\n");
  EXPECT_NE(why.find("Title"), std::string::npos) << why;
  EXPECT_NE(why.find("the top cut-out"), std::string::npos) << why;
  EXPECT_NE(why.find("Tab"), std::string::npos) << why;
  EXPECT_NE(why.find("the bottom cut-out"), std::string::npos) << why;
  ASSERT_TRUE(Screen::SetProfile("phone"));
  EXPECT_EQ(Check(host, "expect-no-overlap Win\n"), "") << "no cut-outs on the phone";
}

}  // namespace
