#pragma once
// The gem ledger: the server is the authority on every device's balance. Each operation runs
// as one storage transaction (the balance and its ledger entry commit together) and reports
// its outcome through a callback, which runs on a storage thread after the commit is durable.
//
// Rules: a new device starts from the welcome balance (the app's claim is ignored); spending is
// applied and clamped at 0; the daily reward (5, or 10 doubled) counts once per local day, the
// local day being UTC plus the device's reported whole-hour offset; advert rewards are 2 gems
// up to the day's allowance; any other gain must be an amount the app can earn, within a daily
// ceiling; a report id is applied once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace server {

struct EconomyRules {
  int64_t welcome_gems = 20;
  int64_t daily_reward = 5;              // a doubled claim gives twice this
  int64_t ad_reward = 2;
  int64_t ads_per_day = 3;
  std::vector<int64_t> gift_amounts = {2, 5, 10};  // favor gift, level-up gifts, promoted app
  int64_t gift_daily_cap = 100;          // most gift gems one device may gain in a local day
  int64_t max_balance = 2147483647;      // the app keeps a 32-bit balance
  int64_t pro_reply_cost = 1;            // gems per pro AI reply
  int64_t lite_replies_per_gem = 5;      // lite AI replies per gem (the first of each run pays)
};

// Unix seconds now; injectable so tests can cross midnights.
using UnixClock = std::function<int64_t()>;
UnixClock SystemUnixClock();

// The local day number (days since 1970-01-01) of an instant for a whole-hour UTC offset.
int64_t LocalDay(int64_t unix_seconds, int tz_offset_hours);

// Common to every outcome: "code" and "message" of the reply envelope.
struct Status {
  int code = 200;               // 200 done; 403 refused; 404 unknown device; 409 used up; 500/503
  std::string message = "ok";
  bool ok() const { return code == 200; }
};

struct AccountState {
  UserRecord user;
  bool could_claim_daily_reward = false;
  int64_t ads_left = 0;        // advert rewards still allowed today
};

struct LoginInput {
  std::string device_id;
  std::string ta_id;
  int64_t claimed_gem = 0;     // the app's local balance; recorded nowhere, never trusted
  int tz_offset = 0;
  std::string app_id;
  std::string app_version;
};

struct LoginOutcome : Status {
  AccountState account;
  bool created = false;
};

struct GemChangeInput {
  std::string device_id;
  int64_t delta = 0;
  int update_type = 0;         // 0 none, 1 daily reward, 2 advert
  std::string report_id;       // empty = none
};

struct GemChangeOutcome : Status {
  std::optional<int64_t> balance;  // after the change (or unchanged on refusal/duplicate)
  int64_t applied = 0;             // signed change applied
  bool changed = false;            // a ledger entry was written
  bool duplicate = false;          // the report id was already applied
};

struct GrantOutcome : Status {
  UserRecord user;
  int64_t applied = 0;
  bool created = false;
};

struct ChargeOutcome : Status {
  int64_t balance = 0;
  int64_t charged = 0;         // gems taken (0 for a free lite reply or an empty balance)
};

struct ShowOutcome : Status {
  AccountState account;
  ChatUsage chat;
};

struct LedgerOutcome : Status {
  UserRecord user;
  std::vector<LedgerEntry> entries;
};

struct EventBatch {
  std::string device_id;
  std::string distinct_id;
  std::string batch_id;
  std::vector<AnalyticsEvent> events;  // received/ids filled in by the ledger
};

struct EventsOutcome : Status {
  int64_t accepted = 0;
  bool duplicate = false;
  std::vector<AnalyticsEvent> events;  // for reads
};

template <typename T>
using Callback = std::function<void(T)>;

// Runs a task on some thread; lets outcome callbacks leave the storage thread.
using Dispatcher = std::function<void(std::function<void()>)>;

class GemLedger {
 public:
  // `store` must outlive the ledger.
  GemLedger(Store& store, EconomyRules rules, UnixClock clock = SystemUnixClock());

  void Login(LoginInput in, Callback<LoginOutcome> done);
  void ApplyChange(GemChangeInput in, Callback<GemChangeOutcome> done);
  // An operator's grant (negative amounts take gems away, clamped at 0). Creates the account
  // with the welcome balance when the device never logged in.
  void Grant(std::string device_id, int64_t amount, Callback<GrantOutcome> done);
  // Charges one accepted AI reply (pro: pro_reply_cost; lite: one gem per
  // lite_replies_per_gem replies), clamped at 0.
  void ChargeChatReply(std::string device_id, bool lite, Callback<ChargeOutcome> done);
  void Show(std::string device_id, Callback<ShowOutcome> done);
  void ReadLedger(std::string device_id, int limit, Callback<LedgerOutcome> done);
  // Stores a batch once per (device, batch id); a resent batch is acknowledged as duplicate.
  void RecordEvents(EventBatch batch, Callback<EventsOutcome> done);
  void ReadEvents(std::string device_id, int limit, Callback<EventsOutcome> done);

  // Where outcome callbacks run: by default on the storage thread right after the commit; the
  // server hands them to its network threads so that the storage thread only stores. Set
  // before any operation starts.
  void SetDispatcher(Dispatcher dispatch) { dispatch_ = std::move(dispatch); }

  const EconomyRules& rules() const { return rules_; }
  // Gems granted and spent through this instance since start (for /metrics).
  int64_t gems_granted() const { return granted_.load(std::memory_order_relaxed); }
  int64_t gems_spent() const { return spent_.load(std::memory_order_relaxed); }

 private:
  template <typename Outcome, typename Work>
  void Run(Work work, Callback<Outcome> done);
  template <typename Outcome>
  static void Finish(Outcome& out, const Callback<Outcome>& done, std::exception_ptr error);
  AccountState StateOf(Txn& t, const UserRecord& u, int64_t now) const;
  UserRecord CreateUser(Txn& t, const std::string& device_id, int64_t now) const;
  void Count(int64_t applied);

  Store& store_;
  EconomyRules rules_;
  UnixClock clock_;
  Dispatcher dispatch_;
  std::atomic<int64_t> granted_{0};
  std::atomic<int64_t> spent_{0};
};

}  // namespace server
