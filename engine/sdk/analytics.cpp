/*
 * Keeps an install's analytics identity and user profile on disk, queues event records in a
 * journal, and posts them in batches to a receiver. Records reach the journal through Queue;
 * ShipNext seals them into a batch and sends the oldest one; OnShipped judges the answer, and
 * either goes on to the next batch or sets a pause before a retry. All functions work on the one
 * Service returned by S(), and at most one request is in flight per run. Init must come before
 * tracking, and the generation number keeps callbacks and loops of an earlier run from touching
 * the current one.
 */
#include "engine/sdk/analytics.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/store_notices.h"
#include "engine/core/time.h"
#include "engine/net/http_client.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/analytics_journal.h"
#include "engine/sdk/unique_id.h"
#include "engine/task/tasks.h"

namespace engine {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The pause after a failed delivery doubles from the first value up to the cap: 2, 4, 8, 16, 32,
// 64, 128, 256, then 300 seconds. An accepted batch sets it back to 2.
constexpr double kFirstRetrySeconds = 2;
constexpr double kMaxRetrySeconds = 300;
constexpr double kLoopSeconds = 1;
// The preferences key of the identity's second copy (the same JSON as ids.json).
constexpr const char* kIdentityPrefKey = "AnalyticsIdentity";

struct Service {
  bool initialized = false;
  uint64_t generation = 0;  // bumped by Init/Shutdown; late callbacks of older runs are ignored
  AnalyticsSettings settings;
  std::string folder;
  std::string deviceId, distinctId;
  std::string storedDeviceId;  // the stored one (deviceId may be the run's override)
  std::string installSecret;
  AnalyticsProperties profile;
  AnalyticsJournal journal;
  // True from just before a request is sent until its answer arrives; ShipNext does nothing
  // meanwhile, so batches leave one at a time and in order.
  bool inFlight = false;
  // Makes ShipNext seal a batch that is neither full nor old. It stays set across several batches
  // until the queue is empty or a delivery fails.
  bool flushRequested = false;
  double retryAt = 0;  // real time before which nothing is sent after a failure
  double retryPause = kFirstRetrySeconds;
  double oldestUnsealedAt = -1;  // real time the oldest unsealed record was queued
  size_t shipped = 0;
  TaskHandle loop;
  uint64_t nextListener = 1;
  std::map<uint64_t, std::function<void(const AnalyticsRecord&)>> listeners;
};

Service& S() {
  static Service s;
  return s;
}

// The accessors return references, so the "not initialized" answer needs a string that outlives
// the call.
const std::string& Empty() {
  static const std::string e;
  return e;
}

// ISO 8601 in UTC with milliseconds, such as 2024-03-05T07:08:09.042Z; the zero padding makes the
// texts sort in time order.
std::string UtcTimeText() {
  DateTime t = WallClock::UtcDateTime();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.millisecond);
  return buf;
}

json PropertiesJson(const AnalyticsProperties& props) {
  json j = json::object();
  // The key is captured by name (not as a structured binding) for compilers that reject that.
  for (const auto& entry : props) {
    const auto& k = entry.first;
    std::visit([&](const auto& x) { j[k] = x; }, entry.second.value());
  }
  return j;
}

// The identity: ids.json in the analytics folder and a copy in the preferences database
// (another file, another format), so one damaged store never makes a new account.
struct Identity {
  std::string device, distinct, secret;
  // The secret is left out on purpose: an identity without one is still usable, and
  // SetInstallSecret can add it later.
  bool Complete() const { return !device.empty() && !distinct.empty(); }
  bool operator==(const Identity&) const = default;
};

// The JSON library's default object sorts its keys, so equal identities give equal text.
// StoreIdentity relies on this when it compares texts to decide whether to write.
std::string IdentityJson(const Identity& id) {
  json j = {{"device_id", id.device}, {"distinct_id", id.distinct}};
  if (!id.secret.empty()) j["install_secret"] = id.secret;
  return j.dump();
}

