/*
 * Each key has a token bucket that is refilled from the time since its last call, so no timer is
 * needed. Keys are spread over shards by hash, and a call locks and sweeps just its own shard.
 */
#include "server/ops/rate_limiter.h"

#include <algorithm>
#include <functional>

namespace server {

// A burst below 1 is raised to 1, since a bucket that cannot hold a whole token would refuse every
// call.
RateLimiter::RateLimiter(double rate, double burst) : rate_(rate), burst_(std::max(1.0, burst)) {}

bool RateLimiter::Allow(std::string_view key, Clock::time_point now) {
  if (rate_ <= 0) return true;
  Shard& shard = shards_[std::hash<std::string_view>{}(key) % shards_.size()];
  std::lock_guard lock(shard.mutex);
  if (now - shard.last_sweep > std::chrono::seconds(60)) {
    shard.last_sweep = now;
    for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
      it = now - it->second.last > std::chrono::seconds(60) ? shard.buckets.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = shard.buckets.try_emplace(std::string(key));
  Bucket& b = it->second;
  if (fresh) {
    b.tokens = burst_;
  } else {
    double elapsed = std::chrono::duration<double>(now - b.last).count();
    // With rate 2 and burst 5, a bucket at 0.5 holds 2.5 after one second and stops at 5 after
    // ten.
    b.tokens = std::min(burst_, b.tokens + elapsed * rate_);
  }
  b.last = now;
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

}  // namespace server
