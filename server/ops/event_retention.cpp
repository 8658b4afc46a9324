/*
 * Purges on a thread of its own: each round calls RunOnce, then sleeps on wake_ for the interval
 * or until Stop sets stopping_. RunOnce turns the ledger's callback into a blocking call, so a
 * purge has ended before the next wait begins.
 */
#include "server/ops/event_retention.h"

#include <future>

#include <pthread.h>

#include "engine/core/log.h"

namespace server {

EventRetention::EventRetention(GemLedger& ledger, int days, UnixClock clock, std::chrono::milliseconds interval)
    : ledger_(ledger), days_(days), clock_(std::move(clock)), interval_(interval) {}

EventRetention::~EventRetention() { Stop(); }

void EventRetention::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "retention");
    for (;;) {
      RunOnce();
      std::unique_lock lock(mutex_);
      if (wake_.wait_for(lock, interval_, [this] { return stopping_; })) return;
    }
  });
}

void EventRetention::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }
  // Joined only after mutex_ is released, because the thread has to take it again to leave its
  // wait.
  if (thread_.joinable()) thread_.join();
}

int64_t EventRetention::RunOnce() {
  std::promise<PurgeOutcome> promise;
  auto future = promise.get_future();
  // With no retention set events stay (nothing was received before the epoch); the per-address
  // counters of past days go either way.
  const int64_t before = days_ > 0 ? clock_() - int64_t{days_} * 86'400 : 0;
  // With days_ = 30 and a clock at 1,700,000,000 the cutoff is 1,700,000,000 - 2,592,000 =
  // 1,697,408,000.
  ledger_.PurgeEvents(before, [&promise](PurgeOutcome o) { promise.set_value(std::move(o)); });
  PurgeOutcome o = future.get();
  if (!o.ok()) {
    engine::Log::Warning("retention: purging analytics events failed: {}", o.message);
    return -1;
  }
  if (o.events > 0) engine::Log::Info("retention: purged {} analytics events older than {} days", o.events, days_);
  return o.events;
}

}  // namespace server