std::optional<Identity> ParseIdentity(const std::string& text) {
  // With exceptions turned off, bad JSON gives a discarded value that is not an object, so it ends
  // in nullopt like a missing or non-string id. A missing or non-string secret is accepted and
  // left empty.
  json j = json::parse(text, nullptr, false);
  if (!j.is_object() || !j.value("device_id", json()).is_string() || !j.value("distinct_id", json()).is_string())
    return std::nullopt;
  Identity id{j["device_id"].get<std::string>(), j["distinct_id"].get<std::string>(), {}};
  if (j.value("install_secret", json()).is_string()) id.secret = j["install_secret"].get<std::string>();
  if (!id.Complete()) return std::nullopt;
  return id;
}

// What a damaged ids file still holds: each value whose key and all of the value survived
// — up to its closing quote, or, for the two ids (always 32 hex digits), a file cut short
// right after the last digit. A file cut short mid-value gives nothing for that key.
Identity SalvageIdentity(const std::string& text) {
  auto field = [&](const std::string& key, bool fixedHexId) -> std::string {
    static const std::regex value(R"re(^\s*:\s*"([0-9A-Za-z_\-]{1,128})("?))re");
    static const std::regex hexId("[0-9a-f]{32}");
    const std::string quoted = "\"" + key + "\"";
    // Tries every occurrence of the quoted key, since the first one may not be followed by a
    // usable value.
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
      std::smatch m;
      std::string rest = text.substr(at + quoted.size(), 200);
      if (!std::regex_search(rest, m, value)) continue;
      const bool closed = m[2].length() == 1;
      // Both conditions are needed: the match must reach the end of the excerpt, and the excerpt,
      // cut at 200 characters, must reach the end of the file.
      const bool atEnd = static_cast<size_t>(m.position(0) + m.length(0)) == rest.size() &&
                         at + quoted.size() + rest.size() == text.size();
      // An id of 32 hex digits is complete even without its closing quote at the end of the file,
      // while 31 digits are refused. The secret has no fixed length, so a cut one can't be told
      // from a whole one; it needs its closing quote and at least 8 characters.
      if (fixedHexId ? std::regex_match(m[1].str(), hexId) && (closed || atEnd) : closed && m[1].length() >= 8)
        return m[1].str();
    }
    return {};
  };
  return Identity{field("device_id", true), field("distinct_id", true), field("install_secret", false)};
}

std::optional<Identity> PrefsIdentity() {
  std::string text = Prefs::Instance().GetString(kIdentityPrefKey);
  return text.empty() ? std::nullopt : ParseIdentity(text);
}

// Writes the identity to both places (each only when it differs).
void StoreIdentity(Service& s, const Identity& id) {
  fs::path path = fs::path(s.folder) / "ids.json";
  std::string text = IdentityJson(id);
  std::string error;
  auto onDisk = ReadWholeFile(path.string());
  if (!onDisk || *onDisk != text) {
    if (!WriteFileAtomically(path.string(), text, &error, 0600))
      Log::Error("analytics ids cannot be written ({}); the copy in the preferences keeps them", error);
  } else {
    // A file kept from before the secret was stored here: only this app may read it now.
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
  }
  Prefs& prefs = Prefs::Instance();
  if (prefs.GetString(kIdentityPrefKey) != text) {
    prefs.SetString(kIdentityPrefKey, text);
    prefs.Save();
  }
}

