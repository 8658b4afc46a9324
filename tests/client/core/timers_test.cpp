#include <gtest/gtest.h>

#include "client/core/new_timer_manager.h"
#include "client/core/timer_manager.h"

using namespace solvane;
using namespace std::chrono_literals;

namespace {
class Timers : public ::testing::Test {
 protected:
  void SetUp() override { engine::WallClock::SetFixed(engine::WallClock::FromUtc({2026, 12, 23, 12, 0, 0})); }
  void TearDown() override {
    SingletonRegistry::ResetAll();
    engine::WallClock::Reset();
  }
};
}  // namespace

TEST_F(Timers, FixedStepTimerReportsEveryIntervalThenEnds) {
  auto& tm = TimerManager::Instance();
  std::vector<float> updates;
  std::vector<float> ends;
  ASSERT_TRUE(tm.ResisterTimerEvent("x", 3, [&](float r) { updates.push_back(r); }, [&](float r) { ends.push_back(r); }, 1, true, 1));
  EXPECT_TRUE(updates.empty());
  tm.Tick();
  ASSERT_EQ(updates.size(), 1u) << "first update one step after registration";
  // One step is gone: 3 - 0.02 = 2.98 remain.
  EXPECT_NEAR(updates[0], 2.98f, 1e-4);
  // 50 ticks make 1 s, so exactly one more interval passes, reported at 2.98 - 1 = 1.98. The
  // tolerance is wider because rounding adds up over the steps.
  for (int i = 0; i < 50; ++i) tm.Tick();
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_NEAR(updates[1], 1.98f, 1e-3);
  // The bound of 200 turns a timer that never ends into a failed assertion instead of an endless
  // loop.
  for (int i = 0; i < 200 && ends.empty(); ++i) tm.Tick();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_LE(ends[0], 0.f);
  EXPECT_FALSE(tm.DuplicateTimer("x"));
  EXPECT_FALSE(tm.Timing());
  EXPECT_EQ(tm.ClockTime(), 0.f) << "the clock resets when the last timer goes";
}

TEST_F(Timers, OverdueRules) {
  auto& tm = TimerManager::Instance();
  int ends = 0;
  float got = -1;
  // A duration of 0 is overdue at once. With false as the last argument it is refused silently;
  // with true the end callback runs inside the call, with 0 left, and nothing stays registered.
  EXPECT_FALSE(tm.ResisterTimerEvent("a", 0, nullptr, [&](float r) { ++ends; got = r; }, 1, false));
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(tm.ResisterTimerEvent("a", 0, nullptr, [&](float r) { ++ends; got = r; }, 1, true));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(got, 0.f);
  EXPECT_FALSE(tm.DuplicateTimer("a"));
  // A date text in the past follows the same rule; an unreadable text is refused.
  EXPECT_FALSE(tm.ResisterTimerEvent("b", "12/23/2026 11:00:00 AM", nullptr, nullptr, 1, false));
  EXPECT_FALSE(tm.ResisterTimerEvent("b", "not a date", nullptr, nullptr, 1, true));
  // With offset 0, local time equals the pinned UTC noon, so the text below lies exactly 10 s
  // ahead.
  engine::WallClock::SetUtcOffsetOverride(0);
  EXPECT_TRUE(tm.ResisterTimerEvent("b", "12/23/2026 12:00:10 PM", nullptr, nullptr, 1, false));
  EXPECT_TRUE(tm.DuplicateTimer("b"));
  int steps = 0;
  while (tm.DuplicateTimer("b") && steps < 1000) {
    tm.Tick();
    ++steps;
  }
  EXPECT_EQ(steps, 500) << "10 s of 0.02 s steps";
  engine::WallClock::SetUtcOffsetOverride(std::nullopt);
}

TEST_F(Timers, RemovingDuringAVisitSkipsTheNextTimerForOneTick) {
  auto& tm = TimerManager::Instance();
  int bUpdates = 0;
  tm.ResisterTimerEvent("a", 0.02f, nullptr, nullptr, 0, true);  // ends on the first tick
  tm.ResisterTimerEvent("b", 5, [&](float) { ++bUpdates; }, nullptr, 0, true);
  // Forgets any update made during registration, so only the ticks below count.
  bUpdates = 0;
  tm.Tick();
  // With interval 0, b updates on each tick it is visited. The removal of a, just ahead of it,
  // makes the visit pass b over once.
  EXPECT_EQ(bUpdates, 0);
  tm.Tick();
  EXPECT_EQ(bUpdates, 1);
}

