/*
 * Runs timers and wall-clock moments from one Tick, called by the frame update, the fixed step
 * relayed through TimerMono, and registrations. Tick adds the time since its last call to the game
 * clocks, fires due moments, then visits the timers once 0.02 s has built up. A timer sits both in
 * _timerList, which sets the visiting order, and in _allTimer, which finds it by id, so the two
 * must change together. Init must come before the first Tick, since it sets the starting time.
 */
#include "client/core/new_timer_manager.h"

#include <algorithm>
#include <vector>

#include "client/core/debug_util.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace solvane {

void TimerMono::Awake() {
  // The handle covers a pause change that arrives after the component is gone; the copy lets a
  // listener change OnPaused while the loop runs.
  _pauseId = engine::Lifecycle::OnPause([h = HandleAs<TimerMono>()](bool paused) {
    if (TimerMono* t = h.get()) {
      auto copy = t->OnPaused;
      for (auto& fn : copy) fn(paused);
    }
  });
}
void TimerMono::OnDestroy() { engine::Lifecycle::Unsubscribe(_pauseId); }
void TimerMono::FixedUpdate() {
  auto copy = OnUpdate;
  for (auto& fn : copy) fn();
}

void NewTimerManager::Init() {
  engine::Node* timers = detail::CreatePersistentNode("Timers");
  auto* mono = timers->AddComponent<TimerMono>();
  mono->OnUpdate.push_back([h = HandleAs<NewTimerManager>()] {
    if (NewTimerManager* m = h.get()) m->Tick();
  });
  SingletonRegistry::Record([h = timers->handle()] {
    if (engine::Node* n = h.get()) n->Destroy();
  });
  InitDateTime = _now = engine::WallClock::UtcNow();
}

void NewTimerManager::Tick() {
  auto now = engine::WallClock::UtcNow();
  float dt = std::chrono::duration<float>(now - _now).count();
  _now = now;
  GameRealTime += dt;
  _interval += dt;
  GameTime += GameTimeScale * dt;
  FireDueMoments(now);
  if (_interval < 0.02f) return;
  // Every timer advances by all the time since the last visit, not by the tick's own share.
  dt = _interval;
  // Cleared before the callbacks run: one that registers a timer calls Tick again, which would
  // otherwise count this time twice.
  _interval = 0;
  // A snapshot: callbacks may add or remove timers; removed ones are skipped, added ones wait
  // for the next tick.
  std::vector<std::shared_ptr<GameTimer>> snapshot(_timerList.begin(), _timerList.end());
  auto stillListed = [&](const std::shared_ptr<GameTimer>& t) {
    return std::find(_timerList.begin(), _timerList.end(), t) != _timerList.end();
  };
  for (auto& timer : snapshot) {
    if (!stillListed(timer)) continue;
    switch (timer->TaskState) {
      case GameTimerState::Ready:
        timer->TaskState = GameTimerState::Timing;
        timer->StartSecond = timer->IgnoreGameTimeScale ? GameRealTime : GameTime;
        break;
      case GameTimerState::Timing: {
        float step = dt * (timer->IgnoreGameTimeScale ? 1.0f : GameTimeScale);
        timer->CurrentTime += step;
        if (timer->RepeatInterval > 0) {
          timer->RepeatProgress += step;
          if (timer->RepeatProgress >= timer->RepeatInterval) {
            // Keeping the remainder stops updates from drifting, and a visit makes at most one.
            // From progress 0 with an interval of 1, a step of 3.5 gives one update and leaves 2.5
            // for later visits.
            timer->RepeatProgress -= timer->RepeatInterval;
            // With a duration of 10, a count of 10.3 is reported as 10 counted and 0 remaining,
            // and still passes the end check below.
            timer->CurrentTime = std::min(timer->CurrentTime, timer->Duration);
            if (timer->AUpdate) timer->AUpdate(timer->CurrentTime, timer->Duration - timer->CurrentTime);
          }
        }
        if (timer->IsCountdownTimer && timer->CurrentTime >= timer->Duration) {
          timer->TaskState = GameTimerState::TimeUp;
          // AUpdate may have put another timer under this id, so the entry goes only if it is
          // still this one. Removal precedes ATimeOver, which can then register the same id
          // afresh.
          if (auto m = _allTimer.find(timer->TaskId); m != _allTimer.end() && m->second == timer) _allTimer.erase(m);
          _timerList.remove(timer);
          if (timer->ATimeOver) timer->ATimeOver();
        }
        break;
      }
      case GameTimerState::Paused:
      case GameTimerState::TimeUp:
        break;
    }
  }
}