void LoadIds(Service& s) {
  fs::path path = fs::path(s.folder) / "ids.json";
  std::error_code ec;
  // symlink_status does not follow links, so a link to a missing target still counts as an
  // existing file. A file that exists but can't be read is thus handled as damaged, not as
  // missing.
  const bool fileExists = fs::exists(fs::symlink_status(path, ec));
  std::optional<std::string> text = ReadWholeFile(path.string());
  std::optional<Identity> id = text ? ParseIdentity(*text) : std::nullopt;
  std::optional<Identity> copy = PrefsIdentity();
  if (!id && fileExists) {
    // Keep the damaged file for support; recover from the copy, else from what it still holds.
    std::string error;
    // Must happen before StoreIdentity below, which writes a new ids.json to the same path.
    std::string aside = MoveFileAside(path.string(), ".unreadable", &error);
    Identity salvaged = text ? SalvageIdentity(*text) : Identity{};
    if (copy) {
      id = copy;
      if (id->secret.empty()) id->secret = salvaged.secret;
      Log::Warning("analytics ids {} are unreadable ({}); recovered from the preferences copy", path.string(),
                   aside.empty() ? error : "kept as " + aside);
    } else if (salvaged.Complete()) {
      id = salvaged;
      Log::Warning("analytics ids {} are damaged ({}); the ids it still held are kept", path.string(),
                   aside.empty() ? error : "kept as " + aside);
    } else {
      Log::Error("analytics ids {} are unreadable and no copy holds them ({}); new ids made", path.string(),
                 aside.empty() ? error : "kept as " + aside);
      StoreNotices::Add(
          "The account stored on this device could not be read, so a new one was started. "
          "A copy of the damaged file was kept for support.");
    }
  } else if (!id && copy) {
    id = copy;
    // The file's ids win over the copy's. The copy's secret is taken over only when both name the
    // same device, so a secret is not paired with another device's id.
    Log::Warning("analytics ids {} are missing; recovered from the preferences copy", path.string());
  } else if (id && copy && id->secret.empty() && !copy->secret.empty() && copy->device == id->device) {
    id->secret = copy->secret;
  }
  // Reached with no identity on a first run, or when the file was damaged and neither the copy nor
  // the salvage gave both ids.
  if (!id) id = Identity{NewUniqueId128(), NewUniqueId128(), {}};
  // Writes whichever store is missing or differs, so a recovery from one store also repairs the
  // other.
  StoreIdentity(s, *id);
  // The override replaces only the id used for sending; the stored id is kept apart so that later
  // writes of ids.json do not save the override.
  s.deviceId = s.settings.deviceIdOverride.empty() ? id->device : s.settings.deviceIdOverride;
  s.storedDeviceId = id->device;
  s.distinctId = id->distinct;
  s.installSecret = id->secret;
}

void LoadProfile(Service& s) {
  s.profile.clear();
  fs::path path = fs::path(s.folder) / "profile.json";
  auto text = ReadWholeFile(path.string());
  if (!text) return;
  json j = json::parse(*text, nullptr, false);
  if (!j.is_object()) {
    std::string error;
    std::string aside = MoveFileAside(path.string(), ".unreadable", &error);
    Log::Error("analytics profile {} is unreadable ({}); starting from an empty profile", path.string(),
               aside.empty() ? error : "kept as " + aside);
    StoreNotices::Add(kDamagedUsageNotice);
    return;
  }
  // Nulls, arrays and nested objects are dropped. Integers are tested before numbers in general
  // because is_number is also true for integers, which would turn a stored 3 into 3.0.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const json& v = it.value();
    if (v.is_boolean()) s.profile[it.key()] = v.get<bool>();
    else if (v.is_number_integer()) s.profile[it.key()] = v.get<int64_t>();
    else if (v.is_number()) s.profile[it.key()] = v.get<double>();
    else if (v.is_string()) s.profile[it.key()] = v.get<std::string>();
  }
}

void SaveProfile(Service& s) {
  fs::path path = fs::path(s.folder) / "profile.json";
  std::string error;
  // Invalid UTF-8 in a value is written as replacement characters; the default handler would
  // throw.
  if (!WriteFileAtomically(path.string(), PropertiesJson(s.profile).dump(-1, ' ', false, json::error_handler_t::replace),
                           &error)) {
    Log::Error("analytics profile cannot be written: {}", error);
  }
}

// Runs the listeners one after another on the caller's stack. An exception derived from
// std::exception is logged and the rest still run. Because a copy is walked, a listener removed
// during the round is still called in it.
void Notify(Service& s, const AnalyticsRecord& r) {
  auto listeners = s.listeners;  // a listener may add or remove listeners
  for (auto& [id, fn] : listeners) {
    try {
      fn(r);
    } catch (const std::exception& e) {
      Log::Error("analytics listener failed: {}", e.what());
    }
  }
}

