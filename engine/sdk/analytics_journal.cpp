/*
 * Keeps the event queue in two in-memory deques and mirrors their changes as JSON lines in a file.
 * Records enter unsealed_, Seal moves the oldest of them into a batch at the back of batches_, and
 * Ack drops the front batch, so everything in batches_ is older than anything in unsealed_. Open
 * rebuilds both deques by replaying the lines in order, then rewrites the file from them. Append,
 * Seal and Ack change memory first and write second, so without an open file the queue still works
 * for the life of the process.
 */
#include "engine/sdk/analytics_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/store_notices.h"

namespace engine {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

ordered_json PropertiesToJson(const AnalyticsProperties& props) {
  ordered_json j = ordered_json::object();
  // The key is captured by name (not as a structured binding) for compilers that reject that.
  for (const auto& entry : props) {
    const auto& key = entry.first;
    // The visit assigns whichever alternative the variant holds, so the JSON type follows the
    // stored type: int64_t 15 is written as 15, the double as 15.0 and a flag as true or false.
    std::visit([&](const auto& v) { j[key] = v; }, entry.second.value());
  }
  return j;
}

AnalyticsProperties PropertiesFromJson(const json& j) {
  AnalyticsProperties props;
  if (!j.is_object()) return props;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const json& v = it.value();
    // The integer test has to come before is_number, which is true for integers too; in the other
    // order 15 would come back as a double.
    if (v.is_boolean()) {
      props[it.key()] = v.get<bool>();
    } else if (v.is_number_integer()) {
      props[it.key()] = v.get<int64_t>();
    } else if (v.is_number()) {
      props[it.key()] = v.get<double>();
    } else if (v.is_string()) {
      props[it.key()] = v.get<std::string>();
    } else {
      // Null, arrays and objects have no alternative in AnalyticsValue, so they are kept as their
      // JSON text.
      props[it.key()] = v.dump();
    }
  }
  return props;
}

ordered_json RecordToJson(const AnalyticsRecord& r) {
  ordered_json j;
  j["name"] = r.name;
  j["kind"] = r.kind;
  j["time"] = r.time;
  j["properties"] = PropertiesToJson(r.properties);
  return j;
}

// A missing field takes its default, but a field of the wrong type makes value() throw; Replay
// catches that and counts the line as damaged.
AnalyticsRecord RecordFromJson(const json& j) {
  AnalyticsRecord r;
  r.name = j.value("name", "");
  r.kind = j.value("kind", "track");
  r.time = j.value("time", "");
  if (auto it = j.find("properties"); it != j.end()) r.properties = PropertiesFromJson(*it);
  return r;
}

// No indent keeps the text on one line, which the journal relies on, since newlines inside strings
// are escaped. The replace handler substitutes invalid UTF-8 instead of throwing, so a bad event
// string cannot abort a write.
std::string Dump(const ordered_json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string AnalyticsRecordJson(const AnalyticsRecord& record) { return Dump(RecordToJson(record)); }

// The journal stores neither deviceId nor distinctId, so a batch replayed after a restart goes out
// with the ids the caller passes at that time.
std::string AnalyticsBatchBody(const AnalyticsBatch& batch, const std::string& deviceId,
                               const std::string& distinctId) {
  ordered_json j;
  j["device_id"] = deviceId;
  j["distinct_id"] = distinctId;
  j["batch_id"] = batch.id;
  ordered_json events = ordered_json::array();
  for (const auto& r : batch.records) events.push_back(RecordToJson(r));
  j["events"] = std::move(events);
  return Dump(j);
}

AnalyticsJournal::~AnalyticsJournal() { Close(); }

bool AnalyticsJournal::Open(const std::string& path) {
  Close();
  path_ = path;
  batches_.clear();
  unsealed_.clear();
  lines_ = 0;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (auto text = ReadWholeFile(path)) {
    if (size_t damaged = Replay(*text); damaged > 0) {
      // The rewrite below would drop the lines it could not read: keep the file as it was.
      std::string error;
      std::string aside = MoveFileAside(path, ".unreadable", &error);
      Log::Error("analytics queue {}: {} damaged lines; {}", path, damaged,
                 aside.empty() ? error : "the file is kept as " + aside);
      StoreNotices::Add(kDamagedUsageNotice);
    }
  }
  // Start from a clean file holding only the live state: drops finished work and any torn
  // last line, so the next append starts on a line of its own.
  if (!Rewrite()) {
    Log::Error("analytics queue {}: cannot be written ({}); events are kept in memory only", path,
               std::strerror(errno));
    return false;
  }
  return true;
}

void AnalyticsJournal::Close() {
  // Resetting fd_ to -1 below makes a second Close harmless and makes WriteLine return false until
  // the file is opened again.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Counts records, not batches: two batches of 50 and 7 unsealed records give 107.
size_t AnalyticsJournal::PendingCount() const {
  size_t n = unsealed_.size();
  for (const auto& b : batches_) n += b.records.size();
  return n;
}

size_t AnalyticsJournal::Replay(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  size_t number = 0;
  size_t damaged = 0;
  // A last line without its newline is an append cut short by the end of the process: the
  // record was never acknowledged to anyone, so losing it is not damage.
  const bool tornTail = !text.empty() && text.back() != '\n';
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty()) continue;
    // Only the final line can be torn, so the lack of a closing newline excuses a parse failure
    // there and nowhere else.
    const bool last = lines.peek() == std::char_traits<char>::eof();
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("op")) {
      Log::Warning("analytics queue {}: line {} is unreadable and skipped", path_, number);
      if (!(last && tornTail)) ++damaged;
      continue;
    }
    try {
      ApplyLine(j, number);
    } catch (const std::exception& e) {
      Log::Warning("analytics queue {}: line {} is unreadable and skipped ({})", path_, number, e.what());
      ++damaged;
    }
  }
  return damaged;
}

