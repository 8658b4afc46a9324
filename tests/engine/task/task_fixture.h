#pragma once
// Shared set-up for the task tests: a fresh scheduler, engine time at zero, real time
// frozen, and the error log captured instead of printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/task/frame_stepper.h"
#include "engine/task/tasks.h"

namespace engine::testing_support {

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::BindToCurrentThread();
    MainThread::Drain();
    TaskScheduler::Reset();
    Time() = FrameTime{};
    RealClock::Freeze(0);
    Log::SetStderr(false);
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors.emplace_back(line);
    });
  }
  void TearDown() override {
    TaskScheduler::Reset();
    MainThread::Drain();
    Log::SetSink({});
    Log::SetStderr(true);
    RealClock::Unfreeze();
    Time() = FrameTime{};
  }

  bool Logged(const std::string& part) const {
    for (const auto& e : errors)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> errors;
};

// Counts live instances, so a test can see that a destroyed frame ran its destructors.
struct Guard {
  explicit Guard(int& live) : live(live) { ++live; }
  Guard(const Guard&) = delete;
  ~Guard() { --live; }
  int& live;
};

}  // namespace engine::testing_support
