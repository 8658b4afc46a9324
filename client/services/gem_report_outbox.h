#pragma once
// Gem change reports on their way to the backend (PUT "/api/v1/users").
//
// Every report is written to the preferences store (key "GemReportOutbox") before it is
// sent and stays there until the server has answered it, so a report survives a failed
// network, a crash and a restart. Each carries a client-made "report_id" after the
// documented keys; the server applies an id once, so sending a report again after a lost
// reply never counts it twice. Reports are sent one at a time, in the order they were made.
//
// Outcomes of one attempt:
//   - the server applied it (code 200), found it a duplicate, or refused it for good
//     (a grant the app cannot earn, an allowance already used, a malformed body): it leaves
//     the outbox; a reply that carries the balance ("data"."gem") is handed to the balance
//     hook, which adopts it (UserInfoManager::AdoptServerGem);
//   - no answer, HTTP 429 or 5xx, or "unknown device" (the device has not logged in yet):
//     it stays, and sending stops; it is retried after a pause (5 s doubling to 1 min),
//     after the next successful login, when the app regains focus, or on Flush().
// Each attempt logs "通知服务器消耗金币成功" or "通知服务器消耗金币失败".
//
// Main thread. A report is enqueued without saving the store, so the caller's own save of
// the balance writes both in one transaction (UserInfoManager does that); Add() saves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "engine/task/scheduler.h"
#include "engine/task/task.h"

namespace solvane {

struct GemReport {
  std::string report_id;
  int gem = 0;          // the signed change
  std::string device_id;
  int update_type = 0;  // 1 daily reward, 2 rewarded advert, 0 none (key left out)
};

class GemReportOutbox : public SingletonClass<GemReportOutbox> {
 public:
  static constexpr const char* kPrefKey = "GemReportOutbox";
  static constexpr double kFirstRetrySeconds = 5;
  static constexpr double kMaxRetrySeconds = 60;

  ~GemReportOutbox() override;

  // Stores the report (with a fresh report_id when it has none) without saving the store.
  // Sending starts with the next Kick() or Add().
  void Enqueue(GemReport report);
  // Enqueue, save the store, and start sending.
  void Add(GemReport report);
  // Starts sending unless a report is in flight or a retry pause is running.
  void Kick();
  // Ends a running retry pause and starts sending (the network is known to be back).
  void SendNow();
  // Sends every queued report in order, ignoring a running retry pause. True when the
  // outbox is empty afterwards; false when a report could not be delivered (it stays).
  engine::Task<bool> Flush();

  // Reports not yet answered, oldest first.
  const std::vector<GemReport>& Pending() const;
  // The sum of their changes: what the server has not applied yet.
  int PendingDelta() const;
  bool Sending() const { return _sending; }

  // Called with the balance of each reply that carries one, after the report left the
  // outbox (so PendingDelta counts only what is still waiting).
  std::function<void(int serverGem)> OnServerBalance;

  // Reads the stored outbox again (start-up; tests simulate a restart).
  void Reload();

 private:
  friend class SingletonClass<GemReportOutbox>;
  GemReportOutbox();
  enum class Attempt { Done, Retry };
  engine::Task<Attempt> SendOne(GemReport report);
  engine::Task<bool> Drain();
  engine::Task<void> RetryAfterPause(double seconds);
  void Store();

  std::vector<GemReport> _pending;
  bool _sending = false;
  bool _retryWaiting = false;  // a retry pause is running
  engine::TaskHandle _retry;
  double _retryPause = kFirstRetrySeconds;
  uint64_t _focusListener = 0;
};

}  // namespace solvane
