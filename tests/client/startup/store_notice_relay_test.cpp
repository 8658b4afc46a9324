/*
 * Runs the relay on a clock moved by hand and collects what it passes on. Sentences are queued
 * before the start, while it runs and after the stop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/startup/store_notice_relay.h"
#include "engine/core/store_notices.h"
#include "engine/core/time.h"
#include "engine/task/scheduler.h"

using namespace solvane;

namespace {
void Advance(double seconds) {
  for (double t = 0; t < seconds; t += 0.25) {
    engine::Time().time += 0.25;
    engine::TaskScheduler::Tick();
  }
}
}  // namespace

// Damage found at any time reaches the player once, in the words the store chose.
TEST(StoreNoticeRelay, EachSentenceIsShownOnceWheneverItIsQueued) {
  // Empties the queue, so notices left by earlier tests don't reach the callback.
  engine::StoreNotices::TakeAll();
  std::vector<std::string> shown;
  engine::StoreNotices::Add("Your settings could not be read.");
  StartStoreNoticeRelay([&](const std::string& s) { shown.push_back(s); });
  Advance(1);
  engine::StoreNotices::Add("Some saved chat photos could not be read.");
  engine::StoreNotices::Add("Some saved chat photos could not be read.");
  Advance(5);
  EXPECT_EQ(shown, (std::vector<std::string>{"Your settings could not be read.",
                                             "Some saved chat photos could not be read."}));
  // The callback holds a reference to the local list, so the relay must stop before the test ends.
  // A notice added afterwards stays in the queue.
  StopStoreNoticeRelay();
  engine::StoreNotices::Add("later");
  Advance(2);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(engine::StoreNotices::TakeAll(), std::vector<std::string>{"later"});
  engine::TaskScheduler::Reset();
}
