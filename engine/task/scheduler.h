#pragma once
// The main-thread task scheduler: starts spawned tasks, resumes them when what they wait
// for has happened, and stops them. Everything here is main-thread only.
//
// A frame calls TaskScheduler::Tick() once, after the frame's updates. A suspended task
// never resumes in the same Tick it suspended in, so `while (true) co_await Delay(0);`
// advances once a frame instead of hanging the frame.
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/task/task.h"

namespace engine {

class TaskHandle;

namespace detail {
TaskHandle StartRoot(std::coroutine_handle<> frame, PromiseBase& promise, std::string name,
                     const std::weak_ptr<void>* owner);
}  // namespace detail

// Refers to one spawned task. Copyable; an empty handle refers to nothing and answers
// false to every question. Holding a handle keeps a little bookkeeping alive, never the
// task's frame.
class TaskHandle {
 public:
  TaskHandle() = default;

  // Stops the task: it never resumes again. When it is not running right now its frame
  // (and the frames of the tasks it awaits) is destroyed at once, running their
  // destructors; a task that stops itself is destroyed as soon as it next suspends.
  // Whatever it was waiting for is abandoned: a completion that arrives later is ignored.
  // A no-op on a finished or already stopped task.
  void Stop() const;
  // The body ran to its end, normally or by an uncaught exception (which was logged).
  bool IsDone() const;
  // It was stopped (by Stop, a failing wait condition, its owner going away, or Reset)
  // before it could finish.
  bool IsStopped() const;
  explicit operator bool() const { return static_cast<bool>(state_); }

 private:
  friend TaskHandle detail::StartRoot(std::coroutine_handle<>, detail::PromiseBase&, std::string,
                                      const std::weak_ptr<void>*);
  explicit TaskHandle(std::shared_ptr<detail::TaskState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::TaskState> state_;
};

class TaskScheduler {
 public:
  // Resumes, in this order: tasks whose completion arrived, whose engine-time delay has
  // elapsed (earliest first), whose real-time delay has elapsed, that wait for the next
  // frame, and whose wait condition now holds. Tasks bound to an owner that is gone are
  // stopped first. Not reentrant: a call from inside a task is logged and ignored.
  static void Tick();
  // Stops and destroys every task and forgets every pending wait (tests start from nothing
  // this way). Must not be called from inside a task or a Tick.
  static void Reset();
  // Spawned tasks whose frames still exist.
  static std::size_t LiveTaskCount();
};

namespace detail {

// Hooks for the awaitables (engine/task/awaitables.h, completion.h): each registers the
// suspended coroutine `leaf` of `task` to be resumed by a later Tick.
void WaitEngineTime(TaskState* task, std::coroutine_handle<> leaf, double seconds);
void WaitRealTime(TaskState* task, std::coroutine_handle<> leaf, double seconds);
void WaitNextFrame(TaskState* task, std::coroutine_handle<> leaf);
// Tests `condition` now; returns false (do not suspend) when it holds, otherwise waits.
// A condition that throws is logged and stops the task.
bool WaitCondition(TaskState* task, std::coroutine_handle<> leaf, std::function<bool()> condition);
// Resumes `leaf` at the next Tick unless its task has been stopped or destroyed meanwhile.
void ResumeAtNextTick(const std::weak_ptr<TaskState>& task, std::coroutine_handle<> leaf);
std::weak_ptr<TaskState> WeakOf(TaskState* task);

}  // namespace detail

// Starts `task` now, running it up to its first suspension, and lets the scheduler own it.
// A result is discarded; an uncaught exception is logged (with `name`, if given) and ends
// the task without affecting anything else. An empty task gives an empty handle.
template <class T>
TaskHandle Spawn(Task<T> task, std::string name = {}) {
  auto h = detail::TaskAccess::Release(task);
  if (!h) return {};
  return detail::StartRoot(h, h.promise(), std::move(name), nullptr);
}

// Like Spawn, but the task is stopped once `owner` has expired: checked before every
// resumption and at every Tick (so its frame does not outlive the owner by more than a
// frame even while it waits). An owner that has already expired means it never starts.
template <class T>
TaskHandle SpawnBound(std::weak_ptr<void> owner, Task<T> task, std::string name = {}) {
  auto h = detail::TaskAccess::Release(task);
  if (!h) return {};
  return detail::StartRoot(h, h.promise(), std::move(name), &owner);
}

}  // namespace engine
