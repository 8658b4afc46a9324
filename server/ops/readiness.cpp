/*
 * A background thread sends the store an empty transaction, waits up to the deadline for its
 * callback and publishes the verdict in ready_. A late probe is kept and waited for again in the
 * next round. Only a change of verdict is logged.
 */
#include "server/ops/readiness.h"

#include <pthread.h>

#include "engine/core/log.h"
#include "server/store/store.h"

namespace server {

// One probe's outcome, shared with the store's callback, which may come after the deadline.
struct ReadinessProbe::Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ok = false;
};

ReadinessProbe::ReadinessProbe(Store& store, std::chrono::milliseconds interval, std::chrono::milliseconds deadline)
    : store_(store), interval_(interval), deadline_(deadline) {}

ReadinessProbe::~ReadinessProbe() { Stop(); }

void ReadinessProbe::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "readiness");
    Loop();
  });
}

void ReadinessProbe::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void ReadinessProbe::Loop() {
  std::shared_ptr<Pending> in_flight;
  for (;;) {
    if (!in_flight) {
      in_flight = std::make_shared<Pending>();
      // Captures the shared state and not this, so a callback that comes after the ReadinessProbe
      // is gone still writes to live memory.
      store_.Execute([](Txn&) {}, [p = in_flight](std::exception_ptr error) {
        std::lock_guard lock(p->mutex);
        p->finished = true;
        p->ok = error == nullptr;
        p->done.notify_all();
      });
    }
    bool finished = false, ok = false;
    {
      std::unique_lock lock(in_flight->mutex);
      // With a deadline of 2 s and an interval of 5 s, an answer after 8 s means not ready at 2 s,
      // a second wait from 7 s, and ready at 8 s.
      in_flight->done.wait_for(lock, deadline_, [&] { return in_flight->finished; });
      finished = in_flight->finished;
      ok = in_flight->ok;
    }
    bool now_ready = finished && ok;
    if (now_ready != ready_.exchange(now_ready)) {
      if (now_ready) {
        engine::Log::Info("storage: answering again; ready");
      } else {
        engine::Log::Warning("storage: {}; not ready", finished ? "a probe failed" : "no answer within the deadline");
      }
    }
    // A probe still running past its deadline is waited for, not duplicated.
    if (finished) in_flight.reset();
    std::unique_lock lock(mutex_);
    // stopping_ is looked at only here, so Stop may first have to sit out a deadline wait.
    if (wake_.wait_for(lock, interval_, [this] { return stopping_; })) return;
  }
}

}  // namespace server
