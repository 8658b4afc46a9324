#pragma once
// Runs a parsed scenario against the live app, one step per frame. Step() is called at the
// start of each frame, before input is dispatched, so the pointer and key events a command
// pushes are handled in that same frame and the next command sees their effect.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/automation/host.h"
#include "engine/automation/script.h"
#include "engine/scene/handle.h"

namespace engine::automation {

class ScenarioRunner {
 public:
  enum class Status { Running, Passed, Failed };

  ScenarioRunner(Script script, AutomationHost& host);
  // Advances the script; returns the status after this frame's work.
  Status Step();
  Status status() const { return _status; }
  // "line 12: click StarterUi/Confirm: another node takes the hit (Blocker)".
  const std::string& failure() const { return _failure; }
  int CurrentLine() const;

  // Resolves "Window/child/path" the way windows find their children.
  static Node* Resolve(AutomationHost& host, std::string_view path);

 private:
  bool Fail(const std::string& why);
  // Runs the current command; returns true when it completed this frame.
  bool Execute(const Command& c);
  bool PressAt(Node& n, const Command& c, std::string& why);
  // Active, and its centre's hit lands on it or below it.
  bool Reachable(Node& n, std::string& why);

  Script _script;
  AutomationHost& _host;
  size_t _index = 0;
  Status _status = Status::Running;
  std::string _failure;
  bool _started = false;   // the current command has begun (waits, drags)
  double _startTime = 0;   // engine time when the current command began
  // Drag in progress.
  Vec2 _dragFrom, _dragTo;
  Vec2 _dragLast;
  int _dragPhase = 0;
  // A pointer held by `press` until `release`; `move` goes from _moveFrom to _moveTo.
  std::optional<Vec2> _held;
  Vec2 _moveFrom, _moveTo;
  // What a new process must repeat to continue the script (see Continuation).
  double _clockShiftHours = 0;
  std::vector<std::pair<std::string, std::string>> _config;
};

}  // namespace engine::automation
