#pragma once
// The one queue through which work finished on other threads reaches the main thread.
// Post() may be called from any thread; Drain() runs on the main thread once a frame.
#include <functional>

namespace engine {

class MainThread {
 public:
  static void Post(std::function<void()> fn);
  // Runs everything posted so far (items posted while draining wait for the next call).
  // Returns how many ran. A throwing item is logged and the rest still run.
  static int Drain();
  // Blocks up to `seconds` real time until something is posted (used by idle headless loops).
  static bool WaitForWork(double seconds);
  static bool IsMainThread();
  // Marks the calling thread as the main thread (the loop does this at start).
  static void BindToCurrentThread();
};

}  // namespace engine
