/*
 * Checks the wall clock's fixed time, UTC offset and calendar conversion, and the queue that
 * brings work to the main thread. The clock settings are global, so the test that changes them
 * resets them at its end.
 */
#include <gtest/gtest.h>

#include "engine/core/main_thread.h"
#include "engine/core/time.h"

#include <thread>

using namespace engine;

TEST(WallClock, FixedAndAdvancedClockAndOffsetOverride) {
  DateTime d{2026, 12, 23, 23, 30, 0};
  WallClock::SetFixed(WallClock::FromUtc(d));
  WallClock::SetUtcOffsetOverride(60);
  EXPECT_EQ(WallClock::UtcDateTime(), d);
  DateTime local = WallClock::LocalDateTime();
  EXPECT_EQ(local.day, 24);  // the offset carries the local date over midnight
  EXPECT_EQ(local.hour, 0);
  WallClock::Advance(std::chrono::hours(25));
  // 23 December 23:30 plus 25 hours is 00:30 on the 25th.
  EXPECT_EQ(WallClock::UtcDateTime().day, 25);
  EXPECT_EQ(WallClock::FromLocal(WallClock::LocalDateTime()), WallClock::UtcNow());
  WallClock::Reset();
}

TEST(WallClock, CivilDatesRoundTripAcrossLeapYears) {
  // 2100 is no leap year although it divides by four, so 1 March follows 28 February.
  for (DateTime d : {DateTime{2024, 2, 29, 12, 0, 0}, DateTime{1999, 12, 31, 23, 59, 59}, DateTime{2100, 3, 1}}) {
    EXPECT_EQ(WallClock::ToUtc(WallClock::FromUtc(d)), d);
  }
}

TEST(MainThread, WorkPostedFromAnotherThreadRunsOnDrain) {
  MainThread::BindToCurrentThread();
  int ran = 0;
  // Adds 1 on the main thread and 100 elsewhere, so a final 1 proves both the thread and a single
  // run.
  std::thread t([&] { MainThread::Post([&] { ran += MainThread::IsMainThread() ? 1 : 100; }); });
  t.join();
  EXPECT_EQ(ran, 0);
  MainThread::Post([] { throw std::runtime_error("boom"); });
  EXPECT_EQ(MainThread::Drain(), 2);  // a throwing item does not stop the others
  EXPECT_EQ(ran, 1);
}
