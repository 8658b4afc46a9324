// The awaitables and the scheduler: what resumes when, stopping, owners, reset.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "task_fixture.h"

namespace engine::testing_support {
namespace {

using Waits = TaskTest;

Task<void> DelayThenMark(double seconds, int64_t& resumedFrame) {
  co_await Delay(seconds);
  resumedFrame = Time().frameCount;
}

TEST_F(Waits, DelayCountsEngineTime) {
  struct Case {
    double delay, frameSeconds;
    int64_t frame;  // the frame whose Tick resumes it
  };
  // A wait ends at the first Tick where enough engine time has passed: 1.0 s in 0.25 s frames ends
  // in frame 4, while one 2.0 s frame overshoots it in frame 1. Zero and negative delays still
  // take one Tick. Three frames of 0.1 s must satisfy 0.3 s despite binary rounding. Frames of
  // zero length never get to 0.7 s, so the loop runs out and -1 stays.
  for (Case c : {Case{1.0, 0.25, 4}, Case{0.3, 0.1, 3}, Case{1.0, 2.0, 1}, Case{0.0, 0.5, 1},
                 Case{-2.0, 0.5, 1}, Case{0.7, 0.0, -1}}) {
    SCOPED_TRACE(::testing::Message() << "delay " << c.delay << " in frames of " << c.frameSeconds);
    // The expected frame is an absolute number, so each row needs an empty scheduler and a fresh
    // frame count.
    TaskScheduler::Reset();
    Time() = FrameTime{};
    int64_t resumedFrame = -1;
    Spawn(DelayThenMark(c.delay, resumedFrame));
    EXPECT_EQ(resumedFrame, -1);  // never continues without suspending
    RealClock::Advance(1000);     // real time does not count
    for (int i = 0; i < 20 && resumedFrame < 0; ++i) StepFrame(c.frameSeconds);
    EXPECT_EQ(resumedFrame, c.frame);
  }
}

Task<void> RealDelayThenMark(double seconds, bool& resumed) {
  co_await RealDelay(seconds);
  resumed = true;
}

TEST_F(Waits, RealDelayCountsRealTimeOnly) {
  bool resumed = false;
  Spawn(RealDelayThenMark(2.0, resumed));
  StepFrames(10, 1.0);  // ten engine seconds
  EXPECT_FALSE(resumed);
  // 1.9 s falls just short of the 2 s wait and the later 0.1 s completes it. StepFrame(0) ticks
  // without adding engine time, so only the real clock can have ended the wait.
  RealClock::Advance(1.9);
  StepFrame(0);
  EXPECT_FALSE(resumed);
  RealClock::Advance(0.1);
  StepFrame(0);
  EXPECT_TRUE(resumed);
}

// Records the frame before each wait, so the first entry comes from inside Spawn and later ones
// from resumptions. `wait` is taken by value and so lives in the coroutine frame as long as the
// loop does.
Task<void> LoopOn(std::function<Task<void>()> wait, std::vector<int64_t>& frames) {
  for (;;) {
    frames.push_back(Time().frameCount);
    co_await wait();
  }
}

Task<void> WaitZero() { co_await Delay(0); }
Task<void> WaitFrame() { co_await NextFrame(); }

TEST_F(Waits, ZeroDelayResumesAtTheNextTickAndNextFrameInTheNextFrame) {
  // Both start between Ticks, as if spawned during frame 1's updates. A zero delay resumes in
  // that frame's Tick; the next-frame wait in frame 2's. Either then resumes once per Tick,
  // never twice in one, so such a loop cannot hang a frame.
  std::vector<int64_t> zero, next;
  Spawn(LoopOn(WaitZero, zero));
  Spawn(LoopOn(WaitFrame, next));
  StepFrames(4);
  EXPECT_EQ(zero, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  // Frame 1 is missing because the first wait began before that frame's Tick. Later waits begin
  // inside a Tick, so the next Tick already belongs to the next frame.
  EXPECT_EQ(next, (std::vector<int64_t>{0, 2, 3, 4}));
}

Task<void> WaitForFlag(std::function<bool()> condition, bool& resumed) {
  co_await WaitUntil(std::move(condition));
  resumed = true;
}

TEST_F(Waits, WaitUntilContinuesAtOnceWhenTrueAndIsTestedEveryTick) {
  int tests = 0;
  bool flag = true;
  auto condition = [&] {
    ++tests;
    return flag;
  };
  bool resumed = false;
  Spawn(WaitForFlag(condition, resumed));
  EXPECT_TRUE(resumed);  // held already: no suspension
  EXPECT_EQ(tests, 1);

  flag = false;
  resumed = false;
  tests = 0;
  Spawn(WaitForFlag(condition, resumed));
  StepFrames(3);
  EXPECT_FALSE(resumed);
  EXPECT_EQ(tests, 4);  // once at the await, then once a Tick
  flag = true;
  StepFrame();
  EXPECT_TRUE(resumed);
  StepFrames(2);
  EXPECT_EQ(tests, 5);  // dropped once it held
}

Task<void> GuardedWaitForFlag(std::function<bool()> condition, int& live, bool& resumed) {
  Guard g(live);
  co_await WaitUntil(std::move(condition));
  resumed = true;
}

// A throwing condition counts as a stop, and the destroyed frame's Guard brings `live` back to 0.
// In the second row the await makes test 1 and the first two Ticks make tests 2 and 3, so the
// throw happens in the second Tick.
TEST_F(Waits, AThrowingConditionStopsTheTaskAndIsLogged) {
  for (int throwOnTest : {1, 3}) {  // at the await itself, or at a later Tick
    SCOPED_TRACE(throwOnTest);
    // Logged searches the whole list, so a message left by the first row would let the second pass
    // without its own.
    errors.clear();
    int tests = 0, live = 0;
    bool resumed = false;
    auto condition = [&]() -> bool {
      if (++tests == throwOnTest) throw std::runtime_error("no such node");
      return false;
    };
    TaskHandle h = Spawn(GuardedWaitForFlag(condition, live, resumed), "typing");
    StepFrames(4);
    EXPECT_TRUE(h.IsStopped());
    EXPECT_FALSE(resumed);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(tests, throwOnTest);  // never tested again
    EXPECT_TRUE(Logged("task 'typing' stopped: its wait condition threw: no such node"))
        << ::testing::PrintToString(errors);
  }
}

using Stopping = TaskTest;

enum class WaitKind { Delay, RealDelay, NextFrame, Condition, Completion };

struct World {
  bool flag = false;
  Promise<int> promise;
};

Task<int> WaitOn(WaitKind kind, World& w, int& live) {
  Guard g(live);
  switch (kind) {
    case WaitKind::Delay: co_await Delay(1); break;
    case WaitKind::RealDelay: co_await RealDelay(1); break;
    case WaitKind::NextFrame: co_await NextFrame(); break;
    case WaitKind::Condition: {
      auto holds = [&w] { return w.flag; };
      co_await WaitUntil(holds);
      break;
    }
    case WaitKind::Completion: co_return co_await w.promise.GetCompletion();
  }
  co_return 0;
}

// Has its own Guard besides the one in WaitOn, so `live` is 2 while both frames exist and a stop
// that freed just one would leave 1. `after` is set only if the child finishes and resumes this
// frame.
Task<void> Parent(WaitKind kind, World& w, int& live, bool& after) {
  Guard g(live);
  co_await WaitOn(kind, w, live);
  after = true;
}

TEST_F(Stopping, AStoppedTaskNeverResumesAndItsFramesAreDestroyed) {
  for (WaitKind kind : {WaitKind::Delay, WaitKind::RealDelay, WaitKind::NextFrame, WaitKind::Condition,
                        WaitKind::Completion}) {
    SCOPED_TRACE(static_cast<int>(kind));
    World w;
    int live = 0;
    bool after = false;
    TaskHandle h = Spawn(Parent(kind, w, live, after));
    EXPECT_EQ(live, 2);
    h.Stop();
    EXPECT_EQ(live, 0);  // both frames destroyed at once: nothing was running
    EXPECT_TRUE(h.IsStopped());
    EXPECT_FALSE(h.IsDone());
    EXPECT_EQ(TaskScheduler::LiveTaskCount(), 0u);

    // Everything it waited for now happens; nothing may resume.
    w.flag = true;
    // The promise must not resume a waiter whose frame is gone. The clock steps that follow
    // likewise go well past the 1 s waits, so a leftover timer entry would show.
    w.promise.Resolve(5);
    RealClock::Advance(5);
    StepFrames(3, 1.0);
    EXPECT_FALSE(after);
    h.Stop();  // again: no-op
    EXPECT_TRUE(h.IsStopped());
  }
}

Task<void> Finishes() { co_return; }

TEST_F(Stopping, StopOnAFinishedTaskIsANoOp) {
  TaskHandle h = Spawn(Finishes());
  ASSERT_TRUE(h.IsDone());
  h.Stop();
  EXPECT_TRUE(h.IsDone());
  EXPECT_FALSE(h.IsStopped());
  TaskHandle().Stop();  // an empty handle too
}

// The task needs its own handle, which the test can store only once Spawn returns. The first
// NextFrame suspends before `self` is used, so the handle is in place by then.
Task<void> StopsItself(std::shared_ptr<TaskHandle> self, int& live, int& steps) {
  Guard g(live);
  co_await NextFrame();
  self->Stop();
  ++steps;  // the current run goes on until the next suspension...
  co_await NextFrame();
  ++steps;  // ...and never resumes after it
}

TEST_F(Stopping, ATaskThatStopsItselfEndsAtItsNextSuspension) {
  auto self = std::make_shared<TaskHandle>();
  int live = 0, steps = 0;
  *self = Spawn(StopsItself(self, live, steps));
  // The first NextFrame ends in frame 2. The task then stops itself and reaches its second
  // co_await in the same Tick, where its frame is destroyed.
  StepFrames(2);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(live, 0);
  EXPECT_TRUE(self->IsStopped());
  StepFrames(3);
  EXPECT_EQ(steps, 1);
}

Task<void> StopOtherWhenDue(TaskHandle& other) {
  co_await Delay(1);
  other.Stop();
}

Task<void> GuardedDelay(int& live, bool& resumed) {
  Guard g(live);
  co_await Delay(1);
  resumed = true;
}

TEST_F(Stopping, ATaskStoppedByAnotherInTheSameTickDoesNotResume) {
  TaskHandle victim;
  int live = 0;
  bool resumed = false;
  Spawn(StopOtherWhenDue(victim));  // due first
  victim = Spawn(GuardedDelay(live, resumed));
  // One 1 s frame makes both delays due in the same Tick. The stopper goes first, so the victim is
  // stopped when it is already due but not yet resumed.
  StepFrame(1.0);
  EXPECT_FALSE(resumed);
  EXPECT_EQ(live, 0);
}

Task<void> GuardedLoop(int& live, int& frames) {
  Guard g(live);
  for (;;) {
    co_await NextFrame();
    ++frames;
  }
}

Task<void> GuardedLongDelay(int& live) {
  Guard g(live);
  co_await Delay(1000);
}

TEST_F(Stopping, ABoundTaskStopsWhenItsOwnerIsGone) {
  auto owner = std::make_shared<int>(0);
  int live = 0, frames = 0;
  TaskHandle looping = SpawnBound(owner, GuardedLoop(live, frames));
  TaskHandle waiting = SpawnBound(owner, GuardedLongDelay(live));
  StepFrames(3);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(live, 2);

  owner.reset();
  EXPECT_TRUE(looping.IsStopped());  // already reported, though the frames go at the next Tick
  // The 1000 s wait is nowhere near due, so this Tick has to notice a lost owner even for a task
  // it would not resume.
  StepFrame();
  EXPECT_EQ(frames, 2);  // not resumed once the owner went
  EXPECT_EQ(live, 0);    // the long wait did not keep its frame alive
  EXPECT_TRUE(waiting.IsStopped());

  bool ran = false;
  // A lambda coroutine reaches its captures through the closure object, not through its own frame,
  // so the closure must stay alive as long as the task can run. A named variable does that; a
  // temporary would not.
  auto noOwner = [&ran]() -> Task<void> {
    ran = true;
    co_return;
  };
  TaskHandle never = SpawnBound(std::weak_ptr<int>(), noOwner());
  EXPECT_FALSE(ran);
  EXPECT_TRUE(never.IsStopped());
}

TEST_F(Stopping, ResetDestroysEverythingPending) {
  World w;
  int live = 0;
  bool after = false;
  std::vector<TaskHandle> handles;
  for (WaitKind kind : {WaitKind::Delay, WaitKind::RealDelay, WaitKind::NextFrame, WaitKind::Condition})
    handles.push_back(Spawn(Parent(kind, w, live, after)));
  handles.push_back(Spawn(Parent(WaitKind::Completion, w, live, after)));
  // Five tasks with two Guards each make 10, while LiveTaskCount takes a spawned task and the
  // child it awaits as one, so 5.
  EXPECT_EQ(live, 10);
  EXPECT_EQ(TaskScheduler::LiveTaskCount(), 5u);

  TaskScheduler::Reset();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(TaskScheduler::LiveTaskCount(), 0u);
  for (const auto& h : handles) EXPECT_TRUE(h.IsStopped());
  w.flag = true;
  w.promise.Resolve(1);
  RealClock::Advance(5);
  StepFrames(3, 1.0);
  EXPECT_FALSE(after);
}

// The first two calls are made while Spawn runs the body, the third while a Tick is resuming it,
// so both ways of being inside a task are covered. Each refused call logs one error, 3 in total,
// and the task goes on to finish.
Task<void> TicksAndResetsFromInside(int& after) {
  TaskScheduler::Tick();
  TaskScheduler::Reset();
  co_await NextFrame();
  TaskScheduler::Tick();
  ++after;
}

TEST_F(Stopping, TickAndResetFromInsideATaskAreRefused) {
  int after = 0;
  TaskHandle h = Spawn(TicksAndResetsFromInside(after));
  StepFrames(2);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(h.IsDone());
  EXPECT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
  EXPECT_TRUE(Logged("Tick called from inside a task")) << ::testing::PrintToString(errors);
  EXPECT_TRUE(Logged("Reset called from inside a task")) << ::testing::PrintToString(errors);
}

}  // namespace
}  // namespace engine::testing_support
