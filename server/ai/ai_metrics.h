#pragma once
// Counters of the AI and speech endpoints for /metrics: upstream latency, replies by provider
// and outcome, gems charged, speech cache hits and synthesis time. Safe from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace server::ai {

// A latency histogram with fixed buckets (seconds).
class Histogram {
 public:
  void Observe(double seconds);
  // Appends the _bucket, _sum and _count lines of `name` with `labels` ("" or `k="v"`).
  void Render(std::string& out, std::string_view name, std::string_view labels) const;
  uint64_t count() const { return count_.load(std::memory_order_relaxed); }

  static constexpr std::array<double, 16> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                      0.25,   0.5,   1.0,    2.5,   5.0,  10.0,  30.0, 60.0};

 private:
  std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets_{};
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> sum_micros_{0};
};

class AiMetrics {
 public:
  void UpstreamLatency(double seconds) { upstream_.Observe(seconds); }
  void Reply(std::string_view provider, std::string_view outcome);
  void GemsCharged(int64_t gems) { gems_charged_.fetch_add(gems, std::memory_order_relaxed); }
  void SpeechRequest(std::string_view result);  // cache_hit, synthesised, error, busy
  void SpeechSynthesis(double seconds) { synthesis_.Observe(seconds); }
  void SpeechCacheBytes(int64_t bytes) { cache_bytes_.store(bytes, std::memory_order_relaxed); }

  uint64_t replies(std::string_view provider, std::string_view outcome) const;
  uint64_t speech(std::string_view result) const;
  int64_t gems_charged() const { return gems_charged_.load(std::memory_order_relaxed); }

  // Prometheus text.
  void Render(std::string& out) const;

 private:
  Histogram upstream_;
  Histogram synthesis_;
  std::atomic<int64_t> gems_charged_{0};
  std::atomic<int64_t> cache_bytes_{0};
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, uint64_t> replies_;
  std::map<std::string, uint64_t> speech_;
};

}  // namespace server::ai
