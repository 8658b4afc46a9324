#pragma once
// What a task can wait for, besides other tasks and completions (engine/task/completion.h).
// Each is resumed by TaskScheduler::Tick, never in the Tick in which the task suspended.
//
//   co_await Delay(1.5);        // 1.5 s of engine time (scaled, stops while paused)
//   co_await RealDelay(10);     // 10 s of real time (RealClock), whatever engine time does
//   co_await NextFrame();       // the Tick of the next frame
//   auto ready = [&] { return _list.IsBuilt(); };
//   co_await WaitUntil(ready);  // tested once now and then at every Tick
//
// Keep a capturing lambda in a local, as above, rather than writing it inside the co_await
// expression: g++ 12 destroys such a temporary twice.
#include <coroutine>
#include <functional>
#include <utility>

#include "engine/task/scheduler.h"

namespace engine {
namespace detail {

struct EngineDelayAwaiter {
  double seconds;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    WaitEngineTime(TaskOf(h), h, seconds);
  }
  void await_resume() const noexcept {}
};

struct RealDelayAwaiter {
  double seconds;
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    WaitRealTime(TaskOf(h), h, seconds);
  }
  void await_resume() const noexcept {}
};

struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) const {
    WaitNextFrame(TaskOf(h), h);
  }
  void await_resume() const noexcept {}
};

struct ConditionAwaiter {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> h) {
    return WaitCondition(TaskOf(h), h, std::move(condition));
  }
  void await_resume() const noexcept {}
};

}  // namespace detail

// Resumes at the first Tick at which engine time (engine::Time().time) has reached the
// time of suspension plus `engineSeconds`. Zero or less resumes at the next Tick; it never
// continues without suspending.
[[nodiscard]] inline detail::EngineDelayAwaiter Delay(double engineSeconds) { return {engineSeconds}; }

// Like Delay, measured on RealClock::Now().
[[nodiscard]] inline detail::RealDelayAwaiter RealDelay(double seconds) { return {seconds}; }

// Resumes at the Tick of the frame after the current one: a task that suspends during a
// frame's updates or during its Tick resumes in the following frame's Tick.
[[nodiscard]] inline detail::NextFrameAwaiter NextFrame() { return {}; }

// Tests `condition` at once and continues without suspending when it holds; otherwise
// tests it at every Tick and resumes in the first one where it holds. The scheduler keeps
// the condition until then and drops it when the task stops. A condition that throws is
// logged and stops the task.
[[nodiscard]] inline detail::ConditionAwaiter WaitUntil(std::function<bool()> condition) {
  return {std::move(condition)};
}

}  // namespace engine