void ShipNext();

// True when the record is in the queue journal on disk.
bool Queue(AnalyticsRecord r) {
  Service& s = S();
  // Checked before Append: only the first record of an empty queue starts the age that ShipNext
  // compares with the flush interval.
  if (s.journal.Unsealed().empty()) s.oldestUnsealedAt = RealClock::Now();
  const bool kept = s.journal.Append(r);
  Notify(s, r);
  if (s.journal.Unsealed().size() >= s.settings.batchSize) ShipNext();
  return kept;
}

// What an answer of the receiver means for the batch in flight.
enum class Verdict { Accepted, Retry, Rejected };

// Sorts answers by HTTP status first, then by the "code" field in the body. Status 503 is retried
// and 404 is rejected. Status 200 with an HTML page is retried, and status 200 with code 400 is
// rejected. A code that is not an integer becomes -1 and is retried.
Verdict Judge(const HttpResponse& r) {
  if (r.status == 0 || r.status == 408 || r.status == 429 || r.status >= 500) return Verdict::Retry;
  if (r.status >= 400) return Verdict::Rejected;
  json j = json::parse(r.body, nullptr, false);
  if (!j.is_object() || !j.contains("code")) return Verdict::Retry;  // not the receiver (a portal, a proxy)
  const json& code = j["code"];
  int c = code.is_number_integer() ? code.get<int>() : -1;
  if (c == 200) return Verdict::Accepted;
  if (c == 429 || c >= 500 || c < 0) return Verdict::Retry;
  return Verdict::Rejected;
}

// Appends the body as one line to rejected.jsonl, so refused events stay on the device although
// the queue moves on.
void MoveAside(Service& s, const AnalyticsBatch& b, const std::string& why) {
  fs::path path = fs::path(s.folder) / "rejected.jsonl";
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << AnalyticsBatchBody(b, s.deviceId, s.distinctId) << "\n";
  Log::Error("analytics batch {} ({} events) refused by the receiver: {}; kept in {}", b.id, b.records.size(), why,
             path.string());
}

void OnShipped(uint64_t generation, const std::string& batchId, HttpResponse r) {
  Service& s = S();
  // Checked before inFlight is cleared; otherwise a late answer from an earlier run would clear
  // the flag of a request the current run has in flight.
  if (generation != s.generation) return;
  s.inFlight = false;
  if (s.journal.Batches().empty() || s.journal.Batches().front().id != batchId) return;
  switch (Judge(r)) {
    case Verdict::Accepted:
      s.journal.Ack(batchId);
      ++s.shipped;
      s.retryPause = kFirstRetrySeconds;
      s.retryAt = 0;
      break;
    case Verdict::Rejected:
      // Comes before Ack because it reads the batch through a reference into the journal.
      MoveAside(s, s.journal.Batches().front(), r.error.empty() ? r.body : r.error);
      s.journal.Ack(batchId);
      break;
    case Verdict::Retry:
      Log::Warning("analytics batch {} not delivered ({}); retrying in {} s", batchId,
                   r.error.empty() ? r.body.substr(0, 200) : r.error, s.retryPause);
      // A first failure at time 100 allows the next try at 102 and leaves the pause at 4. The
      // batch stays at the front of the journal, and returning here skips the ShipNext call below,
      // which the pause would hold back anyway.
      s.retryAt = RealClock::Now() + s.retryPause;
      s.retryPause = std::min(s.retryPause * 2, kMaxRetrySeconds);
      s.flushRequested = false;
      return;
  }
  ShipNext();
}

