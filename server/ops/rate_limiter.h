#pragma once
// Token buckets by key (device id, client address): `rate` requests a second on average with
// bursts up to `burst`. Thread-safe (sharded locks). Idle buckets are forgotten after a minute.
// Limits are per server instance.
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  // rate <= 0 disables the limiter (everything allowed).
  RateLimiter(double rate, double burst);

  // Takes one token for `key`; false when its bucket is empty.
  bool Allow(std::string_view key, Clock::time_point now = Clock::now());
  bool enabled() const { return rate_ > 0; }

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point last;
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
    Clock::time_point last_sweep;
  };
  double rate_;
  double burst_;
  std::array<Shard, 16> shards_;
};

}  // namespace server
