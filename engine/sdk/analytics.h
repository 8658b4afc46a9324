#pragma once
// The analytics service stand-in: events with properties, user properties, and the device
// and distinct ids of this installation.
//
// Ids. Both are random 128-bit ids (32 lower-case hex digits) made on the first Init and kept
// in "<data folder>/analytics/ids.json" and, as a second copy, in the preferences database
// (key "AnalyticsIdentity"), so they survive restarts and the damage of either store. A
// damaged ids.json is kept as "ids.json.unreadable" and the ids come back from the copy, or
// from what the damaged file still holds (a file cut short after the ids); only when neither
// has them are new ids made, and the player is told (engine::StoreNotices). A device id
// given in the settings (the app's `--device-id`) replaces the stored device id for that run
// without overwriting the stored one.
//
// Delivery. Every event and user-property change is appended to the queue journal
// "<data folder>/analytics/queue.jsonl" before Track/UserSet return, so a process killed at
// any instant loses nothing that was logged. Events are shipped in batches of at most
// `batchSize` to `receiverUrl` (POST, JSON body {"device_id", "distinct_id", "batch_id",
// "events": [{"name", "kind", "time", "properties"}]}); a batch is sealed with its id in the
// journal before it is first sent, so a batch that was in flight when the process died is
// sent again under the same id after a restart, and the receiver (which accepts a batch id
// once per device) never counts it twice. One batch is in flight at a time, in order.
// Transport failures, HTTP 429 and 5xx are retried with a growing pause (2 s doubling to
// 5 min); a batch the receiver refuses as malformed (other 4xx) is moved to
// "analytics/rejected.jsonl" and logged, so it cannot block the queue.
//
// A damaged queue or profile is kept aside ("….unreadable") before it is replaced, and the
// player is told once.
//
// User properties: the receiver knows only "track" and "user_set" records, so additions are
// accumulated here (the current profile lives in "analytics/profile.json") and shipped as a
// "user_set" of the resulting value.
//
// Main thread only. Before Init every call is dropped (the service is "not initialised").
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/http_types.h"
#include "engine/sdk/analytics_value.h"

namespace engine {

struct AnalyticsSettings {
  // Where batches are POSTed. Empty: events are kept in the queue and not shipped.
  std::string receiverUrl;
  // Fixes the device id for this run (empty: the stored one).
  std::string deviceIdOverride;
  // Sent with every batch (for instance the app's "X-Chat-AppId").
  HttpHeaders headers;
  size_t batchSize = 50;
  // A partial batch is shipped once its oldest event has waited this long (real seconds).
  double flushIntervalSeconds = 10;
  double requestTimeoutSeconds = 30;
  // Start the background shipping loop (a task). Tests turn it off and call Flush().
  bool autoShip = true;
};

// One record as it is queued and shipped.
struct AnalyticsRecord {
  std::string name;  // the event name; "" for user-property records
  std::string kind;  // "track", "user_set" or "report"
  std::string time;  // UTC "yyyy-MM-ddTHH:mm:ss.mmmZ"
  AnalyticsProperties properties;
};

class Analytics {
 public:
  // Loads the ids, the profile and the queue from the data folder and starts shipping.
  // Calling it again re-reads everything (tests restart the service this way).
  static void Init(AnalyticsSettings settings);
  // Forgets the in-memory state and stops shipping; what is queued stays on disk. Listeners
  // stay registered.
  static void Shutdown();
  static bool IsInitialized();

  static const std::string& DeviceId();    // "" before Init
  static const std::string& DistinctId();  // "" before Init
  // The per-install secret the backend issued at this installation's first login ("" when
  // none yet); kept with the ids, in both places, in files only this app may read.
  static const std::string& InstallSecret();
  // Stores the secret with the ids (ignored before Init or when empty).
  static void SetInstallSecret(const std::string& secret);

  static void Track(const std::string& name, const AnalyticsProperties& properties);
  // Queues a field report (kind "report": a crash or an exception the app caught). True once
  // it is in the queue journal on disk, so it will reach the receiver; false before Init or
  // when the journal cannot be written.
  static bool Report(const std::string& name, const AnalyticsProperties& properties);
  // Replaces the listed properties.
  static void UserSet(const AnalyticsProperties& properties);
  // Adds numbers to the listed properties (a missing or non-numeric one counts as 0).
  static void UserAdd(const AnalyticsProperties& properties);
  // The player's current user properties as this installation knows them.
  static const AnalyticsProperties& UserProperties();

  // Ships everything queued now (sealing a partial batch), one batch after another; ends a
  // running retry pause. Nothing happens while a batch is in flight (shipping continues
  // after its answer).
  static void Flush();
  // Events queued and not yet acknowledged by the receiver (sealed or not).
  static size_t PendingCount();
  // True while a batch request is in flight.
  static bool Shipping();
  // Acknowledged batches since Init.
  static size_t ShippedBatches();

  // Sees every record as it is queued (tests, debug overlays). Returns an id for RemoveListener.
  static uint64_t AddListener(std::function<void(const AnalyticsRecord&)> listener);
  static void RemoveListener(uint64_t id);
};

}  // namespace engine
