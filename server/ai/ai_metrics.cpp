/*
 * Counts AI and speech requests, times the slow steps, and writes the totals in the Prometheus
 * text format. Histograms are built from atomics and need no lock, while the labelled counters
 * live in maps guarded by one mutex. Recording calls only add to this state; Render reads it
 * without resetting anything, so values keep growing between scrapes.
 */
#include "server/ai/ai_metrics.h"

#include <fmt/format.h>

namespace server::ai {

// Adds to one bucket only; Render does the summing. A value equal to a bound belongs to that
// bound's bucket, as "le" requires, and one above the last bound goes to the extra slot at index
// kBuckets.size().
void Histogram::Observe(double seconds) {
  size_t b = 0;
  while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
  buckets_[b].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  // The sum is kept in whole microseconds so that an integer atomic will do: 0.25 s adds 250000,
  // and Render divides by 1e6 again.
  sum_micros_.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

// `labels` comes without braces and may be empty; `sep` then drops the comma before "le". Bucket
// lines are running totals, so stored counts of 2, 0 and 3 print as 2, 2 and 5.
void Histogram::Render(std::string& out, std::string_view name, std::string_view labels) const {
  std::string sep = labels.empty() ? "" : ",";
  uint64_t cumulative = 0;
  for (size_t b = 0; b < kBuckets.size(); ++b) {
    cumulative += buckets_[b].load(std::memory_order_relaxed);
    out += fmt::format("{}_bucket{{{}{}le=\"{}\"}} {}\n", name, labels, sep, kBuckets[b], cumulative);
  }
  cumulative += buckets_[kBuckets.size()].load(std::memory_order_relaxed);
  out += fmt::format("{}_bucket{{{}{}le=\"+Inf\"}} {}\n", name, labels, sep, cumulative);
  // Without labels the sum and count lines carry no braces at all.
  std::string braces = labels.empty() ? "" : fmt::format("{{{}}}", labels);
  out += fmt::format("{}_sum{} {:.6f}\n", name, braces,
                     static_cast<double>(sum_micros_.load(std::memory_order_relaxed)) / 1e6);
  out += fmt::format("{}_count{} {}\n", name, braces, count_.load(std::memory_order_relaxed));
}

// The first use of a provider and outcome pair creates its entry at 0 before the increment, so a
// pair appears in the output only once it has occurred.
void AiMetrics::Reply(std::string_view provider, std::string_view outcome) {
  std::lock_guard lock(mu_);
  ++replies_[{std::string(provider), std::string(outcome)}];
}

void AiMetrics::SpeechRequest(std::string_view result) {
  std::lock_guard lock(mu_);
  ++speech_[std::string(result)];
}

// Uses find rather than operator[], so asking about an unseen pair returns 0 and adds no entry.
uint64_t AiMetrics::replies(std::string_view provider, std::string_view outcome) const {
  std::lock_guard lock(mu_);
  auto it = replies_.find({std::string(provider), std::string(outcome)});
  return it == replies_.end() ? 0 : it->second;
}

uint64_t AiMetrics::speech(std::string_view result) const {
  std::lock_guard lock(mu_);
  auto it = speech_.find(std::string(result));
  return it == speech_.end() ? 0 : it->second;
}

void AiMetrics::Render(std::string& out) const {
  out += "# HELP solvane_ai_upstream_latency_seconds Time of one exchange with the model server.\n";
  out += "# TYPE solvane_ai_upstream_latency_seconds histogram\n";
  upstream_.Render(out, "solvane_ai_upstream_latency_seconds", "");
  out += "# HELP solvane_ai_replies_total AI reply requests answered, by provider and outcome.\n";
  out += "# TYPE solvane_ai_replies_total counter\n";
  std::map<std::pair<std::string, std::string>, uint64_t> replies;
  std::map<std::string, uint64_t> speech;
  {
    // Copies both maps under the lock and formats afterwards, so requests recording a result do
    // not wait for the text to be built.
    std::lock_guard lock(mu_);
    replies = replies_;
    speech = speech_;
  }
  for (const auto& [key, n] : replies) {
    out += fmt::format("solvane_ai_replies_total{{provider=\"{}\",outcome=\"{}\"}} {}\n", key.first, key.second, n);
  }
  out += "# HELP solvane_ai_gems_charged_total Gems charged for AI replies by this instance.\n";
  out += "# TYPE solvane_ai_gems_charged_total counter\n";
  out += fmt::format("solvane_ai_gems_charged_total {}\n", gems_charged());
  out += "# HELP solvane_tts_requests_total Speech requests answered, by result.\n";
  out += "# TYPE solvane_tts_requests_total counter\n";
  for (const auto& [result, n] : speech) {
    out += fmt::format("solvane_tts_requests_total{{result=\"{}\"}} {}\n", result, n);
  }
  out += "# HELP solvane_tts_cache_hits_total Speech requests answered from the cache.\n";
  out += "# TYPE solvane_tts_cache_hits_total counter\n";
  // Cache hits have no counter of their own: the figure is the "cache_hit" entry of the same copy
  // printed above, so the two lines agree within one scrape.
  auto hits = speech.find("cache_hit");
  out += fmt::format("solvane_tts_cache_hits_total {}\n", hits == speech.end() ? 0 : hits->second);
  out += "# HELP solvane_tts_cache_bytes Bytes of speech kept in the cache.\n";
  out += "# TYPE solvane_tts_cache_bytes gauge\n";
  out += fmt::format("solvane_tts_cache_bytes {}\n", cache_bytes_.load(std::memory_order_relaxed));
  out += "# HELP solvane_tts_synthesis_seconds Time to synthesise and encode one line.\n";
  out += "# TYPE solvane_tts_synthesis_seconds histogram\n";
  synthesis_.Render(out, "solvane_tts_synthesis_seconds", "");
}

}  // namespace server::ai
