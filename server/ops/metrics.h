#pragma once
// Request counters and latency histograms per route, rendered as Prometheus text. Routes are
// registered before serving; recording is lock-free and safe from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace server {

class Metrics {
 public:
  // Adds a route label and returns its index for Record. Not thread-safe: call before serving.
  int AddRoute(const std::string& name);
  // Counts one answered request.
  void Record(int route, int status, double seconds);
  // Extra lines appended by Render (gauges and counters owned elsewhere). Set before serving.
  void SetExtra(std::function<void(std::string&)> extra) { extra_ = std::move(extra); }
  // The exposition text (text/plain; version=0.0.4).
  std::string Render() const;

  static constexpr std::array<double, 14> kBuckets = {0.0001, 0.00025, 0.0005, 0.001, 0.0025,
                                                      0.005,  0.01,    0.025,  0.05,  0.1,
                                                      0.25,   0.5,     1.0,    5.0};

 private:
  struct Route {
    std::string name;
    std::array<std::atomic<uint64_t>, 600> by_status{};  // index = HTTP status
    std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // last = +Inf
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> sum_micros{0};
  };
  std::deque<Route> routes_;  // stable addresses
  std::function<void(std::string&)> extra_;
};

}  // namespace server
