#pragma once
// Readiness: whether the database answers. A background probe runs an empty transaction
// every `interval` and counts the store unready when it fails or takes longer than `deadline`
// (a database that hangs is as unready as one that refuses). Only one probe is in flight at a
// time, so an unreachable database never collects a queue of probes. Answers are instant:
// /readyz reads the last verdict.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace server {

class Store;

class ReadinessProbe {
 public:
  // `store` must outlive the probe. Ready from the start (the store opened).
  ReadinessProbe(Store& store, std::chrono::milliseconds interval, std::chrono::milliseconds deadline);
  ~ReadinessProbe();
  ReadinessProbe(const ReadinessProbe&) = delete;
  ReadinessProbe& operator=(const ReadinessProbe&) = delete;

  void Start();
  void Stop();  // idempotent
  bool ready() const { return ready_.load(); }

 private:
  struct Pending;
  void Loop();

  Store& store_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds deadline_;
  std::atomic<bool> ready_{true};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
