#pragma once
// The analytics service's durable queue: an append-only journal of JSON lines in the data
// folder. Internal to engine/sdk.
//
//   {"op":"rec","r":{record}}        a queued record
//   {"op":"seal","id":ID,"n":N}      the N oldest unsealed records form batch ID
//   {"op":"ack","id":ID}             batch ID is done (the oldest batch)
//
// Every change is one write of one line, done before the call returns, so a process killed
// at any instant leaves at most a torn last line, which the replay skips. A batch id is in
// the journal before the batch is first sent. The journal is rewritten (to a temporary file,
// then renamed) with only the live state once it holds mostly finished work.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/sdk/analytics.h"

namespace engine {

// What the player is told once when a stored usage file (queue, profile) was damaged.
inline constexpr const char* kDamagedUsageNotice =
    "Some usage statistics on this device could not be read. A copy was kept aside.";

struct AnalyticsBatch {
  std::string id;
  std::vector<AnalyticsRecord> records;
};

class AnalyticsJournal {
 public:
  AnalyticsJournal() = default;
  ~AnalyticsJournal();
  AnalyticsJournal(const AnalyticsJournal&) = delete;
  AnalyticsJournal& operator=(const AnalyticsJournal&) = delete;

  // Replays `path` (missing: empty) and opens it for appending. False (logged) when the
  // file cannot be opened for writing; the queue then lives in memory only.
  bool Open(const std::string& path);
  void Close();

  // True when the record reached the file (false: it is queued in memory only).
  bool Append(const AnalyticsRecord& record);
  // Seals the `n` oldest unsealed records (fewer when fewer are queued) as batch `id`.
  void Seal(size_t n, const std::string& id);
  // Marks the oldest batch done; ignored unless its id is `id`.
  void Ack(const std::string& id);

  const std::deque<AnalyticsBatch>& Batches() const { return batches_; }
  const std::deque<AnalyticsRecord>& Unsealed() const { return unsealed_; }
  size_t PendingCount() const;

 private:
  // Applies the journal text; returns how many lines were damaged (a torn last line is not).
  size_t Replay(const std::string& text);
  void ApplyLine(const nlohmann::json& line, size_t number);
  bool WriteLine(const std::string& line);
  void CompactIfWorthIt();
  bool Rewrite();

  std::string path_;
  int fd_ = -1;
  size_t lines_ = 0;  // lines in the file now
  std::deque<AnalyticsBatch> batches_;
  std::deque<AnalyticsRecord> unsealed_;
};

// The JSON text of one record as shipped: {"name","kind","time","properties"}.
std::string AnalyticsRecordJson(const AnalyticsRecord& record);
// The body of a batch request.
std::string AnalyticsBatchBody(const AnalyticsBatch& batch, const std::string& deviceId,
                               const std::string& distinctId);

}  // namespace engine
