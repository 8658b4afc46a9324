/*
 * Plays a parsed script against the running app, one command after another, and is driven by
 * calling Step once a frame. Step hands the current command to Execute, which returns true when
 * the command is done and false when it must be tried again next frame or has failed; Fail marks
 * the difference in _status. Pointer commands first wait in ReadyForPointer until their target can
 * be hit and rests, then push events into InputQueue. State for a single command is reset when
 * that command starts, while the held pointer, the clock shift and the accepted configuration
 * carry over between commands.
 */
#include "engine/automation/runner.h"
#include "engine/automation/file_edits.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/automation/overlap_check.h"
#include "engine/core/file_io.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/node.h"
#include "engine/ui/text_edit_buffer.h"
#include "engine/ui/ui_clipboard.h"
#include "engine/ui/ui_system.h"

namespace engine::automation {

ScenarioRunner::ScenarioRunner(Script script, AutomationHost& host) : _script(std::move(script)), _host(host) {}

// Reads 0 once all commands are done. After a failure it still names the failed command, since
// _index does not move on.
int ScenarioRunner::CurrentLine() const {
  return _index < _script.commands.size() ? _script.commands[_index].line : 0;
}

// "Shop/List/Row" finds the window Shop and then List/Row inside it; a path without a slash is the
// window itself.
Node* ScenarioRunner::Resolve(AutomationHost& host, std::string_view path) {
  size_t slash = path.find('/');
  Node* window = host.FindWindow(path.substr(0, slash));
  if (!window || slash == std::string_view::npos) return window;
  return window->Find(path.substr(slash + 1));
}

// Returns false in every case, so Execute can end with `return Fail(...)`. It reads the command at
// _index, so it may be called only while a command is current.
bool ScenarioRunner::Fail(const std::string& why) {
  const Command& c = _script.commands[_index];
  _failure = "line " + std::to_string(c.line) + ": " + c.source + ": " + why;
  _status = Status::Failed;
  return false;
}

// At most 1000 commands run in one call; a longer run of instant commands goes on in the next. An
// empty script passes on the first call.
ScenarioRunner::Status ScenarioRunner::Step() {
  // Several instant commands may run in one frame; a command that changes the app (input,
  // restart) ends the frame so its effect is visible to the next one.
  for (int guard = 0; guard < 1000 && _status == Status::Running; ++guard) {
    if (_index >= _script.commands.size()) {
      _status = Status::Passed;
      break;
    }
    const Command& c = _script.commands[_index];
    // First try of this command: time-outs count from here, and settling and drag phases begin
    // anew. Later frames of the same command skip this and keep their progress.
    if (!_started) {
      _started = true;
      _startTime = _host.Now();
      _startReal = _host.RealNow();
      _lastCentre.reset();
      _reachableSince.reset();
      _dragPhase = 0;
      _idleFrames = 0;
    }
    bool done = Execute(c);
    // Checked before `done`, because a failed command also returns false and must not be taken for
    // a waiting one.
    if (_status != Status::Running) break;
    if (!done) break;  // waiting: try again next frame
    _index++;
    _started = false;
    // Commands not listed here, such as the expectations and the waits for a window or text, let
    // the next command run in the same frame once they are met.
    bool yields = c.op == Op::Click || c.op == Op::Drag || c.op == Op::Type || c.op == Op::Key ||
                  c.op == Op::Preedit || c.op == Op::Commit || c.op == Op::Clipboard || c.op == Op::RightClick ||
                  c.op == Op::Restart || c.op == Op::Wait || c.op == Op::Clock || c.op == Op::Press ||
                  c.op == Op::Move || c.op == Op::Release || c.op == Op::Scroll || c.op == Op::SetText ||
                  c.op == Op::ClearText || c.op == Op::Background || c.op == Op::Foreground ||
                  c.op == Op::Config || c.op == Op::EditFile || c.op == Op::Server || c.op == Op::Relaunch || c.op == Op::Kill;
    if (yields) break;
  }
  return _status;
}

// Both clocks must have passed the limit, so a jump of one alone fails nothing: with a 5 s
// time-out, 6 engine seconds but 3 real seconds still wait.
bool ScenarioRunner::TimedOut(const Command& c) const {
  return _host.Now() - _startTime >= c.timeout && _host.RealNow() - _startReal >= c.timeout;
}

// Gives 1 when the node can be pressed now, 0 to try again next frame, and -1 after Fail. Callers
// return false for both 0 and -1, and Step tells them apart by _status.
int ScenarioRunner::ReadyForPointer(const Command& c, Node*& n) {
  n = Resolve(_host, c.path);
  std::string why = "no such node";
  if (n && Reachable(*n, why)) {
    Vec2 at = _host.ScreenCenter(*n);
    // Compared with the previous frame's centre: a move from x 100 to 100.4 counts as resting, one
    // to 101 does not. On the first look there is nothing to compare with, so the node is not yet
    // still.
    const bool still = _lastCentre && std::abs(at.x - _lastCentre->x) < 0.5f && std::abs(at.y - _lastCentre->y) < 0.5f;
    _lastCentre = at;
    if (!_reachableSince) _reachableSince = std::pair{_host.Now(), _host.RealNow()};
    // Something that never comes to rest (a bobbing button) is taken where it is after a while.
    const bool restless = _host.Now() - _reachableSince->first >= kSettleSeconds &&
                          _host.RealNow() - _reachableSince->second >= kSettleSeconds;
    return still || restless ? 1 : 0;
  }
  // A node that is covered or gone for one frame has to settle from the beginning. The time-out is
  // looked at only here, because a reachable node that keeps moving is accepted through `restless`
  // instead.
  _lastCentre.reset();
  _reachableSince.reset();
  if (TimedOut(c)) {
    Fail(why);
    return -1;
  }
  return 0;
}

bool ScenarioRunner::Reachable(Node& n, std::string& why) {
  if (!n.activeInHierarchy()) {
    why = "the node is inactive";
    return false;
  }
  Node* hit = _host.HitTest(_host.ScreenCenter(n));
  if (!hit) {
    why = "nothing takes the hit at its centre";
    return false;
  }
  // A hit below the node counts too, so a label or picture inside a button does not block the
  // button.
  if (hit != &n && !hit->IsDescendantOf(&n)) {
    why = "another node takes the hit (" + hit->Path() + ")";
    return false;
  }
  return true;
}

bool ScenarioRunner::PressAt(Node& n, const Command& c, std::string& why) {
  (void)c;
  if (!Reachable(n, why)) return false;
  Vec2 p = _host.ScreenCenter(n);
  InputEvent down;
  down.type = InputType::PointerDown;
  down.position = p;
  InputQueue::Push(down);
  // The release copies the press, so both land on the same pixel and are queued within one frame.
  InputEvent up = down;
  up.type = InputType::PointerUp;
  InputQueue::Push(up);
  return true;
}

bool ScenarioRunner::Execute(const Command& c) {
  double elapsed = _host.Now() - _startTime;
  // Looked up again on each try, so waits find nodes that are created or replaced in the meantime,
  // and no pointer is kept between frames.
  auto resolve = [&]() -> Node* { return Resolve(_host, c.path); };
  switch (c.op) {
    case Op::Wait:
      return elapsed >= c.seconds;

    case Op::WaitWindow:
      // Success is tested before the time-out here and in the other waits, so a condition met in
      // the very frame the time runs out still passes.
      if (_host.IsWindowShown(c.path)) return true;
      if (TimedOut(c)) return Fail("window not shown within " + std::to_string(c.timeout) + " s");
      return false;

    case Op::WaitActive: {
      Node* n = resolve();
      if (n && n->activeInHierarchy()) return true;
      if (TimedOut(c)) return Fail(n ? "still inactive after the time-out" : "no such node after the time-out");
      return false;
    }

    case Op::WaitText: {
      Node* n = resolve();
      std::optional<std::string> t = n ? _host.NodeText(*n) : std::nullopt;
      if (t && t->find(c.text) != std::string::npos) return true;
      if (TimedOut(c))
        return Fail(n ? "text is \"" + t.value_or("") + "\" after the time-out" : "no such node after the time-out");
      return false;
    }

    case Op::Click:
    case Op::Type: {
      Node* n = nullptr;
      if (ReadyForPointer(c, n) <= 0) return false;
      std::string why;
      if (!PressAt(*n, c, why)) return Fail(why);
      if (c.op == Op::Type) {
        // The press put the caret where it landed; typing goes on at the end of the text.
        InputEvent end;
        end.type = InputType::KeyDown;
        end.key = "End";
        InputQueue::Push(end);
        InputEvent t;
        t.type = InputType::TextInput;
        t.text = c.text;
        InputQueue::Push(t);
      }
      return true;
    }

    case Op::Drag: {
      // Phase 0 waits for the node and presses; phase 1 moves on each frame until the time is up,
      // then releases. The press has a frame to itself, so the app sees it before the first move.
      if (_dragPhase == 0) {
        Node* n = nullptr;
        if (ReadyForPointer(c, n) <= 0) return false;
        float ppu = _host.PixelsPerCanvasUnit();
        _dragFrom = _host.ScreenCenter(*n);
        // Offsets are in canvas units with y up, while screen pixels run down, hence the minus: at
        // 2 pixels per unit, dx 10 and dy 20 lead from (100, 300) to (120, 260).
        _dragTo = _dragFrom + Vec2{c.dx * ppu, -c.dy * ppu};
        // Timed from the press, not from the start of the command, so waiting for the node to
        // settle does not shorten the drag.
        _actStart = _host.Now();
        InputEvent down;
        down.type = InputType::PointerDown;
        down.position = _dragFrom;
        InputQueue::Push(down);
        _dragLast = _dragFrom;
        _dragPhase = 1;
        return false;
      }
      // The share of the way covered: 0.2 s into a 0.5 s drag is 0.4. A duration of 0 goes to the
      // end in one move and avoids dividing by zero.
      float t = c.seconds <= 0 ? 1.f : static_cast<float>(std::min(1.0, (_host.Now() - _actStart) / c.seconds));
      Vec2 p = Lerp(_dragFrom, _dragTo, t);
      InputEvent move;
      move.type = InputType::PointerMove;
      move.position = p;
      InputQueue::Push(move);
      _dragLast = p;
      if (t < 1.f) return false;
      InputEvent up;
      up.type = InputType::PointerUp;
      up.position = _dragTo;
      InputQueue::Push(up);
      return true;
    }

    case Op::Key: {
      InputEvent k;
      k.type = InputType::KeyDown;
      // For this command `path` holds the key name; the press and the release carry the same
      // modifiers.
      k.key = c.path;
      k.ctrl = c.ctrl, k.shift = c.shift, k.alt = c.alt;
      InputQueue::Push(k);
      k.type = InputType::KeyUp;
      InputQueue::Push(k);
      return true;
    }

    case Op::Preedit:
    case Op::Commit: {
      InputEvent t;
      t.type = c.op == Op::Preedit ? InputType::TextEditing : InputType::TextInput;
      t.text = c.text;
      t.cursor = static_cast<int>(Utf8Count(c.text));
      InputQueue::Push(t);
      return true;
    }

    case Op::Clipboard:
      UiClipboard::SetText(c.text);
      return true;

    case Op::ExpectClipboard: {
      std::string now = UiClipboard::Text();
      return now == c.text || Fail("the clipboard holds \"" + now + "\"");
    }

    case Op::RightClick: {
      Node* n = nullptr;
      if (ReadyForPointer(c, n) <= 0) return false;
      std::string why;
      if (!Reachable(*n, why)) return Fail(why);
      InputEvent m;
      m.type = InputType::ContextMenu;
      m.position = _host.ScreenCenter(*n);
      InputQueue::Push(m);
      return true;
    }

    case Op::ExpectFocus: {
      // Expectations look once and do not wait; a script that needs time puts a wait command
      // before them. The focus may also be on a node below the named one.
      Component* f = UiSystem::Instance().KeyFocus();
      if (c.path == "none") return !f || Fail("the focus is on " + f->node().Path());
      Node* n = resolve();
      if (!n) return Fail("no such node");
      if (!f) return Fail("nothing has the focus");
      Node* at = &f->node();
      return at == n || at->IsDescendantOf(n) || Fail("the focus is on " + at->Path());
    }

    case Op::ExpectText:
    case Op::ExpectTextContains: {
      Node* n = resolve();
      if (!n) return Fail("no such node");
      auto t = _host.NodeText(*n);
      if (!t) return Fail("the node shows no text");
      bool ok = c.op == Op::ExpectText ? *t == c.text : t->find(c.text) != std::string::npos;
      if (!ok) return Fail("text is \"" + *t + "\"");
      return true;
    }

    case Op::ExpectActive:
    case Op::ExpectInactive: {
      Node* n = resolve();
      // A missing node counts as not active: expect-inactive passes for it, while expect-active
      // fails with "no such node".
      bool active = n && n->activeInHierarchy();
      if (c.op == Op::ExpectActive && !active) return Fail(n ? "the node is inactive" : "no such node");
      if (c.op == Op::ExpectInactive && active) return Fail("the node is active");
      return true;
    }

    case Op::ExpectWindow:
      if (!_host.IsWindowShown(c.path)) return Fail(_host.FindWindow(c.path) ? "the window is hidden" : "no such window");
      return true;

    case Op::ExpectNoWindow:
      if (_host.IsWindowShown(c.path)) return Fail("the window is shown");
      return true;

    case Op::Screenshot:
      if (!_host.Screenshot(c.path)) return Fail("could not write the screenshot");
      return true;

    case Op::Dump: {
      std::string error;
      if (!WriteFileAtomically(c.path, _host.DumpTree(), &error)) return Fail(error);
      return true;
    }

    case Op::Clock:
      // Here `seconds` holds hours: 1.5 becomes 5400 s. The sum is kept so that Relaunch and Kill
      // can hand the shift to the next process.
      WallClock::Advance(std::chrono::seconds(static_cast<long long>(c.seconds * 3600.0)));
      _clockShiftHours += c.seconds;
      return true;

    case Op::Restart:
      _host.Restart();
      return true;

    case Op::Press: {
      // _held spans commands: Press sets it, Move updates it, Release clears it. It is not reset
      // when a command starts, so a script can move in several legs or check the screen while
      // holding.
      if (_held) return Fail("the pointer is already held (release it first)");
      Node* n = nullptr;
      if (ReadyForPointer(c, n) <= 0) return false;
      InputEvent down;
      down.type = InputType::PointerDown;
      down.position = _host.ScreenCenter(*n);
      InputQueue::Push(down);
      _held = down.position;
      return true;
    }

    case Op::Move: {
      if (!_held) return Fail("no pointer is held (press first)");
      // The end point is fixed on the first frame, because _held changes with each move and an
      // offset added to it again would run away. Nothing has to settle here, so `elapsed` serves
      // as the time.
      if (_dragPhase == 0) {
        float ppu = _host.PixelsPerCanvasUnit();
        _moveFrom = *_held;
        _moveTo = _moveFrom + Vec2{c.dx * ppu, -c.dy * ppu};
        _dragPhase = 1;
      }
      float t = c.seconds <= 0 ? 1.f : static_cast<float>(std::min(1.0, elapsed / c.seconds));
      InputEvent move;
      move.type = InputType::PointerMove;
      // The last step uses the end point itself and not an interpolated one, so the next Move or
      // Release starts exactly there.
      move.position = t < 1.f ? Lerp(_moveFrom, _moveTo, t) : _moveTo;
      InputQueue::Push(move);
      _held = move.position;
      return t >= 1.f;
    }

    case Op::Release: {
      if (!_held) return Fail("no pointer is held (press first)");
      InputEvent up;
      up.type = InputType::PointerUp;
      up.position = *_held;
      InputQueue::Push(up);
      _held.reset();
      return true;
    }

    case Op::Scroll: {
      Node* n = nullptr;
      if (ReadyForPointer(c, n) <= 0) return false;
      InputEvent wheel;
      wheel.type = InputType::Scroll;
      wheel.position = _host.ScreenCenter(*n);
      wheel.scroll = {0, c.dy * _host.PixelsPerCanvasUnit()};
      InputQueue::Push(wheel);
      return true;
    }

    case Op::SetText:
    case Op::ClearText: {
      Node* n = resolve();
      if (!n) return Fail("no such node");
      // The field must be active but need not be reachable by the pointer, unlike with Type: text
      // can be set in a field that something covers.
      if (!n->activeInHierarchy()) return Fail("the node is inactive");
      if (!_host.SetFieldText(*n, c.op == Op::SetText ? c.text : std::string{})) return Fail("the node has no input field");
      return true;
    }

    case Op::WaitLoaded: {
      const int loading = _host.LoadsInFlight();
      // Counts idle frames in a row, so a short gap between two loads does not end the wait: loads
      // of 0, 0, 1, 0 give counts of 1, 2, 0, 1.
      _idleFrames = loading > 0 ? 0 : _idleFrames + 1;
      if (_idleFrames >= kLoadedSettleFrames) return true;
      if (TimedOut(c))
        return Fail("still loading after " + std::to_string(c.timeout) + " s (" + std::to_string(loading) + " in flight)");
      return false;
    }

    case Op::WaitNoWindow: {
      // A window by name, or any node by path (a mask, a pop-up inside a window).
      bool shown = c.path.find('/') == std::string::npos ? _host.IsWindowShown(c.path) : [&] {
        Node* n = resolve();
        // A node already being destroyed counts as gone, as does one that is missing or inactive.
        return n && n->activeInHierarchy() && !n->IsDestroying();
      }();
      if (!shown) return true;
      if (TimedOut(c)) return Fail("still shown after " + std::to_string(c.timeout) + " s");
      return false;
    }

    case Op::WaitPicture: {
      Node* n = resolve();
      if (n && n->activeInHierarchy() && _host.ShowsPicture(*n)) return true;
      if (TimedOut(c)) return Fail(!n ? "no such node after the time-out" : !n->activeInHierarchy() ? "still inactive after the time-out" : "no picture after the time-out");
      return false;
    }

    case Op::Background:
    case Op::Foreground:
      _host.SetBackground(c.op == Op::Background);
      return true;

    case Op::Config: {
      std::string why;
      if (!_host.SetConfig(c.path, c.text, why)) return Fail(why);
      // Recorded only once the host has accepted it, and in script order, so a relaunched process
      // can apply the same overrides again.
      _config.emplace_back(c.path, c.text);
      return true;
    }

    case Op::EditFile: {
      std::string why;
      if (!EditFile(c.path, c.text, c.replacement, why)) return Fail(why);
      return true;
    }

    case Op::Server: {
      std::string why;
      if (!_host.ControlServer(c.path, why)) return Fail(why);
      return true;
    }

    case Op::Relaunch:
    case Op::Kill: {
      Continuation next;
      next.fromLine = _index + 1 < _script.commands.size() ? _script.commands[_index + 1].line : c.line + 1;
      next.clockShiftHours = _clockShiftHours;
      next.config = _config;
      // Relaunch asks for a clean end that saves, Kill for an abrupt one. Both end the frame in
      // Step, so the next command does not run in this process right away.
      _host.Relaunch(next, c.op == Op::Relaunch);
      return true;
    }

    case Op::Check: {
      std::string why;
      // For checks `path` holds the command's name and `text` its unparsed arguments.
      return RunCheck(_host, c.path, c.text, why) || Fail(why);
    }
  }
  return true;
}

}  // namespace engine::automation
