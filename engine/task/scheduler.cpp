#include "engine/task/scheduler.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/task/task_state.h"

namespace engine {
namespace detail {
namespace {

// Engine time accumulates frame deltas, so a delay of 0.3 s stepped as 3 × 0.1 s may land a
// hair short of its due time; this keeps it from slipping a whole frame.
constexpr double kDueSlack = 1e-9;

struct Waiter {
  std::shared_ptr<TaskState> task;
  std::coroutine_handle<> leaf;
  uint64_t phase = 0;  // scheduler phase when it started waiting
};

struct ConditionWaiter {
  Waiter waiter;
  std::function<bool()> condition;
};

// `phase` is odd during a Tick and even between Ticks; it grows by one at each Tick's start
// and end. A waiter is due only in a Tick that began after it started waiting; a next-frame
// waiter only in the Tick of a later frame than the one it started waiting in.
struct Scheduler {
  std::vector<std::shared_ptr<TaskState>> live;
  std::vector<Waiter> ready;
  std::multimap<double, Waiter> engineTimers;  // equal keys keep insertion order
  std::multimap<double, Waiter> realTimers;
  std::vector<Waiter> nextFrame;
  std::vector<ConditionWaiter> conditions;
  uint64_t phase = 0;
  int runningDepth = 0;  // coroutines of any task executing right now
  bool inTick = false;
  bool resetting = false;
};

Scheduler& S() {
  static Scheduler s;
  return s;
}

bool Gone(const TaskState& t) { return t.stopped || t.destroyed; }

void Purge(const TaskState* t) {
  auto& s = S();
  auto same = [t](const Waiter& w) { return w.task.get() == t; };
  std::erase_if(s.ready, same);
  std::erase_if(s.nextFrame, same);
  std::erase_if(s.engineTimers, [&](const auto& kv) { return same(kv.second); });
  std::erase_if(s.realTimers, [&](const auto& kv) { return same(kv.second); });
  std::erase_if(s.conditions, [&](const ConditionWaiter& c) { return same(c.waiter); });
}

// Destroys the frame of a task that is not running. Destructors that run here may spawn or
// stop other tasks; this task is already marked destroyed, so they cannot reach it.
void DestroyFrame(TaskState& t) {
  if (t.destroyed) return;
  t.destroyed = true;
  Purge(&t);
  std::coroutine_handle<> frame = std::exchange(t.frame, {});
  if (frame) frame.destroy();
}

void StopNow(TaskState& t) {
  if (t.Finished()) return;
  t.stopped = true;
  if (t.running == 0) DestroyFrame(t);
}

void LogFailure(const TaskState& t, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Error("{} failed: {}", t.Label(), e.what());
  } catch (...) {
    Log::Error("{} failed with an unknown exception", t.Label());
  }
}

// Called whenever one of the task's coroutines has stopped executing.
void AfterRun(TaskState& t) {
  if (t.running > 0 || t.destroyed) return;
  if (t.stopped) {
    DestroyFrame(t);
  } else if (t.frame.done()) {
    t.done = true;
    if (t.promise->error) LogFailure(t, t.promise->error);
    DestroyFrame(t);
  }
}

void RunLeaf(TaskState& t, std::coroutine_handle<> leaf) {
  ++t.running;
  ++S().runningDepth;
  leaf.resume();  // a coroutine body never throws out of resume(): it lands in the promise
  --S().runningDepth;
  --t.running;
  AfterRun(t);
}

void Resume(const Waiter& w) {
  TaskState& t = *w.task;
  if (Gone(t)) return;
  if (t.OwnerGone()) {
    StopNow(t);
    return;
  }
  RunLeaf(t, w.leaf);
}

void Add(Waiter&& w, std::vector<Waiter>& to) {
  w.phase = S().phase;
  to.push_back(std::move(w));
}

Waiter MakeWaiter(TaskState* task, std::coroutine_handle<> leaf) {
  return Waiter{task->shared_from_this(), leaf, S().phase};
}

void RunDueTimers(std::multimap<double, Waiter>& timers, double now, uint64_t tickPhase) {
  std::vector<Waiter> due;
  for (auto it = timers.begin(); it != timers.end() && it->first <= now + kDueSlack;) {
    if (it->second.phase < tickPhase) {
      due.push_back(std::move(it->second));
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
  for (const Waiter& w : due) Resume(w);
}

void RunConditions(uint64_t tickPhase) {
  auto& s = S();
  std::vector<ConditionWaiter> batch;
  batch.swap(s.conditions);
  std::vector<ConditionWaiter> keep;
  for (ConditionWaiter& c : batch) {
    TaskState& t = *c.waiter.task;
    if (Gone(t)) continue;
    if (c.waiter.phase >= tickPhase) {
      keep.push_back(std::move(c));
      continue;
    }
    if (t.OwnerGone()) {
      StopNow(t);
      continue;
    }
    bool holds = false;
    try {
      holds = c.condition();
    } catch (const std::exception& e) {
      Log::Error("{} stopped: its wait condition threw: {}", t.Label(), e.what());
      StopNow(t);
      continue;
    } catch (...) {
      Log::Error("{} stopped: its wait condition threw an unknown exception", t.Label());
      StopNow(t);
      continue;
    }
    if (Gone(t)) continue;  // the condition itself stopped its task
    if (holds) {
      Resume(c.waiter);
    } else {
      keep.push_back(std::move(c));
    }
  }
  // Keep the older waiters first; drop any whose task was stopped while we went along.
  std::erase_if(keep, [](const ConditionWaiter& c) { return Gone(*c.waiter.task); });
  keep.insert(keep.end(), std::make_move_iterator(s.conditions.begin()),
              std::make_move_iterator(s.conditions.end()));
  s.conditions = std::move(keep);
}

}  // namespace

TaskHandle StartRoot(std::coroutine_handle<> frame, PromiseBase& promise, std::string name,
                     const std::weak_ptr<void>* owner) {
  auto t = std::make_shared<TaskState>();
  t->frame = frame;
  t->promise = &promise;
  t->name = std::move(name);
  if (owner) {
    t->owner = *owner;
    t->bound = true;
  }
  promise.task = t.get();
  S().live.push_back(t);
  if (t->OwnerGone()) {
    StopNow(*t);
  } else {
    RunLeaf(*t, frame);
  }
  return TaskHandle(t);
}

void WaitEngineTime(TaskState* task, std::coroutine_handle<> leaf, double seconds) {
  S().engineTimers.emplace(Time().time + seconds, MakeWaiter(task, leaf));
}

void WaitRealTime(TaskState* task, std::coroutine_handle<> leaf, double seconds) {
  S().realTimers.emplace(RealClock::Now() + seconds, MakeWaiter(task, leaf));
}

void WaitNextFrame(TaskState* task, std::coroutine_handle<> leaf) {
  Add(MakeWaiter(task, leaf), S().nextFrame);
}

bool WaitCondition(TaskState* task, std::coroutine_handle<> leaf, std::function<bool()> condition) {
  try {
    if (condition()) return false;
  } catch (const std::exception& e) {
    Log::Error("{} stopped: its wait condition threw: {}", task->Label(), e.what());
    StopNow(*task);  // it is running, so its frame goes once this suspension is complete
    return true;
  } catch (...) {
    Log::Error("{} stopped: its wait condition threw an unknown exception", task->Label());
    StopNow(*task);
    return true;
  }
  S().conditions.push_back(ConditionWaiter{MakeWaiter(task, leaf), std::move(condition)});
  return true;
}

void ResumeAtNextTick(const std::weak_ptr<TaskState>& task, std::coroutine_handle<> leaf) {
  auto t = task.lock();
  if (!t || Gone(*t)) return;
  Add(Waiter{std::move(t), leaf, 0}, S().ready);
}

std::weak_ptr<TaskState> WeakOf(TaskState* task) { return task->weak_from_this(); }

}  // namespace detail

using detail::S;

void TaskHandle::Stop() const {
  if (state_) detail::StopNow(*state_);
}
bool TaskHandle::IsDone() const { return state_ && state_->done; }
bool TaskHandle::IsStopped() const {
  return state_ && (state_->stopped || (!state_->done && state_->OwnerGone()));
}

void TaskScheduler::Tick() {
  auto& s = S();
  if (s.inTick || s.resetting || s.runningDepth > 0) {
    Log::Error("TaskScheduler::Tick called from inside a task or a Tick; ignored");
    return;
  }
  s.inTick = true;
  const uint64_t tickPhase = ++s.phase;

  // Bound tasks whose owner is gone go first, so nothing below resumes them.
  for (std::size_t i = 0; i < s.live.size(); ++i) {
    std::shared_ptr<detail::TaskState> t = s.live[i];
    if (!t->Finished() && t->OwnerGone()) detail::StopNow(*t);
  }

  std::vector<detail::Waiter> batch;
  batch.swap(s.ready);
  for (const auto& w : batch) detail::Resume(w);

  detail::RunDueTimers(s.engineTimers, Time().time, tickPhase);
  detail::RunDueTimers(s.realTimers, RealClock::Now(), tickPhase);

  batch.clear();
  std::vector<detail::Waiter> later;
  for (auto& w : s.nextFrame) (w.phase + 1 < tickPhase ? batch : later).push_back(std::move(w));
  s.nextFrame = std::move(later);
  for (const auto& w : batch) detail::Resume(w);

  detail::RunConditions(tickPhase);

  std::erase_if(s.live, [](const auto& t) { return t->destroyed; });
  ++s.phase;
  s.inTick = false;
}

void TaskScheduler::Reset() {
  auto& s = S();
  if (s.inTick || s.resetting || s.runningDepth > 0) {
    Log::Error("TaskScheduler::Reset called from inside a task or a Tick; ignored");
    return;
  }
  s.resetting = true;
  // Destructors of the frames may spawn more tasks; go round until nothing is left.
  for (int round = 0; round < 16 && !s.live.empty(); ++round) {
    auto live = std::move(s.live);
    s.live.clear();
    for (auto& t : live) {
      if (t->destroyed) continue;
      if (!t->done) t->stopped = true;
      detail::DestroyFrame(*t);
    }
  }
  if (!s.live.empty()) Log::Error("TaskScheduler::Reset: tasks kept spawning tasks while being destroyed");
  s.ready.clear();
  s.engineTimers.clear();
  s.realTimers.clear();
  s.nextFrame.clear();
  s.conditions.clear();
  s.resetting = false;
}

std::size_t TaskScheduler::LiveTaskCount() {
  return static_cast<std::size_t>(
      std::count_if(S().live.begin(), S().live.end(), [](const auto& t) { return !t->destroyed; }));
}

}  // namespace engine