void NewTimerManager::FireDueMoments(engine::WallClock::TimePoint now) {
  std::vector<std::pair<std::string, uint64_t>> due;
  for (const auto& [id, m] : _moments)
    if (m.end <= now) due.emplace_back(id, m.serial);
  for (const auto& [id, serial] : due) {
    auto it = _moments.find(id);
    // An earlier callback may have removed or replaced it.
    if (it == _moments.end() || it->second.serial != serial) continue;
    // Taken out and erased first, so the callback may register the same id again.
    std::function<void()> fn = std::move(it->second.timeOver);
    _moments.erase(it);
    if (fn) fn();
  }
}

void NewTimerManager::RegisterAt(const std::string& id, engine::WallClock::TimePoint end, std::function<void()> timeOver) {
  // The new serial keeps a sweep that already listed the old moment from firing this one in its
  // place.
  _moments[id] = Moment{end, std::move(timeOver), _nextMomentSerial++};
  Tick();
}

void NewTimerManager::RegisterTimer(std::shared_ptr<GameTimer> timer) {
  if (!timer) return;
  if (_allTimer.count(timer->TaskId)) {
    engine::Log::Warning("Timer task '{}' is duplicate!", timer->TaskId);
    for (auto it = _timerList.begin(); it != _timerList.end(); ++it)
      if ((*it)->TaskId == timer->TaskId) {
        _timerList.erase(it);
        break;
      }
  }
  timer->CurrentTime = 0;
  // Starting full makes the first timed visit call AUpdate at once, not one interval later.
  timer->RepeatProgress = timer->RepeatInterval;
  timer->TaskState = GameTimerState::Ready;
  _timerList.push_back(timer);
  _allTimer[timer->TaskId] = timer;
  // This tick visits for sure, so the new timer starts now and counts every later second.
  _interval = std::max(_interval, 0.02f);
  Tick();
}

void NewTimerManager::PauseTimer(const std::string& id) {
  if (auto it = _allTimer.find(id); it != _allTimer.end()) it->second->TaskState = GameTimerState::Paused;
}
// Time spent paused is not made up, since each visit meanwhile used up its own dt.
void NewTimerManager::ResumeTimer(const std::string& id) {
  if (auto it = _allTimer.find(id); it != _allTimer.end()) it->second->TaskState = GameTimerState::Timing;
}
// Timers and moments may share an id; one call cancels both.
void NewTimerManager::RemoveTimer(const std::string& id) {
  _moments.erase(id);
  for (auto it = _timerList.begin(); it != _timerList.end(); ++it)
    if ((*it)->TaskId == id) {
      _timerList.erase(it);
      break;
    }
  _allTimer.erase(id);
}
bool NewTimerManager::GetAddedTimer(const std::string& id, std::shared_ptr<GameTimer>& timer) const {
  auto it = _allTimer.find(id);
  if (it == _allTimer.end()) return false;
  timer = it->second;
  return true;
}
// Keeps the time already counted: at 4 s, a new duration of 10 reports 4 and 6. Ending is left to
// a later visit in Tick.
void NewTimerManager::ResetTimerDuration(const std::string& id, float newValue) {
  auto it = _allTimer.find(id);
  if (it == _allTimer.end()) return;
  auto& t = *it->second;
  t.Duration = newValue;
  if (t.AUpdate) t.AUpdate(t.CurrentTime, newValue - t.CurrentTime);
}
void NewTimerManager::AddTimerDuration(const std::string& id, float increase) {
  auto it = _allTimer.find(id);
  if (it == _allTimer.end()) return;
  auto& t = *it->second;
  t.Duration += increase;
  if (t.AUpdate) t.AUpdate(t.CurrentTime, t.Duration - t.CurrentTime);
}

}  // namespace solvane
