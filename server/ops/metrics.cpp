/*
 * Counts requests and their durations per route and renders them as Prometheus text. AddRoute
 * hands out an index, Record uses it to bump relaxed atomic counters without a lock, and Render
 * reads those counters one by one. A rendering made under load may therefore mix values from
 * slightly different moments.
 */
#include "server/ops/metrics.h"

#include <fmt/format.h>

namespace server {

// Adding a known name returns its existing index, so both callers share one set of counters.
// Nothing here locks the route list, so add routes before requests are recorded.
int Metrics::AddRoute(const std::string& name) {
  for (size_t i = 0; i < routes_.size(); ++i) {
    if (routes_[i].name == name) return static_cast<int>(i);
  }
  routes_.emplace_back();
  routes_.back().name = name;
  return static_cast<int>(routes_.size() - 1);
}

void Metrics::Record(int route, int status, double seconds) {
  if (route < 0 || route >= static_cast<int>(routes_.size())) return;
  Route& r = routes_[static_cast<size_t>(route)];
  // A status outside the table is counted in slot 0, so the request is not lost.
  if (status < 0 || status >= static_cast<int>(r.by_status.size())) status = 0;
  r.by_status[static_cast<size_t>(status)].fetch_add(1, std::memory_order_relaxed);
  // Finds the first bound that is not below the duration, so a value equal to a bound belongs to
  // that bucket. Durations beyond the last bound land in the extra slot at the end.
  size_t b = 0;
  while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
  r.buckets[b].fetch_add(1, std::memory_order_relaxed);
  r.count.fetch_add(1, std::memory_order_relaxed);
  r.sum_micros.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::Render() const {
  std::string out;
  out += "# HELP solvane_http_requests_total Requests answered, by route and HTTP status.\n";
  out += "# TYPE solvane_http_requests_total counter\n";
  for (const Route& r : routes_) {
    for (size_t s = 0; s < r.by_status.size(); ++s) {
      uint64_t n = r.by_status[s].load(std::memory_order_relaxed);
      if (n) out += fmt::format("solvane_http_requests_total{{route=\"{}\",status=\"{}\"}} {}\n", r.name, s, n);
    }
  }
  out += "# HELP solvane_http_request_duration_seconds Time from a complete request to its reply.\n";
  out += "# TYPE solvane_http_request_duration_seconds histogram\n";
  for (const Route& r : routes_) {
    uint64_t total = r.count.load(std::memory_order_relaxed);
    if (!total) continue;
    // Record stores each request in one bucket, but the format wants running totals: stored counts
    // 2, 3 and 1 are printed as 2, 5 and 6.
    uint64_t cumulative = 0;
    for (size_t b = 0; b < kBuckets.size(); ++b) {
      cumulative += r.buckets[b].load(std::memory_order_relaxed);
      out += fmt::format("solvane_http_request_duration_seconds_bucket{{route=\"{}\",le=\"{}\"}} {}\n",
                         r.name, kBuckets[b], cumulative);
    }
    cumulative += r.buckets[kBuckets.size()].load(std::memory_order_relaxed);
    out += fmt::format("solvane_http_request_duration_seconds_bucket{{route=\"{}\",le=\"+Inf\"}} {}\n",
                       r.name, cumulative);
    out += fmt::format("solvane_http_request_duration_seconds_sum{{route=\"{}\"}} {:.6f}\n", r.name,
                       static_cast<double>(r.sum_micros.load(std::memory_order_relaxed)) / 1e6);
    out += fmt::format("solvane_http_request_duration_seconds_count{{route=\"{}\"}} {}\n", r.name, total);
  }
  // Appends additional text when a hook is set, after all route metrics.
  if (extra_) extra_(out);
  return out;
}

}  // namespace server