// Sends the oldest batch, sealing one first when none is waiting and a batch is due.
void ShipNext() {
  Service& s = S();
  // With no receiver URL nothing is sealed or sent, and records stay in the journal.
  if (!s.initialized || s.inFlight || s.settings.receiverUrl.empty()) return;
  if (s.retryAt > 0 && RealClock::Now() < s.retryAt) return;
  if (s.journal.Batches().empty()) {
    const size_t queued = s.journal.Unsealed().size();
    if (queued == 0) {
      s.flushRequested = false;
      return;
    }
    bool full = queued >= s.settings.batchSize;
    bool old = s.oldestUnsealedAt >= 0 && RealClock::Now() - s.oldestUnsealedAt >= s.settings.flushIntervalSeconds;
    if (!full && !old && !s.flushRequested) return;
    // Takes at most one batch's worth. With a batch size of 20 and 45 queued records, a flush
    // sends 20, 20 and 5, as each accepted answer calls ShipNext again. Without a flush the last 5
    // wait until they are old enough or more arrive.
    s.journal.Seal(std::min(queued, s.settings.batchSize), NewUniqueId128());
    // Records left over start a new waiting time from now, as their own queue times are not kept
    // here.
    s.oldestUnsealedAt = s.journal.Unsealed().empty() ? -1 : RealClock::Now();
  }
  const AnalyticsBatch& b = s.journal.Batches().front();
  HttpRequest req;
  req.method = "POST";
  req.url = s.settings.receiverUrl;
  req.headers = s.settings.headers;
  req.headers.emplace_back("Content-Type", "application/json");
  req.body = AnalyticsBatchBody(b, s.deviceId, s.distinctId);
  req.timeoutSeconds = s.settings.requestTimeoutSeconds;
  // Set before Send, so an answer delivered during the call itself would still clear it
  // afterwards.
  s.inFlight = true;
  uint64_t generation = s.generation;
  // The callback gets copies of the id and generation, since the journal may have changed by the
  // time the answer comes.
  std::string id = b.id;
  HttpClient::Instance().Send(std::move(req), [generation, id](HttpResponse r) {
    OnShipped(generation, id, std::move(r));
  });
}

// Polls ShipNext so that the flush interval and retry pauses take effect even when no new record
// arrives. The generation is tested again after the wait because Shutdown or Init may have run
// during it.
Task<void> ShipLoop(uint64_t generation) {
  while (S().generation == generation) {
    co_await RealDelay(kLoopSeconds);
    if (S().generation != generation) co_return;
    ShipNext();
  }
}

}  // namespace

void Analytics::Init(AnalyticsSettings settings) {
  Shutdown();
  Service& s = S();
  s.settings = std::move(settings);
  // A size of 0 would make every queue count as full while Seal was asked for no records.
  if (s.settings.batchSize == 0) s.settings.batchSize = 1;
  s.folder = DataFolder::File("analytics");
  LoadIds(s);
  LoadProfile(s);
  s.journal.Open((fs::path(s.folder) / "queue.jsonl").string());
  // Records left from an earlier run count as queued now, so they wait up to one full flush
  // interval unless a batch fills or a flush is asked for.
  s.oldestUnsealedAt = s.journal.Unsealed().empty() ? -1 : RealClock::Now();
  s.initialized = true;
  if (size_t waiting = s.journal.PendingCount(); waiting > 0) {
    Log::Info("analytics: {} events from an earlier run are waiting to be shipped", waiting);
  }
  if (s.settings.autoShip) {
    s.loop = Spawn(ShipLoop(s.generation), "analytics shipping");
    ShipNext();
  }
}

// Ends the run and resets its state; bumping the generation makes the loop and any pending answer
// stop at their next check. Listeners and their ids are kept, so they go on receiving records
// after a new Init.
void Analytics::Shutdown() {
  Service& s = S();
  ++s.generation;
  s.loop.Stop();
  s.loop = {};
  s.journal.Close();
  s.initialized = false;
  s.inFlight = false;
  s.flushRequested = false;
  s.retryAt = 0;
  s.retryPause = kFirstRetrySeconds;
  s.shipped = 0;
  s.deviceId.clear();
  s.distinctId.clear();
  s.storedDeviceId.clear();
  s.installSecret.clear();
  s.profile.clear();
}