TEST_F(Timers, WallClockCountdownCatchesUpAfterSuspension) {
  auto& ntm = NewTimerManager::Instance();
  int updates = 0, overs = 0;
  auto t = std::make_shared<GameTimer>();
  t->TaskId = "TaskId_Interstitial_ShowTimer";
  t->Duration = 60;
  t->RepeatInterval = 0.5f;
  t->IgnoreGameTimeScale = true;
  t->AUpdate = [&](float, float) { ++updates; };
  t->ATimeOver = [&] { ++overs; };
  ntm.RegisterTimer(t);
  for (int i = 0; i < 20; ++i) {  // 10 s in 0.5 s frames
    engine::WallClock::Advance(std::chrono::milliseconds(500));
    ntm.Tick();
  }
  // 20 frames at a 0.5 s interval give about 20 updates; the bound leaves room for two fewer.
  EXPECT_GE(updates, 18);
  EXPECT_EQ(overs, 0);
  // 10 s + 120 s is far past the 60 s duration, and a single tick has to notice it and end the
  // timer once.
  engine::WallClock::Advance(2min);  // suspended: no ticks meanwhile
  ntm.Tick();
  EXPECT_EQ(overs, 1);
  std::shared_ptr<GameTimer> found;
  EXPECT_FALSE(ntm.GetAddedTimer(t->TaskId, found));
  ntm.Tick();
  EXPECT_EQ(overs, 1);
}

// A wall-clock countdown keeps real time at any frame rate: every tick's time counts, also
// the ticks shorter than the 0.02 s between visits.
TEST_F(Timers, WallClockCountdownsKeepRealTimeAtAnyFrameRate) {
  for (int fps : {30, 60, 120, 144}) {
    SCOPED_TRACE(fps);
    SingletonRegistry::ResetAll();
    auto& ntm = NewTimerManager::Instance();
    bool over = false;
    auto t = std::make_shared<GameTimer>();
    t->TaskId = "pause";
    t->Duration = 60;
    t->IgnoreGameTimeScale = true;
    t->ATimeOver = [&] { over = true; };
    ntm.RegisterTimer(t);
    // Frames of 1/fps s; the clock moves in whole milliseconds, so the remainders are carried.
    int frames = 0;
    int64_t advancedMs = 0;
    while (!over && frames < fps * 200) {
      ++frames;
      const int64_t dueMs = static_cast<int64_t>(frames) * 1000 / fps;
      engine::WallClock::Advance(std::chrono::milliseconds(dueMs - advancedMs));
      advancedMs = dueMs;
      ntm.Tick();
    }
    const double seconds = static_cast<double>(frames) / fps;
    EXPECT_NEAR(seconds, 60.0, 0.5) << "ended after " << seconds << " s";
  }
}

// A moment on the wall clock (a character's return online) is reached even when the app
// spent it suspended: the first tick after the resume runs it, once.
TEST_F(Timers, AMomentPassedWhileSuspendedEndsOnTheFirstTickAfterTheResume) {
  auto& ntm = NewTimerManager::Instance();
  int back = 0, other = 0;
  const auto start = engine::WallClock::UtcNow();
  ntm.RegisterAt("MeiOnLine", start + 1h, [&] { ++back; });
  ntm.RegisterAt("RinOnLine", start + 3h, [&] { ++other; });
  ntm.Tick();
  EXPECT_EQ(back, 0);
  engine::WallClock::Advance(90min);  // suspended: no ticks meanwhile
  ntm.Tick();
  EXPECT_EQ(back, 1);
  EXPECT_EQ(other, 0);
  ntm.Tick();
  EXPECT_EQ(back, 1) << "once";
  ntm.RemoveTimer("RinOnLine");
  engine::WallClock::Advance(4h);
  ntm.Tick();
  EXPECT_EQ(other, 0) << "removed";
  // A moment already past runs at once; the same id replaces the earlier moment.
  ntm.RegisterAt("AikoOnLine", engine::WallClock::UtcNow() + 1h, [&] { other += 10; });
  ntm.RegisterAt("AikoOnLine", engine::WallClock::UtcNow() - 1min, [&] { other += 1; });
  EXPECT_EQ(other, 1);
  engine::WallClock::Advance(2h);
  ntm.Tick();
  EXPECT_EQ(other, 1);
}

TEST_F(Timers, DuplicateWallClockIdKeepsOnlyTheSecond) {
  auto& ntm = NewTimerManager::Instance();
  int first = 0, second = 0;
  auto a = std::make_shared<GameTimer>();
  a->TaskId = "dup";
  a->Duration = 1;
  a->ATimeOver = [&] { ++first; };
  // The copy takes over the id, the duration and a's callback, so the callback is replaced next.
  auto b = std::make_shared<GameTimer>(*a);
  b->ATimeOver = [&] { ++second; };
  ntm.RegisterTimer(a);
  ntm.RegisterTimer(b);
  // 2.5 s pass in all, beyond the 1 s duration, so the first timer would have ended too had it
  // been kept.
  for (int i = 0; i < 5; ++i) {
    engine::WallClock::Advance(std::chrono::milliseconds(500));
    ntm.Tick();
  }
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}
