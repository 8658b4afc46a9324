#pragma once
// Runs the main-thread queue until a condition holds, for at most `seconds` of real time.
#include <chrono>
#include <functional>

#include "engine/core/main_thread.h"

namespace testing_support {

inline bool DrainUntil(const std::function<bool()>& done, double seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    engine::MainThread::Drain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    engine::MainThread::WaitForWork(0.01);
  }
}

// Keeps draining for `seconds` (to prove that something does NOT happen).
inline void DrainFor(double seconds) {
  DrainUntil([] { return false; }, seconds);
}

}  // namespace testing_support
