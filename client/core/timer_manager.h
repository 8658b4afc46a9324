#pragma once
// Fixed-step countdowns keyed by a text tag (story pacing, returns online, match countdowns,
// the gem counter). The clock advances one fixed step (0.02 s) per engine fixed update, only
// while at least one timer exists, and stops while the app is suspended. Nothing is stored:
// callers that need a countdown to survive a restart keep the absolute end time themselves.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/core/singleton.h"

namespace solvane {

class TimerManager : public SingletonComponent<TimerManager> {
 public:
  using Callback = std::function<void(float remaining)>;
  static constexpr float kStep = 0.02f;

  // Registers (or replaces) the timer `eventTag`. A duration ≤ 0 registers nothing: with
  // `canOverdue` the end callback runs at once with 0 and the result is true, otherwise the
  // result is false. `interval` ≤ 0 calls the update callback on every step. `repeat` is unused.
  bool ResisterTimerEvent(const std::string& eventTag, float duration, Callback timerUpdate, Callback timerUp,
                          float interval, bool canOverdue, int repeat = 1);
  // The end given as a local date-time text; false (logged) when it cannot be read.
  bool ResisterTimerEvent(const std::string& eventTag, const std::string& timeStr, Callback timerUpdate,
                          Callback timerUp, float interval, bool canOverdue, int repeat = 1);
  void Remove(const std::string& eventTag);
  bool DuplicateTimer(const std::string& eventTag) const { return _times.count(eventTag) > 0; }

  // One fixed step (the engine's fixed update calls it; tests may call it directly).
  void Tick();
  float ClockTime() const { return _time; }
  bool Timing() const { return _timing; }

 protected:
  void FixedUpdate() override { Tick(); }

 private:
  void UpdateCheck(const std::string& tag);

  float _time = 0;
  bool _timing = false;
  std::vector<std::string> _order;  // visiting order of the live timers
  std::map<std::string, Callback> _timerUpdateEvents;
  std::map<std::string, Callback> _timerUpEvents;
  std::map<std::string, float> _times;
  std::map<std::string, float> _eventInterval;
  std::map<std::string, float> _eventTimes;
};

}  // namespace solvane
