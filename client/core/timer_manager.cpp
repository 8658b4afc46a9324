/*
 * Runs all countdowns on one shared float clock. Registration stores an end point on that clock,
 * Tick advances it, and UpdateCheck decides for one tag whether it ends, reports or waits.
 * Callbacks run inside these calls and may themselves register or remove timers, so those of live
 * timers are copied before they run.
 */
#include "client/core/timer_manager.h"

#include <algorithm>
#include <cmath>

#include "client/core/debug_util.h"
#include "client/core/util.h"

namespace solvane {

namespace {
// Accumulated step sums drift by a few ulps; an interval counts as reached within this margin.
constexpr float kEpsilon = 1e-5f;
}  // namespace

bool TimerManager::ResisterTimerEvent(const std::string& tag, float duration, Callback timerUpdate, Callback timerUp,
                                      float interval, bool canOverdue, int /*repeat*/) {
  try {
    // This path returns before any map is touched, so a live timer with the same tag keeps
    // running.
    if (duration <= 0) {
      if (!canOverdue) return false;
      if (timerUp) timerUp(0);
      return true;
    }
    // A replaced timer keeps its place in the visiting order.
    if (std::find(_order.begin(), _order.end(), tag) == _order.end()) _order.push_back(tag);
    _times[tag] = _time + duration;
    _timerUpdateEvents[tag] = std::move(timerUpdate);
    _timerUpEvents[tag] = std::move(timerUp);
    _eventInterval[tag] = interval;
    // Starting one step short makes the first update come on the next step: with an interval of 1
    // it starts at 0.98, reaches 1.0 and fires, then counts a full second from 0.
    _eventTimes[tag] = interval - kStep;
    UpdateCheck(tag);
    _timing = true;
    return true;
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
    return false;
  }
}

bool TimerManager::ResisterTimerEvent(const std::string& tag, const std::string& timeStr, Callback timerUpdate,
                                      Callback timerUp, float interval, bool canOverdue, int repeat) {
  auto end = Util::ParseLocalTime(timeStr);
  if (!end) {
    DebugUtil::LogException(std::invalid_argument("String '" + timeStr + "' was not recognized as a valid DateTime."));
    return false;
  }
  auto endInstant = engine::WallClock::FromLocal(*end);
  double seconds = std::chrono::duration<double>(endInstant - engine::WallClock::UtcNow()).count();
  // Rounds up to whole seconds: 9.2 s left becomes 10, while an end 0.4 s in the past becomes 0
  // and counts as overdue.
  double whole = std::ceil(seconds);
  return ResisterTimerEvent(tag, static_cast<float>(whole), std::move(timerUpdate), std::move(timerUp), interval,
                            canOverdue, repeat);
}

void TimerManager::Remove(const std::string& tag) {
  if (!_times.count(tag)) return;
  _times.erase(tag);
  _eventTimes.erase(tag);
  _timerUpdateEvents.erase(tag);
  _timerUpEvents.erase(tag);
  _order.erase(std::remove(_order.begin(), _order.end(), tag), _order.end());
  // Ends are measured on the clock, so it can return to 0 only when no timer is left. The restart
  // also keeps the float small and its steps precise.
  if (_times.empty()) {
    _timing = false;
    _time = 0;
  }
}

void TimerManager::UpdateCheck(const std::string& tag) {
  auto endIt = _times.find(tag);
  if (endIt == _times.end()) return;
  float remaining = endIt->second - _time;
  // The end callback receives the overshoot: a duration of 0.05 ends on the third step with about
  // -0.01. Removal comes first, so the callback can register the same tag again without losing the
  // new timer.
  if (remaining <= 0) {
    Callback up = _timerUpEvents[tag];
    Remove(tag);
    if (up) up(remaining);
    return;
  }
  float interval = _eventInterval[tag];
  if (interval > 0) {
    float& acc = _eventTimes[tag];
    if (acc + kEpsilon >= interval) {
      acc = 0;
      if (auto& u = _timerUpdateEvents[tag]) {
        Callback copy = u;  // the callback may replace its own timer
        copy(remaining);
      }
    }
  } else if (auto& u = _timerUpdateEvents[tag]) {
    Callback copy = u;
    copy(remaining);
  }
}

void TimerManager::Tick() {
  if (!_timing) return;
  _time += kStep;
  try {
    for (size_t i = 0; i < _order.size(); ++i) {
      // A copy, because UpdateCheck may erase this entry from `_order` while still using the tag.
      std::string tag = _order[i];
      _eventTimes[tag] += kStep;
      UpdateCheck(tag);
    }
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
  }
}

}  // namespace solvane
