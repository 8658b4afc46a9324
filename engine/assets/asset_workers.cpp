/*
 * Runs posted jobs on a fixed pool of threads held by one function-local static, built at the
 * first post. Post queues a job under the mutex and wakes a thread; Run takes it off the front and
 * calls it with the mutex released, so jobs may overlap. The destructor raises the stop flag,
 * empties the queue and joins.
 */
#include "engine/assets/asset_workers.h"

#include <SDL2/SDL.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

class Workers {
 public:
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      jobs_.clear();
    }
    cv_.notify_all();
    // A job already running is not cut off: join waits until it returns.
    for (auto& t : threads_) t.join();
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (threads_.empty()) {
        for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Run(); });
      }
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

 private:
  static constexpr int kThreads = 2;

  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) break;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // An exception leaving the thread function would end the process, so it is logged and the
      // loop goes on.
      try {
        job();
      } catch (const std::exception& e) {
        Log::Error("asset worker job threw: {}", e.what());
      } catch (...) {
        Log::Error("asset worker job threw an unknown exception");
      }
    }
    // Picture decoding leaves SDL's per-thread error text behind; free it with the thread.
    SDL_TLSCleanup();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

}  // namespace

void RunOnAssetWorker(std::function<void()> job) { TheWorkers().Post(std::move(job)); }

}  // namespace engine
