// Task composition: laziness, results and failures across awaits, stack use, WhenAll.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "task_fixture.h"

namespace engine::testing_support {
namespace {

using TaskBasics = TaskTest;

// `token` is a by-value parameter, so the coroutine frame owns a copy and use_count shows whether
// that frame still exists. `ran` counts entries into the body.
Task<void> Record(std::shared_ptr<int> token, int& ran) {
  ++ran;
  co_await NextFrame();
  ++*token;
}

TEST_F(TaskBasics, StartsOnlyWhenSpawnedAndAnUnstartedFrameDiesWithItsTask) {
  auto token = std::make_shared<int>(0);
  int ran = 0;
  {
    Task<void> unstarted = Record(token, ran);
    EXPECT_EQ(token.use_count(), 2);  // the frame holds its parameter
    StepFrames(3);
    EXPECT_EQ(ran, 0);
  }
  // Dropping the Task destroys a frame that never ran, parameters included; otherwise the count
  // would stay at 2.
  EXPECT_EQ(token.use_count(), 1);

  // `h` is still in scope when the count is back at 1 below, so a handle does not keep a finished
  // frame alive.
  TaskHandle h = Spawn(Record(token, ran));
  EXPECT_EQ(ran, 1);  // ran up to its first suspension inside Spawn
  EXPECT_FALSE(h.IsDone());
  StepFrames(2);
  EXPECT_TRUE(h.IsDone());
  EXPECT_EQ(*token, 1);
  EXPECT_EQ(token.use_count(), 1);  // a finished frame is released
  EXPECT_EQ(TaskScheduler::LiveTaskCount(), 0u);
}

// A three-level chain: Outer awaits Middle awaits Leaf. The leaf may suspend for a frame
// (so the result travels back through resumptions) and may throw.
Task<int> Leaf(bool suspend, bool fail) {
  if (suspend) co_await NextFrame();
  if (fail) throw std::runtime_error("leaf failed");
  co_return 20;
}

Task<int> Middle(bool suspend, bool fail, int& middleAfter) {
  int v = co_await Leaf(suspend, fail);
  ++middleAfter;  // skipped when the leaf throws
  co_return v + 1;
}

Task<void> Outer(bool suspend, bool fail, int& middleAfter, std::string& outcome) {
  try {
    int v = co_await Middle(suspend, fail, middleAfter);
    outcome = std::to_string(v);
  } catch (const std::exception& e) {
    outcome = std::string("caught: ") + e.what();
  }
}

TEST_F(TaskBasics, ResultsAndExceptionsTravelUpTheChain) {
  struct Case {
    bool suspend, fail;
    const char* outcome;
    int middleAfter;
  };
  // The leaf's 20 becomes 21 in Middle; a failing leaf skips Middle's increment and lands in
  // Outer's catch. Without a suspension the whole chain ends inside Spawn, with one it needs the
  // second frame, and the outcome must be the same either way.
  for (Case c : {Case{false, false, "21", 1}, Case{true, false, "21", 1},
                 Case{false, true, "caught: leaf failed", 0}, Case{true, true, "caught: leaf failed", 0}}) {
    SCOPED_TRACE(::testing::Message() << "suspend=" << c.suspend << " fail=" << c.fail);
    int middleAfter = 0;
    std::string outcome;
    TaskHandle h = Spawn(Outer(c.suspend, c.fail, middleAfter, outcome));
    EXPECT_EQ(h.IsDone(), !c.suspend);
    StepFrames(2);
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(middleAfter, c.middleAfter);
  }
  // An exception caught within the chain is not reported as a task failure.
  EXPECT_TRUE(errors.empty());
}

Task<void> FailAfterAFrame() {
  co_await NextFrame();
  throw std::runtime_error("boom");
}

Task<void> CountFrames(int& frames) {
  for (;;) {
    co_await NextFrame();
    ++frames;
  }
}

// Both tasks first resume in frame 2, where the loader throws. The counter's second increment
// comes in frame 3, after the failure, which shows that the scheduler carried on. An exception
// leaving the body makes a task done, not stopped.
TEST_F(TaskBasics, AnUncaughtExceptionIsLoggedAndEndsOnlyThatTask) {
  int frames = 0;
  TaskHandle counter = Spawn(CountFrames(frames));
  TaskHandle failing = Spawn(FailAfterAFrame(), "loader");
  StepFrames(3);
  EXPECT_TRUE(failing.IsDone());
  EXPECT_FALSE(failing.IsStopped());
  EXPECT_TRUE(Logged("task 'loader' failed: boom")) << ::testing::PrintToString(errors);
  EXPECT_FALSE(counter.IsDone());
  EXPECT_EQ(frames, 2);
}

Task<int> One() { co_return 1; }
Task<void> Nothing() { co_return; }

// Neither awaited task suspends, so the whole loop runs inside one Spawn call. If each finished
// child left a call on the stack, 200,000 awaits would overflow it.
Task<void> SumMany(int count, long& sum) {
  for (int i = 0; i < count; ++i) {
    sum += co_await One();
    co_await Nothing();
  }
}

TEST_F(TaskBasics, ManySynchronousAwaitsInALoopUseConstantStack) {
  long sum = 0;
  TaskHandle h = Spawn(SumMany(100000, sum));
  EXPECT_TRUE(h.IsDone());
  EXPECT_EQ(sum, 100000);
}

Task<std::unique_ptr<int>> MakeBox(int v) {
  co_await NextFrame();
  co_return std::make_unique<int>(v);
}

Task<void> UseBoxAndEmptyTask(int& got, std::string& emptyError) {
  std::unique_ptr<int> box = co_await MakeBox(7);
  got = *box;
  // A default-constructed Task has no coroutine to run. Awaiting it throws into the awaiting body,
  // where it can be caught, instead of suspending for ever.
  Task<int> empty;
  try {
    co_await empty;
  } catch (const std::logic_error& e) {
    emptyError = e.what();
  }
}

TEST_F(TaskBasics, MoveOnlyResultsAndAnEmptyTask) {
  int got = 0;
  std::string emptyError;
  // The returned handle is dropped, yet the task runs on: its life does not depend on a handle.
  Spawn(UseBoxAndEmptyTask(got, emptyError));
  StepFrames(2);
  EXPECT_EQ(got, 7);
  EXPECT_EQ(emptyError, "co_await on an empty Task");
  EXPECT_FALSE(Spawn(Task<void>{}));  // nothing to spawn: empty handle
}

using WhenAllTest = TaskTest;

Task<int> After(double seconds, int value, std::vector<int>& finished) {
  co_await Delay(seconds);
  finished.push_back(value);
  co_return value;
}

// Filling the vector starts nothing, since tasks are lazy; the three children begin together at
// the WhenAll.
Task<void> GatherValues(std::vector<int>& results, std::vector<int>& finished) {
  std::vector<Task<int>> parts;
  parts.push_back(After(1.0, 1, finished));
  parts.push_back(After(2.0, 2, finished));
  parts.push_back(After(0.5, 3, finished));
  results = co_await WhenAll(std::move(parts));
}

TEST_F(WhenAllTest, RunsChildrenSideBySideAndKeepsArgumentOrder) {
  std::vector<int> results, finished;
  TaskHandle h = Spawn(GatherValues(results, finished));
  StepFrames(4, 0.5);  // 2 s: the children overlap instead of taking 3.5 s in a row
  EXPECT_TRUE(h.IsDone());
  // Finishing order follows the delays (0.5, 1.0 and 2.0 s give 3, 1, 2), while the results keep
  // their places in `parts`.
  EXPECT_EQ(finished, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(results, (std::vector<int>{1, 2, 3}));
}

// The frame keeps just the pointer `what`, so the text must stay valid until the throw, as a
// string literal does.
Task<void> FailAfter(double seconds, const char* what, int& finished) {
  co_await Delay(seconds);
  ++finished;
  throw std::runtime_error(what);
}

Task<void> Quick(int& finished) {
  ++finished;
  co_return;
}

Task<void> GatherFailures(int& finished, std::string& outcome) {
  try {
    // The child labelled "second" is the first argument but fails last, at 2 s. Reporting by time
    // would give "first", so the expected outcome tells the two orders apart.
    co_await WhenAll(FailAfter(2.0, "second", finished), FailAfter(1.0, "first", finished), Quick(finished));
    outcome = "no error";
  } catch (const std::exception& e) {
    outcome = e.what();
  }
}

TEST_F(WhenAllTest, WaitsForEveryChildThenRethrowsTheFirstFailureInArgumentOrder) {
  int finished = 0;
  std::string outcome;
  Spawn(GatherFailures(finished, outcome));
  EXPECT_EQ(finished, 1);  // Quick finished at once
  StepFrame(1.0);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(outcome, "");  // still waiting for the slower child
  StepFrame(1.0);
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(outcome, "second");
}

Task<void> GuardedAfter(double seconds, int& live, int& finished) {
  Guard g(live);
  co_await Delay(seconds);
  ++finished;
}

Task<void> GatherGuarded(int& live, int& finished, bool& after) {
  Guard g(live);
  co_await WhenAll(GuardedAfter(1.0, live, finished), GuardedAfter(2.0, live, finished));
  after = true;
}

TEST_F(WhenAllTest, StoppingTheAwaiterStopsEveryChild) {
  int live = 0, finished = 0;
  bool after = false;
  TaskHandle h = Spawn(GatherGuarded(live, finished, after));
  StepFrame(1.0);
  EXPECT_EQ(finished, 1);
  // Three Guards were live after Spawn; the 1 s child's went as soon as it finished, although
  // WhenAll is still waiting.
  EXPECT_EQ(live, 2);  // the parent and the slower child
  h.Stop();
  EXPECT_EQ(live, 0);
  // Goes past the 2 s child's due time, so a child that survived the stop would raise `finished`.
  StepFrames(3, 1.0);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(after);
}

}  // namespace
}  // namespace engine::testing_support
