// Completions: handing results from callback-style code (and other threads) to tasks.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "task_fixture.h"

namespace engine::testing_support {
namespace {

using Completions = TaskTest;

// Turns each way a completion can end into text, so that a test compares one string. The
// BrokenPromise handler comes before the general one to give an abandoned promise its own prefix.
// The string is held by reference and must outlive the task.
Task<void> AwaitText(Completion<std::string> c, std::string& outcome) {
  try {
    outcome = "value: " + co_await c;
  } catch (const BrokenPromise& e) {
    outcome = std::string("broken: ") + e.what();
  } catch (const std::exception& e) {
    outcome = std::string("error: ") + e.what();
  }
}

TEST_F(Completions, TheOutcomeReachesTheAwaitingTask) {
  enum class Settle { Resolve, Reject, Abandon };
  struct Case {
    Settle how;
    bool beforeAwait;
    const char* outcome;
  };
  for (Case c : {Case{Settle::Resolve, false, "value: hi"}, Case{Settle::Resolve, true, "value: hi"},
                 Case{Settle::Reject, false, "error: HTTP/1.1 500"}, Case{Settle::Reject, true, "error: HTTP/1.1 500"},
                 Case{Settle::Abandon, false, "broken: the operation was abandoned before it completed"},
                 Case{Settle::Abandon, true, "broken: the operation was abandoned before it completed"}}) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.how) << " before=" << c.beforeAwait);
    std::string outcome;
    // The optional lets the Abandon case destroy the promise on demand. The completion is taken
    // out first, because afterwards there is no promise to ask.
    auto promise = std::make_optional<Promise<std::string>>();
    Completion<std::string> completion = promise->GetCompletion();
    auto settle = [&] {
      switch (c.how) {
        case Settle::Resolve: promise->Resolve("hi"); break;
        case Settle::Reject: promise->Reject(std::runtime_error("HTTP/1.1 500")); break;
        case Settle::Abandon: promise.reset(); break;
      }
    };
    if (c.beforeAwait) settle();
    // Spawn runs the task straight away up to its first suspension. With a settled completion
    // there is none, so the outcome is there when Spawn returns.
    TaskHandle h = Spawn(AwaitText(std::move(completion), outcome));
    if (c.beforeAwait) {
      EXPECT_EQ(outcome, c.outcome);  // settled already: no suspension
      continue;
    }
    settle();
    EXPECT_EQ(outcome, "");  // never resumed inside the settling call...
    StepFrame();
    EXPECT_EQ(outcome, c.outcome);  // ...but at the next Tick
    EXPECT_TRUE(h.IsDone());
  }
}

TEST_F(Completions, OnlyTheFirstSettlementCounts) {
  for (bool resolveFirst : {true, false}) {
    Promise<std::string> promise;
    std::string outcome;
    Spawn(AwaitText(promise.GetCompletion(), outcome));
    // Copies share one state: settling through the copy makes the later calls on the original have
    // no effect, whether they resolve or reject.
    Promise<std::string> copy = promise;
    if (resolveFirst) {
      copy.Resolve("first");
      promise.Reject(std::runtime_error("second"));
    } else {
      copy.Reject(std::runtime_error("first"));
      promise.Resolve("second");
    }
    promise.Resolve("third");
    StepFrame();
    EXPECT_EQ(outcome, resolveFirst ? "value: first" : "error: first");
  }
}

Task<void> AwaitBox(Completion<std::unique_ptr<int>> c, int& got) {
  // A unique_ptr can't be copied, so the value has to be moved out of the completion to the
  // awaiting task.
  std::unique_ptr<int> box = co_await c;
  got = *box;
}

Task<void> AwaitDone(Completion<void> c, std::string& outcome) {
  try {
    co_await c;
    outcome = "done";
  } catch (const BrokenPromise&) {
    outcome = "broken";
  }
}

TEST_F(Completions, SettledFromAWorkerThreadArrivesThroughTheMainThreadQueue) {
  int got = 0;
  std::string resolved, dropped;
  Promise<std::unique_ptr<int>> box;
  Spawn(AwaitBox(box.GetCompletion(), got));
  Promise<void> done, forgotten;
  Spawn(AwaitDone(done.GetCompletion(), resolved));
  Spawn(AwaitDone(forgotten.GetCompletion(), dropped));

  // The promises are moved, not copied, into the thread. If the test kept a copy of forgotten, its
  // end in the worker wouldn't break the promise.
  std::thread worker([box = std::move(box), done = std::move(done), forgotten = std::move(forgotten)]() mutable {
    box.Resolve(std::make_unique<int>(42));
    done.Resolve();
    Promise<void> last = std::move(forgotten);  // the last copy dies here, unsettled
  });
  // Joining first makes sure that the three settlements have been made, so the checks below don't
  // depend on timing.
  worker.join();
  // A tick without draining the queue must not resume the tasks, which shows that the worker
  // didn't touch them directly.
  TaskScheduler::Tick();  // the worker's settlements wait in the main-thread queue
  EXPECT_EQ(got, 0);
  EXPECT_EQ(resolved, "");
  StepFrame();  // drains the queue, then ticks
  EXPECT_EQ(got, 42);
  EXPECT_EQ(resolved, "done");
  EXPECT_EQ(dropped, "broken");
}

Task<void> AwaitTwice(Completion<int> c, std::string& outcome) {
  int first = co_await c;
  try {
    // The second await throws in the task itself, so the value from the first one is still at hand
    // for the message.
    co_await c;
  } catch (const std::logic_error& e) {
    outcome = std::to_string(first) + ", then " + e.what();
  }
}

TEST_F(Completions, ACompletionIsAwaitedOnce) {
  Promise<int> p;
  std::string outcome;
  // Resolved before Spawn, so both awaits run inside it and no frame has to be stepped.
  p.Resolve(3);
  Spawn(AwaitTwice(p.GetCompletion(), outcome));
  EXPECT_EQ(outcome, "3, then a Completion can be awaited only once");
}

}  // namespace
}  // namespace engine::testing_support