// Repeats on the deques what Append, Seal and Ack did when they wrote the line, so lines must be
// applied in file order.
void AnalyticsJournal::ApplyLine(const nlohmann::json& j, size_t number) {
  std::string op = j.value("op", "");
  if (op == "rec" && j.contains("r") && j["r"].is_object()) {
    unsealed_.push_back(RecordFromJson(j["r"]));
  } else if (op == "seal" && j.contains("id") && j["id"].is_string()) {
    size_t n = j.value("n", size_t{0});
    // Fewer records than sealed can be queued when damaged "rec" lines were skipped. Clamping
    // keeps the iterators below in range: a seal of 5 with 3 queued becomes a batch of 3.
    if (n > unsealed_.size()) {
      Log::Warning("analytics queue {}: line {} seals {} records but {} are queued", path_, number, n,
                   unsealed_.size());
      n = unsealed_.size();
    }
    AnalyticsBatch b;
    b.id = j["id"].get<std::string>();
    b.records.assign(unsealed_.begin(), unsealed_.begin() + static_cast<std::ptrdiff_t>(n));
    unsealed_.erase(unsealed_.begin(), unsealed_.begin() + static_cast<std::ptrdiff_t>(n));
    batches_.push_back(std::move(b));
  } else if (op == "ack" && j.contains("id") && j["id"].is_string()) {
    if (!batches_.empty() && batches_.front().id == j["id"].get<std::string>()) batches_.pop_front();
  } else {
    Log::Warning("analytics queue {}: line {} has an unknown operation and is skipped", path_, number);
  }
}

bool AnalyticsJournal::WriteLine(const std::string& line) {
  if (fd_ < 0) return false;
  std::string out = line + "\n";
  const char* p = out.data();
  size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    // A write interrupted by a signal before any byte went out is simply repeated; a short write
    // continues from where it stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Log::Error("analytics queue {}: write failed ({})", path_, std::strerror(errno));
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ++lines_;
  return true;
}

// The record is queued in memory even when the write fails, so the result speaks only for the
// file, not for whether the record is queued.
bool AnalyticsJournal::Append(const AnalyticsRecord& record) {
  unsealed_.push_back(record);
  ordered_json j;
  j["op"] = "rec";
  j["r"] = RecordToJson(record);
  return WriteLine(Dump(j));
}

void AnalyticsJournal::Seal(size_t n, const std::string& id) {
  // Clamped before the line is built, so the journal holds the real count and a replay takes
  // exactly the same records.
  n = std::min(n, unsealed_.size());
  AnalyticsBatch b;
  b.id = id;
  b.records.assign(unsealed_.begin(), unsealed_.begin() + static_cast<std::ptrdiff_t>(n));
  unsealed_.erase(unsealed_.begin(), unsealed_.begin() + static_cast<std::ptrdiff_t>(n));
  batches_.push_back(std::move(b));
  ordered_json j;
  j["op"] = "seal";
  j["id"] = id;
  j["n"] = n;
  WriteLine(Dump(j));
}

void AnalyticsJournal::Ack(const std::string& id) {
  if (batches_.empty() || batches_.front().id != id) return;
  batches_.pop_front();
  ordered_json j;
  j["op"] = "ack";
  j["id"] = id;
  WriteLine(Dump(j));
  // Runs after the batch has left batches_, because a rewrite is built from memory and would
  // otherwise bring the finished batch back.
  CompactIfWorthIt();
}

void AnalyticsJournal::CompactIfWorthIt() {
  // The number of lines a rewrite would produce: one per record plus one seal per batch. With 20
  // live lines the file is rewritten from 80 lines on; with 10, the floor of 64 decides.
  size_t live = PendingCount() + batches_.size();
  if (lines_ < 64 || lines_ < 4 * live) return;
  Rewrite();
}

bool AnalyticsJournal::Rewrite() {
  std::string text;
  size_t lines = 0;
  auto add = [&](const ordered_json& j) {
    text += Dump(j);
    text += '\n';
    ++lines;
  };
  // Each batch's records must be followed directly by its seal, and unsealed records come last,
  // because a seal takes the oldest unsealed records on replay. A batch of 2 plus one loose record
  // gives rec, rec, seal n=2, rec.
  for (const auto& b : batches_) {
    for (const auto& r : b.records) add(ordered_json{{"op", "rec"}, {"r", RecordToJson(r)}});
    add(ordered_json{{"op", "seal"}, {"id", b.id}, {"n", b.records.size()}});
  }
  for (const auto& r : unsealed_) add(ordered_json{{"op", "rec"}, {"r", RecordToJson(r)}});

  if (!WriteFileAtomically(path_, text)) return false;
  // The old descriptor still refers to the file that was replaced, so lines appended through it
  // would never be seen by the next replay.
  Close();
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  lines_ = lines;
  return fd_ >= 0;
}

}  // namespace engine
