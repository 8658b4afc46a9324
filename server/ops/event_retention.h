#pragma once
// Retention: a background thread deletes the analytics events received more than `days` ago
// (zero days keeps them forever) and the per-address counters of past days, once at start and
// then every `interval`.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "server/ledger/gem_ledger.h"

namespace server {

class EventRetention {
 public:
  // `ledger` must outlive this object.
  EventRetention(GemLedger& ledger, int days, UnixClock clock, std::chrono::milliseconds interval);
  ~EventRetention();
  EventRetention(const EventRetention&) = delete;
  EventRetention& operator=(const EventRetention&) = delete;

  void Start();
  void Stop();  // idempotent
  // One purge now; returns the events deleted (-1 when the store failed).
  int64_t RunOnce();

 private:
  GemLedger& ledger_;
  int days_;
  UnixClock clock_;
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
