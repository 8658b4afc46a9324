#pragma once
// Wall-clock (UTC) timers by task id. Time that passes while the app is suspended is added on
// the first tick after it resumes, so a countdown that would have ended meanwhile ends then,
// once. Ticks run every frame, every fixed step and once inside every registration; timers
// are visited at most every 0.02 s, and each visit advances them by the whole wall-clock time
// since the previous visit (so a countdown keeps real time at any frame rate).
//
// Timers at a moment (RegisterAt) end when the wall clock reaches it: on the first tick
// after a resume when the moment passed while the app was suspended.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "client/core/singleton.h"
#include "engine/core/time.h"

namespace solvane {

enum class GameTimerState { Ready = 0, Timing = 1, Paused = 2, TimeUp = 3 };

struct GameTimer {
  std::string TaskId;
  float Duration = 0;
  float CurrentTime = 0;
  float RepeatInterval = 0;  // ≤ 0: no update callbacks
  bool IsCountdownTimer = true;
  std::function<void(float counted, float remaining)> AUpdate;
  std::function<void()> ATimeOver;
  bool IgnoreGameTimeScale = false;
  float StartSecond = 0;
  float RepeatProgress = 0;
  GameTimerState TaskState = GameTimerState::Ready;
};

// The "Timers" node's component: relays fixed steps and pause changes to its listeners.
class TimerMono : public engine::Clonable<TimerMono> {
 public:
  std::vector<std::function<void()>> OnUpdate;
  std::vector<std::function<void(bool)>> OnPaused;
  std::string TypeName() const override { return "TimerMono"; }

 protected:
  void FixedUpdate() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  uint64_t _pauseId = 0;
};

class NewTimerManager : public SingletonComponent<NewTimerManager> {
 public:
  void Init() override;
  // Registers a timer (a duplicate id replaces the older one with a warning) and ticks once.
  void RegisterTimer(std::shared_ptr<GameTimer> timer);
  void PauseTimer(const std::string& timerId);
  void ResumeTimer(const std::string& timerId);
  void RemoveTimer(const std::string& timerId);
  bool GetAddedTimer(const std::string& timerId, std::shared_ptr<GameTimer>& timer) const;
  void ResetTimerDuration(const std::string& timerId, float newValue);
  void AddTimerDuration(const std::string& timerId, float increase);
  void SetGameTimeScale(float scale) { GameTimeScale = scale; }
  // Runs `timeOver` once when the wall clock reaches `end` (a past moment: on the next tick).
  // The same id replaces the earlier moment; RemoveTimer(id) cancels it.
  void RegisterAt(const std::string& timerId, engine::WallClock::TimePoint end, std::function<void()> timeOver);
  bool HasMoment(const std::string& timerId) const { return _moments.count(timerId) > 0; }
  // True while any moment waits (a character's return online, for instance).
  bool HasMoments() const { return !_moments.empty(); }

  // One tick: measures its own wall-clock dt.
  void Tick();

  engine::WallClock::TimePoint InitDateTime;
  float GameTime = 0;
  float GameRealTime = 0;
  float GameTimeScale = 1;

 protected:
  void Update() override { Tick(); }

 private:
  engine::WallClock::TimePoint _now;
  float _interval = 0.02f;
  std::list<std::shared_ptr<GameTimer>> _timerList;
  std::map<std::string, std::shared_ptr<GameTimer>> _allTimer;
  struct Moment {
    engine::WallClock::TimePoint end;
    std::function<void()> timeOver;
    uint64_t serial = 0;
  };
  std::map<std::string, Moment> _moments;
  uint64_t _nextMomentSerial = 1;
  void FireDueMoments(engine::WallClock::TimePoint now);
};

}  // namespace solvane
