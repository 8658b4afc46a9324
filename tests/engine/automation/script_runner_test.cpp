/*
 * Checks automation scripts in two stages: ParseScript turns text into commands or an error with a
 * line number, and ScenarioRunner carries the commands out against a host, one Step per frame.
 * FakeHost answers the runner's questions from a small scene, so no real UI is needed. RunFrames
 * moves the global Time on after each step, which is what lets waits run out and drags progress.
 * Simulated input lands in the global InputQueue, so tests that check events empty it before the
 * run and read it afterwards.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/automation/runner.h"
#include "engine/core/input.h"
#include "engine/core/time.h"
#include "engine/scene/scene.h"

using namespace engine;
using namespace engine::automation;

TEST(ScenarioScript, ParsesEveryCommandForm) {
  auto r = ParseScript(
      "# comment\n"
      "wait 1.5\n"
      "wait-window MainTopTab 20\n"
      "wait-text ChattingUi/Title \"Hello there\" 5\n"
      "wait-text ChattingUi/Title Hello there\n"
      "drag SeedsUi/Card 400 0 0.5\n"
      "type StarterUi/NameInput \"  Mika  \"\n"
      "clock +24\n"
      "\n"
      "screenshot out/shot one.png\n"
      "restart\n");
  ASSERT_TRUE(r.script) << r.error->message;
  auto& c = r.script->commands;
  // Eleven lines give nine commands, because the comment and the blank line produce none.
  ASSERT_EQ(c.size(), 9u);
  EXPECT_EQ(c[0].seconds, 1.5);
  EXPECT_EQ(c[1].timeout, 20);
  EXPECT_EQ(c[2].text, "Hello there");
  EXPECT_EQ(c[2].timeout, 5);
  // Without quotes the rest of the line is the text, and with no number after it the time-out
  // falls back to 10.
  EXPECT_EQ(c[3].text, "Hello there");
  EXPECT_EQ(c[3].timeout, 10);
  EXPECT_EQ(c[4].dx, 400);
  EXPECT_EQ(c[4].seconds, 0.5);
  // Quotes keep the spaces at both ends.
  EXPECT_EQ(c[5].text, "  Mika  ");
  // The number is stored as written after the plus sign, without conversion.
  EXPECT_EQ(c[6].seconds, 24);
  EXPECT_EQ(c[7].path, "out/shot one.png");
  EXPECT_EQ(c[8].line, 11);
}

TEST(ScenarioScript, BadLinesAreReportedWithTheirNumber) {
  struct Case { const char* text; int line; };
  // In turn: a missing argument, an unknown command, a clock value without its plus sign, too few
  // numbers, an argument too many, and a time-out that is no number. The second case also shows
  // that the comment line is counted.
  for (Case k : {Case{"wait\n", 1}, Case{"# x\nfly away\n", 2}, Case{"clock 3\n", 1}, Case{"drag A 1\n", 1},
                 Case{"restart now\n", 1}, Case{"wait-window W soon\n", 1}}) {
    auto r = ParseScript(k.text);
    ASSERT_TRUE(r.error) << k.text;
    EXPECT_EQ(r.error->line, k.line) << k.text;
  }
}

namespace {
// A host over a plain scene: windows are root children by name, texts are stored per node,
// and the hit test returns whatever the test says covers the screen.
struct FakeHost : AutomationHost {
  Scene scene{"T"};
  Node* root = scene.CreateRoot("Root");
  std::map<Node*, std::string> texts;
  Node* cover = nullptr;  // when set, takes every hit
  int restarts = 0;
  Node* FindWindow(std::string_view name) override { return root->FindChild(name); }
  bool IsWindowShown(std::string_view name) override {
    Node* w = FindWindow(name);
    return w && w->activeInHierarchy();
  }
  Node* HitTest(Vec2) override { return cover; }
  // Every node has the same centre, so a click on any of them lands at {50, 60}.
  Vec2 ScreenCenter(Node&) override { return {50, 60}; }
  float PixelsPerCanvasUnit() override { return 0.5f; }
  std::optional<std::string> NodeText(Node& n) override {
    auto it = texts.find(&n);
    // No entry means that the node carries no text at all, which differs from an empty text.
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
  bool Screenshot(const std::string&) override { return true; }
  std::string DumpTree() override { return "{}"; }
  void Restart() override { ++restarts; }
};

ScenarioRunner::Status RunFrames(ScenarioRunner& r, int frames, double dt = 0.1) {
  // Ends early once the script passes or fails; a result of Running means the frames ran out
  // first. Time moves after the step, so the first Step sees the starting time, and 20 frames
  // cover up to 2 s.
  for (int i = 0; i < frames && r.status() == ScenarioRunner::Status::Running; ++i) {
    r.Step();
    Time().time += dt;
  }
  return r.status();
}
}  // namespace

TEST(ScenarioRunner, WaitsForTextThenClicksAndPassesInputThrough) {
  FakeHost host;
  Node* win = host.root->AddChild("Win");
  // The script reaches this node both as Win/Label and as Win/Panel/Label, so a path may leave out
  // levels in between.
  Node* label = win->AddChild("Panel")->AddChild("Label");
  Node* button = win->AddChild("Button");
  host.texts[label] = "loading";
  // The click goes through only because the hit test returns its own target.
  host.cover = button;
  auto script = ParseScript("wait-text Win/Label \"ready\" 5\nclick Win/Button\nexpect-text Win/Panel/Label ready now\n");
  ScenarioRunner r(std::move(*script.script), host);
  InputQueue::TakeAll();
  // Three frames use 0.3 s of the 5 s limit, so the runner must still be waiting for the text.
  EXPECT_EQ(RunFrames(r, 3), ScenarioRunner::Status::Running);
  // The wait asks for "ready", so finding it as part of a longer text is enough.
  host.texts[label] = "ready now";
  EXPECT_EQ(RunFrames(r, 5), ScenarioRunner::Status::Passed) << r.failure();
  auto events = InputQueue::TakeAll();
  // Only the click produces input; the two text commands add none.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, InputType::PointerDown);
  EXPECT_EQ(events[1].type, InputType::PointerUp);
  EXPECT_EQ(events[1].position, (Vec2{50, 60}));
}

TEST(ScenarioRunner, FailuresNameTheLineAndTheReason) {
  struct Case { const char* script; const char* reason; };
  for (Case k : {Case{"click Win/Button\n", "another node takes the hit (Root/Win/Blocker)"},
                 Case{"click Win/Missing\n", "no such node"},
                 Case{"expect-text Win/Button hi\n", "text is \"bye\""},
                 Case{"wait-window Other 0.3\n", "window not shown"},
                 Case{"expect-no-window Win\n", "the window is shown"}}) {
    FakeHost host;
    Node* win = host.root->AddChild("Win");
    Node* button = win->AddChild("Button");
    host.texts[button] = "bye";
    host.cover = win->AddChild("Blocker");
    ScenarioRunner r(std::move(*ParseScript(std::string("wait 0\n") + k.script).script), host);
    // Twenty frames last well beyond the 0.3 s time-out of the wait-window case.
    EXPECT_EQ(RunFrames(r, 20), ScenarioRunner::Status::Failed) << k.script;
    EXPECT_NE(r.failure().find("line 2: "), std::string::npos) << r.failure();
    EXPECT_NE(r.failure().find(k.reason), std::string::npos) << r.failure();
  }
}

TEST(ScenarioRunner, DragMovesByCanvasUnitsOverTime) {
  FakeHost host;
  Node* card = host.root->AddChild("Win")->AddChild("Card");
  host.cover = card;
  // The drag starts from the card's centre at {50, 60}, so the release is expected at {50 + 50, 60
  // - 20}.
  ScenarioRunner r(std::move(*ParseScript("drag Win/Card 100 40 0.5\n").script), host);
  InputQueue::TakeAll();
  EXPECT_EQ(RunFrames(r, 20), ScenarioRunner::Status::Passed) << r.failure();
  auto events = InputQueue::TakeAll();
  // Leaves at least two events between press and release, so the pointer travels in steps and does
  // not jump.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().type, InputType::PointerDown);
  EXPECT_EQ(events.back().type, InputType::PointerUp);
  // 100 units right and 40 up at half a pixel per unit: +50 px in x, -20 px in y (y down).
  EXPECT_EQ(events.back().position, (Vec2{100, 40}));
}
