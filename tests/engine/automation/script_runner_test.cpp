/*
 * Checks the scenario language from text to effect: ParseScript turns lines into commands, and a
 * ScenarioRunner carries them out step by step against a fake host. The parser tests read command
 * fields and error line numbers. The runner tests set up the host's nodes, cover and counters,
 * then read the outcome from the failure text, the host's records and the global InputQueue.
 * Engine time is advanced by the tests, mostly through RunFrames, and the queue is emptied before
 * the frames whose events are examined.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/automation/file_edits.h"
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
  // The message is evaluated only when the assertion fails, which is when r.error can be read.
  // ASSERT also stops the test before the script is used.
  ASSERT_TRUE(r.script) << r.error->message;
  auto& c = r.script->commands;
  ASSERT_EQ(c.size(), 9u);
  EXPECT_EQ(c[0].seconds, 1.5);
  EXPECT_EQ(c[1].timeout, 20);
  EXPECT_EQ(c[2].text, "Hello there");
  EXPECT_EQ(c[2].timeout, 5);
  // Without quotes the text runs to the end of the line, and the time-out falls back to 10 s.
  EXPECT_EQ(c[3].text, "Hello there");
  EXPECT_EQ(c[3].timeout, 10);
  EXPECT_EQ(c[4].dx, 400);
  EXPECT_EQ(c[4].seconds, 0.5);
  // Quotes keep the blanks at both ends.
  EXPECT_EQ(c[5].text, "  Mika  ");
  // A clock command keeps its hours in the field called seconds.
  EXPECT_EQ(c[6].seconds, 24);
  EXPECT_EQ(c[7].path, "out/shot one.png");
  EXPECT_EQ(c[8].line, 11);
}

TEST(ScenarioScript, ParsesTheHeldPointerFieldsLifecycleAndProcessCommands) {
  auto r = ParseScript(
      "press SeedsUi/SeedSpawner\n"
      "move 120 -40\n"
      "move 10 0 1.5\n"
      "release\n"
      "scroll MessageListUi/MatchedScroll -300\n"
      "set-text StarterUi/NameInput \"Ann Lee \"\n"
      "clear-text StarterUi/NameInput\n"
      "wait-no-window MatchUi 4\n"
      "wait-picture MessageListUi/MatchedSlot[active:0]/AvatarImage 30\n"
      "background\n"
      "foreground\n"
      "config SimCountry hk\n"
      "config SupportMail \"a b\"\n"
      "server stop\n"
      "server start\n"
      "relaunch\n"
      "kill\n");
  ASSERT_TRUE(r.script) << r.error->message;
  auto& c = r.script->commands;
  ASSERT_EQ(c.size(), 17u);
  // The picture wait is checked first and then erased, so the indices below count without it:
  // background, parsed as command 9, is c[8] from here on.
  EXPECT_EQ(c[8].op, Op::WaitPicture);
  EXPECT_EQ(c[8].timeout, 30);
  c.erase(c.begin() + 8);
  EXPECT_EQ(c[0].op, Op::Press);
  EXPECT_EQ(c[0].path, "SeedsUi/SeedSpawner");
  EXPECT_EQ(c[1].dx, 120);
  EXPECT_EQ(c[1].dy, -40);
  // A move without a duration takes 0.3 s.
  EXPECT_EQ(c[1].seconds, 0.3);
  EXPECT_EQ(c[2].seconds, 1.5);
  EXPECT_EQ(c[3].op, Op::Release);
  EXPECT_EQ(c[4].dy, -300);
  EXPECT_EQ(c[5].text, "Ann Lee ");
  EXPECT_EQ(c[6].op, Op::ClearText);
  EXPECT_EQ(c[7].op, Op::WaitNoWindow);
  EXPECT_EQ(c[7].timeout, 4);
  EXPECT_EQ(c[8].op, Op::Background);
  EXPECT_EQ(c[9].op, Op::Foreground);
  // Config reuses the general fields, the key in path and the value in text; server puts its
  // action in path.
  EXPECT_EQ(c[10].path, "SimCountry");
  EXPECT_EQ(c[10].text, "hk");
  EXPECT_EQ(c[11].text, "a b");
  EXPECT_EQ(c[12].path, "stop");
  EXPECT_EQ(c[13].path, "start");
  EXPECT_EQ(c[14].op, Op::Relaunch);
  EXPECT_EQ(c[15].op, Op::Kill);
}

TEST(ScenarioScript, ParsesKeyChordsTextInputAndClipboardCommands) {
  auto r = ParseScript(
      "key Escape\n"
      "key ctrl+V\n"
      "key Shift+Ctrl+left\n"
      "key alt+Tab\n"
      "key +\n"
      "preedit \"にほ \"\n"
      "preedit\n"
      "commit 日本\n"
      "clipboard \" two words \"\n"
      "expect-clipboard two words\n"
      "right-click ChattingUi/MessageSlotR[active:last]\n"
      "expect-focus StarterUi/NameInput\n"
      "expect-focus none\n");
  ASSERT_TRUE(r.script) << r.error->message;
  auto& c = r.script->commands;
  ASSERT_EQ(c.size(), 13u);
  struct Chord {
    const char* key;
    bool ctrl, shift, alt;
  };
  // Modifiers are accepted in either order and with a capital or not, while the key keeps its
  // spelling. A lone + is the key itself, not a separator with nothing after it.
  Chord chords[] = {{"Escape", false, false, false}, {"V", true, false, false}, {"left", true, true, false},
                    {"Tab", false, false, true}, {"+", false, false, false}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c[i].op, Op::Key);
    EXPECT_EQ(c[i].path, chords[i].key);
    EXPECT_EQ(c[i].ctrl, chords[i].ctrl) << chords[i].key;
    EXPECT_EQ(c[i].shift, chords[i].shift) << chords[i].key;
    EXPECT_EQ(c[i].alt, chords[i].alt) << chords[i].key;
  }
  EXPECT_EQ(c[5].op, Op::Preedit);
  EXPECT_EQ(c[5].text, "にほ ");
  EXPECT_EQ(c[6].text, "");  // a pre-edit that ends without a commit
  EXPECT_EQ(c[7].op, Op::Commit);
  EXPECT_EQ(c[7].text, "日本");
  EXPECT_EQ(c[8].text, " two words ");
  EXPECT_EQ(c[9].op, Op::ExpectClipboard);
  EXPECT_EQ(c[10].op, Op::RightClick);
  EXPECT_EQ(c[10].path, "ChattingUi/MessageSlotR[active:last]");
  // The parser stores "none" like an ordinary path, so the special case is not marked here.
  EXPECT_EQ(c[12].path, "none");
  // Unlike preedit, which may stand alone to end a composition, these commands need an argument,
  // and key takes no more than one.
  for (const char* bad : {"commit\n", "key\n", "key ctrl+V extra\n", "right-click\n", "expect-focus\n"})
    EXPECT_TRUE(ParseScript(bad).error) << bad;
}

TEST(ScenarioScript, BadLinesAreReportedWithTheirNumber) {
  struct Case { const char* text; int line; };
  for (Case k : {Case{"wait\n", 1}, Case{"# x\nfly away\n", 2}, Case{"clock 3\n", 1}, Case{"drag A 1\n", 1},
                 Case{"restart now\n", 1}, Case{"wait-window W soon\n", 1}, Case{"move 10\n", 1},
                 Case{"release A\n", 1}, Case{"scroll A\n", 1}, Case{"scroll A 1 2\n", 1}, Case{"config Key\n", 1},
                 Case{"server restart\n", 1}, Case{"server\n", 1}, Case{"kill -9\n", 1}, Case{"relaunch x\n", 1},
                 Case{"press\n", 1}, Case{"clear-text\n", 1}, Case{"background now\n", 1},
                 Case{"wait-loaded soon\n", 1}, Case{"wait-loaded 5 6\n", 1}, Case{"edit-file a.json\n", 1},
                 Case{"edit-file a.json \"x\"\n", 1}, Case{"edit-file a.json \"\" \"y\"\n", 1},
                 Case{"edit-file a.json \"x\" \"y\" z\n", 1}, Case{"edit-file a.json \"x \"y\"\n", 1}}) {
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
  // Finds hidden windows as well; whether one is shown is left to IsWindowShown, so a test closes
  // a window by making its node inactive.
  Node* FindWindow(std::string_view name) override { return root->FindChild(name); }
  bool IsWindowShown(std::string_view name) override {
    Node* w = FindWindow(name);
    return w && w->activeInHierarchy();
  }
  Node* HitTest(Vec2) override { return cover; }
  Vec2 ScreenCenter(Node&) override { return {50, 60}; }
  // Not 1, so that a forgotten conversion from units to pixels shows: 100 units must become 50 px.
  float PixelsPerCanvasUnit() override { return 0.5f; }
  // nullopt means that the node has no text at all, which differs from a text that is empty.
  std::optional<std::string> NodeText(Node& n) override {
    auto it = texts.find(&n);
    if (it == texts.end()) return std::nullopt;
    return it->second;
  }
  bool Screenshot(const std::string&) override { return true; }
  std::string DumpTree() override { return "{}"; }
  void Restart() override { ++restarts; }
  // The rest of the seams, recorded.
  std::map<Node*, std::string> fields;  // nodes that are input fields, with their text
  // Order of lifecycle, config and server calls. ControlServer reads the last entry on "start", so
  // a script that begins with a start needs an entry put in beforehand.
  std::vector<std::string> journal;
  std::optional<Continuation> relaunched;
  bool relaunchClean = false;
  std::set<Node*> pictures;
  bool ShowsPicture(Node& n) override { return pictures.count(&n) > 0; }
  bool SetFieldText(Node& n, const std::string& text) override {
    if (!fields.count(&n)) return false;
    fields[&n] = text;
    return true;
  }
  void SetBackground(bool on) override { journal.push_back(on ? "background" : "foreground"); }
  bool SetConfig(const std::string& key, const std::string& value, std::string& why) override {
    if (key != "SimCountry") {
      why = "unknown configuration value '" + key + "'";
      return false;
    }
    journal.push_back(key + "=" + value);
    return true;
  }
  bool ControlServer(const std::string& action, std::string& why) override {
    // A start is accepted only directly after a recorded stop; anything else as the last entry
    // counts as a running server.
    if (action == "start" && journal.back() != "server stop") {
      why = "already running";
      return false;
    }
    journal.push_back("server " + action);
    return true;
  }
  // Nothing is relaunched: the continuation is stored, and its presence tells the test that the
  // command was reached.
  void Relaunch(const Continuation& next, bool clean) override {
    relaunched = next;
    relaunchClean = clean;
  }
  int loads = 0;  // picture and text loads in flight
  int LoadsInFlight() override { return loads; }
};

// Steps first and advances engine time afterwards, stopping at a verdict, so `frames` is an upper
// limit. At the default dt, 5 frames are half a second. Time is not reset here, so a runner may
// start at any engine time.
ScenarioRunner::Status RunFrames(ScenarioRunner& r, int frames, double dt = 0.1) {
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
  // The label lies under Panel, yet the script waits on Win/Label: a path may leave out levels in
  // between. The later expect-text gives the full path to the same node.
  Node* label = win->AddChild("Panel")->AddChild("Label");
  Node* button = win->AddChild("Button");
  host.texts[label] = "loading";
  host.cover = button;
  auto script = ParseScript("wait-text Win/Label \"ready\" 5\nclick Win/Button\nexpect-text Win/Panel/Label ready now\n");
  ScenarioRunner r(std::move(*script.script), host);
  // The queue is global, so events left by earlier tests are thrown away before counting.
  InputQueue::TakeAll();
  EXPECT_EQ(RunFrames(r, 3), ScenarioRunner::Status::Running);
  // The wait asks for "ready" and the text is "ready now", so a partial match is enough.
  host.texts[label] = "ready now";
  EXPECT_EQ(RunFrames(r, 5), ScenarioRunner::Status::Passed) << r.failure();
  auto events = InputQueue::TakeAll();
  // Down and up alone: a click adds no move event.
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
    // 200 frames are 20 engine seconds, enough for commands that first wait for their node before
    // they give up.
    EXPECT_EQ(RunFrames(r, 200), ScenarioRunner::Status::Failed) << k.script;
    EXPECT_NE(r.failure().find("line 2: "), std::string::npos) << r.failure();
    EXPECT_NE(r.failure().find(k.reason), std::string::npos) << r.failure();
  }
}

TEST(ScenarioRunner, DragMovesByCanvasUnitsOverTime) {
  FakeHost host;
  Node* card = host.root->AddChild("Win")->AddChild("Card");
  host.cover = card;
  ScenarioRunner r(std::move(*ParseScript("drag Win/Card 100 40 0.5\n").script), host);
  InputQueue::TakeAll();
  EXPECT_EQ(RunFrames(r, 20), ScenarioRunner::Status::Passed) << r.failure();
  auto events = InputQueue::TakeAll();
  // A press, a release and at least two events between them: the drag must travel and not jump to
  // its end.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().type, InputType::PointerDown);
  EXPECT_EQ(events.back().type, InputType::PointerUp);
  // 100 units right and 40 up at half a pixel per unit: +50 px in x, -20 px in y (y down).
  EXPECT_EQ(events.back().position, (Vec2{100, 40}));
}

TEST(ScenarioRunner, PressMoveReleaseHoldTheDragAcrossSteps) {
  FakeHost host;
  Node* card = host.root->AddChild("Win")->AddChild("Card");
  host.cover = card;
  // The expect-active between the moves shows that other commands can run while the pointer is
  // held. The last move has a duration of 0.
  ScenarioRunner r(std::move(*ParseScript("press Win/Card\nmove 100 40 0.5\nexpect-active Win/Card\nmove -20 0 0\nrelease\n").script),
                   host);
  InputQueue::TakeAll();
  r.Step();  // the card is reachable; one more frame shows it at rest
  r.Step();
  // Emptying the queue here and again below splits the events into press, first move and
  // remainder, so each part is checked alone.
  auto down = InputQueue::TakeAll();
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].type, InputType::PointerDown);
  EXPECT_EQ(down[0].position, (Vec2{50, 60}));
  Time().time += 0.1;
  // Mid-way through the first move the pointer is still down: a frame can be captured here.
  for (int i = 0; i < 3; ++i) {
    // Three frames of 0.1 s stay inside the 0.5 s move, so the pointer must lie between its start
    // at x = 50 and its goal at x = 100.
    r.Step();
    Time().time += 0.1;
  }
  auto mid = InputQueue::TakeAll();
  ASSERT_FALSE(mid.empty());
  // A release here would mean that the move ended the hold, which is left to the release command.
  for (auto& e : mid) EXPECT_EQ(e.type, InputType::PointerMove);
  EXPECT_GT(mid.back().position.x, 50);
  EXPECT_LT(mid.back().position.x, 100);
  EXPECT_EQ(RunFrames(r, 20), ScenarioRunner::Status::Passed) << r.failure();
  auto rest = InputQueue::TakeAll();
  ASSERT_GE(rest.size(), 2u);
  EXPECT_EQ(rest.back().type, InputType::PointerUp);
  // 100 right and 40 up, then 20 left, at half a pixel a unit (y down): (50+50-10, 60-20).
  EXPECT_EQ(rest.back().position, (Vec2{90, 40}));
}

TEST(ScenarioRunner, ScrollFieldsWindowsLifecycleConfigAndServer) {
  FakeHost host;
  Node* win = host.root->AddChild("Win");
  Node* list = win->AddChild("List");
  Node* field = win->AddChild("Field");
  Node* popup = host.root->AddChild("Popup");
  host.fields[field] = "old";
  host.cover = list;
  host.pictures.insert(list);
  ScenarioRunner r(std::move(*ParseScript("scroll Win/List -300\nwait-picture Win/List 1\nset-text Win/Field \"Ann Lee \"\nwait-no-window Popup 5\n"
                                          "background\nwait 1\nforeground\nconfig SimCountry hk\nserver stop\nserver start\n")
                                  .script),
                   host);
  InputQueue::TakeAll();
  // The first three commands finish within these frames; then the script stalls at wait-no-window
  // until the pop-up is made inactive below.
  EXPECT_EQ(RunFrames(r, 5), ScenarioRunner::Status::Running) << "the pop-up is still shown";
  auto wheel = InputQueue::TakeAll();
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(wheel[0].type, InputType::Scroll);
  // -300 units at half a pixel per unit are -150 px, with the sign kept.
  EXPECT_EQ(wheel[0].scroll, (Vec2{0, -150}));
  EXPECT_EQ(wheel[0].position, (Vec2{50, 60}));
  EXPECT_EQ(host.fields[field], "Ann Lee ");
  popup->SetActive(false);
  // 30 frames are 3 engine seconds, which covers the 1 s wait between background and foreground.
  EXPECT_EQ(RunFrames(r, 30), ScenarioRunner::Status::Passed) << r.failure();
  EXPECT_EQ(host.journal, (std::vector<std::string>{"background", "foreground", "SimCountry=hk", "server stop", "server start"}));
}

TEST(ScenarioRunner, SeamFailuresNameTheirReason) {
  struct Case { const char* script; const char* reason; };
  // The second press fails because the first is never released. The wait-no-window case on
  // Win/Button shows that the command also takes a path to a node inside a window.
  for (Case k : {Case{"move 10 0\n", "no pointer is held"},
                 Case{"release\n", "no pointer is held"},
                 Case{"press Win/Button\npress Win/Button\n", "already held"},
                 Case{"set-text Win/Button hi\n", "the node has no input field"},
                 Case{"clear-text Win/Missing\n", "no such node"},
                 Case{"scroll Win/Hidden 10\n", "the node is inactive"},
                 Case{"wait-no-window Win 0.3\n", "still shown after"},
                 Case{"wait-no-window Win/Button 0.3\n", "still shown after"},
                 Case{"wait-picture Win/Button 0.3\n", "no picture after the time-out"},
                 Case{"wait-picture Win/Hidden 0.3\n", "still inactive after the time-out"},
                 Case{"config Colour red\n", "unknown configuration value 'Colour'"},
                 Case{"server start\n", "already running"}}) {
    FakeHost host;
    Node* win = host.root->AddChild("Win");
    Node* button = win->AddChild("Button");
    win->AddChild("Hidden")->SetActive(false);
    host.cover = button;
    // Gives ControlServer a last entry to read. As it is not "server stop", the start is refused
    // as already running.
    host.journal.push_back("-");
    ScenarioRunner r(std::move(*ParseScript(std::string("wait 0\n") + k.script).script), host);
    EXPECT_EQ(RunFrames(r, 200), ScenarioRunner::Status::Failed) << k.script;
    EXPECT_NE(r.failure().find(k.reason), std::string::npos) << r.failure();
  }
}

// relaunch and kill hand the host where the new process goes on: the next line, and the
// clock and configuration the script changed so far.
TEST(ScenarioRunner, RelaunchAndKillContinueAtTheNextLine) {
  for (const char* word : {"relaunch", "kill"}) {
    FakeHost host;
    host.journal.push_back("-");
    std::string text = std::string("clock +2\nconfig SimCountry hk\n# comment\n") + word + "\n\nwait 1\n";
    ScenarioRunner r(std::move(*ParseScript(text).script), host);
    // Stops as soon as the host has the continuation, so the runner is not stepped past the point
    // where the process would end.
    for (int i = 0; i < 5 && !host.relaunched; ++i) r.Step();
    ASSERT_TRUE(host.relaunched) << word;
    EXPECT_EQ(host.relaunched->fromLine, 6) << word;
    EXPECT_EQ(host.relaunched->clockShiftHours, 2);
    ASSERT_EQ(host.relaunched->config.size(), 1u);
    EXPECT_EQ(host.relaunched->config[0], (std::pair<std::string, std::string>{"SimCountry", "hk"}));
    // The two words differ in this flag alone: relaunch asks for a clean end, kill does not.
    EXPECT_EQ(host.relaunchClean, std::string(word) == "relaunch");
    // The script's clock +2 shifted the global wall clock; without the reset the shift would carry
    // over into the next pass and later tests.
    engine::WallClock::Reset();
  }
}

TEST(ScenarioRunner, WaitLoadedHoldsOnceNothingHasLoadedForSeveralFrames) {
  auto parsed = ParseScript("wait-loaded\nwait-loaded 2\n");
  ASSERT_TRUE(parsed.script) << parsed.error->message;
  EXPECT_EQ(parsed.script->commands[0].op, Op::WaitLoaded);
  EXPECT_EQ(parsed.script->commands[0].timeout, kWaitLoadedTimeout);
  EXPECT_EQ(parsed.script->commands[1].timeout, 2);

  FakeHost host;
  host.root->AddChild("Win");
  ScenarioRunner r(std::move(*ParseScript("wait-loaded 30\nexpect-window Win\n").script), host);
  host.loads = 2;  // the card picture and its figure
  EXPECT_EQ(RunFrames(r, 5), ScenarioRunner::Status::Running);
  host.loads = 0;  // a gap of a few frames before the next picture starts loading
  // Two frames short of the settle count, so the wait must still hold when the next load begins.
  EXPECT_EQ(RunFrames(r, kLoadedSettleFrames - 2), ScenarioRunner::Status::Running);
  host.loads = 1;
  EXPECT_EQ(RunFrames(r, 3), ScenarioRunner::Status::Running) << "a load started again: not done yet";
  host.loads = 0;
  // One frame short again, counted from zero. Had the quiet frames before the last load been kept,
  // the wait would have ended in this stretch.
  EXPECT_EQ(RunFrames(r, kLoadedSettleFrames - 1), ScenarioRunner::Status::Running);
  // Room for the last quiet frame and for the expect-window that follows.
  EXPECT_EQ(RunFrames(r, 3), ScenarioRunner::Status::Passed) << r.failure();

  host.loads = 1;  // a load that never ends
  // A new runner on the same host, where the load stays in flight: 30 frames are 3 engine seconds,
  // well past the 1 s limit.
  ScenarioRunner stuck(std::move(*ParseScript("wait-loaded 1\n").script), host);
  EXPECT_EQ(RunFrames(stuck, 30), ScenarioRunner::Status::Failed);
  EXPECT_NE(stuck.failure().find("still loading after"), std::string::npos) << stuck.failure();
  EXPECT_NE(stuck.failure().find("1 in flight"), std::string::npos) << stuck.failure();
}

// A time-out passes only once it passed in engine time and in real time: at a high --speed
// what the app waits for in real time still gets the whole time-out.
TEST(ScenarioRunner, TimeOutsNeedBothEngineAndRealTime) {
  // Puts real time in the test's hands, so either clock can move while the other stands still.
  struct TwoClocks : FakeHost {
    double real = 0;
    double RealNow() override { return real; }
  };
  for (const char* line : {"wait-window Other 2\n", "wait-active Win/Missing 2\n", "wait-text Win/Label \"x\" 2\n",
                           "wait-no-window Win 2\n"}) {
    TwoClocks host;
    // The label reads "y" and Win stays shown, so none of the four waits can be met and each has
    // to end by its time-out.
    host.texts[host.root->AddChild("Win")->AddChild("Label")] = "y";
    ScenarioRunner r(std::move(*ParseScript(line).script), host);
    EXPECT_EQ(RunFrames(r, 50), ScenarioRunner::Status::Running) << line << "5 engine seconds, no real time";
    host.real = 1.9;
    EXPECT_EQ(RunFrames(r, 1), ScenarioRunner::Status::Running) << line;
    host.real = 2.0;
    // The limit is inclusive: engine time has long passed 2 s, so reaching exactly 2.0 real
    // seconds is enough to fail.
    EXPECT_EQ(RunFrames(r, 1), ScenarioRunner::Status::Failed) << line;
  }
  TwoClocks host;
  ScenarioRunner r(std::move(*ParseScript("wait-window Other 2\n").script), host);
  // One frame starts the wait while real time is still 0. If the clock jumped to 5 before it, the
  // wait would begin at 5 and no real time would have passed.
  EXPECT_EQ(RunFrames(r, 1), ScenarioRunner::Status::Running);
  host.real = 5;
  EXPECT_EQ(RunFrames(r, 10), ScenarioRunner::Status::Running) << "nor real time alone";
  // With 11 frames, about 1.1 engine seconds, the wait still held; up to 15 more take it past 2 s,
  // and then both clocks agree.
  EXPECT_EQ(RunFrames(r, 15), ScenarioRunner::Status::Failed);
}

// A tap waits, as a player does, until its target is uncovered and at rest: a button still
// sliding in or under a closing pop-up is taken once it settles, at any --speed.
TEST(ScenarioRunner, PointerCommandsWaitForTheirNodeToBeUncoveredAndAtRest) {
  struct Sliding : FakeHost {
    float x = 0;
    Vec2 ScreenCenter(Node&) override { return {x, 60}; }
  };
  Sliding host;
  Node* win = host.root->AddChild("Win");
  Node* button = win->AddChild("Button");
  // The pop-up takes the hits at first, so the click is held back by the cover before motion
  // matters.
  host.cover = win->AddChild("Popup");
  ScenarioRunner r(std::move(*ParseScript("click Win/Button\n").script), host);
  InputQueue::TakeAll();
  EXPECT_EQ(RunFrames(r, 5), ScenarioRunner::Status::Running) << "covered: not yet";
  host.cover = button;
  for (int i = 0; i < 5; ++i) {
    // Moves before each frame, so no two steps see the same position. Five moves of 30 end at x =
    // 150, where the tap must land.
    host.x += 30;  // sliding in
    EXPECT_EQ(RunFrames(r, 1), ScenarioRunner::Status::Running) << "still moving";
  }
  // Neither the covered nor the sliding phase may have sent a press.
  EXPECT_TRUE(InputQueue::TakeAll().empty());
  EXPECT_EQ(RunFrames(r, 2), ScenarioRunner::Status::Passed) << r.failure();
  auto events = InputQueue::TakeAll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].position, (Vec2{150, 60})) << "tapped where it came to rest";

  // A node that never stops moving is taken where it is after a second.
  Sliding restless;
  // The button covers itself, so its motion is the one thing that delays this click.
  restless.cover = restless.root->AddChild("Win")->AddChild("Button");
  ScenarioRunner again(std::move(*ParseScript("click Win/Button\n").script), restless);
  int frames = 0;
  // The limit of 100 frames ends the loop if the click is never taken; the status check below then
  // fails.
  while (again.status() == ScenarioRunner::Status::Running && frames < 100) {
    restless.x += 5;
    RunFrames(again, 1);
    ++frames;
  }
  EXPECT_EQ(again.status(), ScenarioRunner::Status::Passed) << again.failure();
  // At 0.1 s a frame, one second is 10 frames; up to 13 leaves room for the frames around the
  // press.
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 13);
  // Drops this click's events so that they do not stay in the global queue for later tests.
  InputQueue::TakeAll();
}

namespace {
// A file that cannot be opened gives an empty string and no error, so callers compare the whole
// content.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

// edit-file replaces the first OLD (quotes written \") in a file below the folder the app
// allows, and nothing anywhere else: not without a folder, not outside it, not a missing OLD.
TEST(ScenarioRunner, EditFileChangesOnlyFilesBelowTheEditableFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("edit-file-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // The folder name comes from the test run's random seed and can repeat, so leftovers of an
  // earlier run are removed first.
  fs::remove_all(dir);
  fs::create_directories(dir / "source" / "chapters");
  // Two matches for Hello, so a replacement of more than the first would show. The stream is a
  // temporary that closes at the end of the statement, so the content is written before a script
  // reads it.
  std::ofstream(dir / "source" / "chapters" / "A.json") << "{\"phrase\": \"Hello there\", \"again\": \"Hello\"}";
  std::ofstream(dir / "outside.json") << "keep";

  // Each call uses a new host and runner, so one failed edit cannot affect the next; the status
  // comes back with the failure text.
  auto run = [](const std::string& line) {
    FakeHost host;
    ScenarioRunner r(std::move(*ParseScript(line + "\n").script), host);
    auto status = RunFrames(r, 20);
    return std::make_pair(status, r.failure());
  };
  SetEditableFolder("");
  auto refused = run("edit-file chapters/A.json \"Hello\" \"Bye\"");
  EXPECT_EQ(refused.first, ScenarioRunner::Status::Failed);
  EXPECT_NE(refused.second.find("no folder scenarios may edit"), std::string::npos) << refused.second;

  SetEditableFolder((dir / "source").string());
  // Two layers of escapes: the script sees "\"Hello", which makes OLD a quote followed by Hello.
  // Both values in the file match it, and only the one after "phrase" may change.
  EXPECT_EQ(run("edit-file chapters/A.json \"\\\"Hello\" \"\\\"Bye\"").first, ScenarioRunner::Status::Passed);
  EXPECT_EQ(ReadAll(dir / "source" / "chapters" / "A.json"), "{\"phrase\": \"Bye there\", \"again\": \"Hello\"}");

  struct Bad { std::string line; const char* reason; };
  // Three ways out of the folder: a leading .., an absolute path, and a .. hidden behind a real
  // subfolder, where chapters/../../outside.json ends up beside source. The last two cases stay
  // inside but name an absent text and an absent file.
  for (const Bad& b : {Bad{"edit-file ../outside.json \"keep\" \"lost\"", "is not a file below"},
                       Bad{"edit-file " + (dir / "outside.json").string() + " \"keep\" \"lost\"", "is not a file below"},
                       Bad{"edit-file chapters/../../outside.json \"keep\" \"lost\"", "is not a file below"},
                       Bad{"edit-file chapters/A.json \"Nowhere\" \"x\"", "is not in chapters/A.json"},
                       Bad{"edit-file chapters/B.json \"x\" \"y\"", "does not read"}}) {
    auto r = run(b.line);
    EXPECT_EQ(r.first, ScenarioRunner::Status::Failed) << b.line;
    EXPECT_NE(r.second.find(b.reason), std::string::npos) << b.line << ": " << r.second;
  }
  // A reported failure is not enough: the file outside must also be unchanged after the three
  // attempts on it.
  EXPECT_EQ(ReadAll(dir / "outside.json"), "keep");
  // The folder setting is global, so it is cleared before the folder it names is deleted.
  SetEditableFolder("");
  fs::remove_all(dir);
}