bool Analytics::IsInitialized() { return S().initialized; }
const std::string& Analytics::DeviceId() { return S().initialized ? S().deviceId : Empty(); }
const std::string& Analytics::DistinctId() { return S().initialized ? S().distinctId : Empty(); }
const std::string& Analytics::InstallSecret() { return S().initialized ? S().installSecret : Empty(); }

void Analytics::SetInstallSecret(const std::string& secret) {
  Service& s = S();
  if (!s.initialized || secret.empty() || secret == s.installSecret) return;
  s.installSecret = secret;
  // Uses the stored device id, not deviceId, which may be this run's override.
  StoreIdentity(s, Identity{s.storedDeviceId, s.distinctId, secret});
}

// Drops the result of Queue; callers that need to know whether the record was kept use Report.
void Analytics::Track(const std::string& name, const AnalyticsProperties& properties) {
  if (!S().initialized) return;
  Queue(AnalyticsRecord{name, "track", UtcTimeText(), properties});
}

bool Analytics::Report(const std::string& name, const AnalyticsProperties& properties) {
  if (!S().initialized) return false;
  return Queue(AnalyticsRecord{name, "report", UtcTimeText(), properties});
}

// Merges the values into the profile and saves it, then queues a record with just the given
// properties, not the whole profile.
void Analytics::UserSet(const AnalyticsProperties& properties) {
  Service& s = S();
  if (!s.initialized || properties.empty()) return;
  for (const auto& [k, v] : properties) s.profile[k] = v;
  SaveProfile(s);
  Queue(AnalyticsRecord{"user_set", "user_set", UtcTimeText(), properties});
}

// Adds on the device and queues the new totals as a user_set record, not the increments. With a
// stored 5, adding 2 sends 7, and adding 0.5 instead sends 5.5. The sum stays an integer only if
// the increment is one and the stored value is an integer or not a number; a missing key counts
// from 0.
void Analytics::UserAdd(const AnalyticsProperties& properties) {
  Service& s = S();
  if (!s.initialized || properties.empty()) return;
  AnalyticsProperties result;
  for (const auto& [k, v] : properties) {
    auto it = s.profile.find(k);
    const AnalyticsValue current = it == s.profile.end() ? AnalyticsValue(0) : it->second;
    bool integral = std::holds_alternative<int64_t>(v.value()) &&
                    (!current.IsNumber() || std::holds_alternative<int64_t>(current.value()));
    AnalyticsValue sum = integral ? AnalyticsValue(static_cast<long long>(current.AsNumber()) +
                                                   std::get<int64_t>(v.value()))
                                  : AnalyticsValue(current.AsNumber() + v.AsNumber());
    s.profile[k] = sum;
    result[k] = sum;
  }
  SaveProfile(s);
  Queue(AnalyticsRecord{"user_set", "user_set", UtcTimeText(), result});
}

// A reference to the live profile: later UserSet and UserAdd calls show through it, and Shutdown
// empties it.
const AnalyticsProperties& Analytics::UserProperties() { return S().profile; }

// Skips a retry pause that is running, but leaves its length unchanged for the next failure. It
// does not wait for delivery; if a request is in flight, the flag is acted on once that answer is
// accepted or rejected.
void Analytics::Flush() {
  Service& s = S();
  if (!s.initialized) return;
  s.flushRequested = true;
  s.retryAt = 0;
  ShipNext();
}

size_t Analytics::PendingCount() { return S().initialized ? S().journal.PendingCount() : 0; }
bool Analytics::Shipping() { return S().inFlight; }
size_t Analytics::ShippedBatches() { return S().shipped; }

// Ids start at 1 and are not reused, even after Shutdown, so 0 can stand for "no listener".
uint64_t Analytics::AddListener(std::function<void(const AnalyticsRecord&)> listener) {
  uint64_t id = S().nextListener++;
  S().listeners[id] = std::move(listener);
  return id;
}

void Analytics::RemoveListener(uint64_t id) { S().listeners.erase(id); }

}  // namespace engine
