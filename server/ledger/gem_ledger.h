#pragma once
// The gem ledger: the server is the authority on every device's balance. Each operation runs
// as one storage transaction (the balance and its ledger entry commit together) and reports
// its outcome through a callback, which runs after the commit is durable. Reads (a returning
// login that changes nothing, Show, the ledger and event listings) run on read connections and
// never wait for the writer or its fsync.
//
// Rules: a new device starts from the welcome balance (the app's claim is ignored), within the
// per-address daily caps; spending is applied and clamped at 0; the daily reward (5, or 10
// doubled) counts once per local day; advert rewards are 2 gems up to the day's allowance; any
// other gain must be an amount the app can earn, within a daily ceiling; a report id is applied
// once. An AI reply is paid by a hold taken before the model is asked (settled when the reply
// is delivered, released when it is not). Once an account holds an install secret, gem and AI
// calls must carry it.
//
// Local days: UTC shifted by the account's offset in minutes. The offset follows the one the
// app reports at login (tz_offset_minutes, else tz_offset hours) by at most kOffsetStepMinutes
// per kOffsetStepSeconds, and the day never goes back past the newest day a reward counted on,
// so changing the reported offset opens no extra day and a summer-time hour loses none.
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
  // Per client address and UTC day (0 = no cap; calls without an address are not counted):
  int64_t new_accounts_per_address = 100;  // new accounts; beyond, a new device's login is refused
  int64_t welcomes_per_address = 20;       // new accounts given the welcome balance; beyond, 0
  int64_t ai_replies_per_address = 3000;   // AI replies
  int64_t hold_lifetime_seconds = 900;     // an AI reply hold older than this is released
};

// A returning login that changes nothing else records its time when the stored one is at least
// this old (the account's last_login is kept to this precision).
inline constexpr int64_t kLoginTouchSeconds = 60;

// How fast the offset local days are counted with may follow the reported one.
inline constexpr int kOffsetStepMinutes = 60;
inline constexpr int64_t kOffsetStepSeconds = 20 * 3600;

// Envelope code of a gem or AI call without the account's install secret (or with a wrong one),
// once a call has used that secret.
inline constexpr int kCodeBadSecret = 401;

// Unix seconds now; injectable so tests can cross midnights.
using UnixClock = std::function<int64_t()>;
UnixClock SystemUnixClock();

// The local day number (days since 1970-01-01) of an instant for an offset in minutes.
int64_t LocalDay(int64_t unix_seconds, int offset_minutes);
// The offset an account counts days with after a login reporting `reported_minutes` (moves
// u.tz_minutes by at most kOffsetStepMinutes, once per kOffsetStepSeconds).
void FollowReportedOffset(UserRecord& u, int reported_minutes, int64_t now);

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
  int tz_offset = 0;            // whole hours (the standard offset, as older apps send it)
  std::optional<int> tz_minutes = std::nullopt;  // the current offset in minutes, summer time included
  std::string app_id;
  std::string app_version;
  std::string address{};       // the client address (empty: not counted)
};

struct LoginOutcome : Status {
  AccountState account;
  bool created = false;
  bool welcomed = false;       // a new account given the welcome balance
  std::string install_secret;  // issued to a new account, once
  int64_t touch_login_at = 0;  // a read login: the login time to record after the reply (0: none)
};

struct GemChangeInput {
  std::string device_id;
  int64_t delta = 0;
  int update_type = 0;         // 0 none, 1 daily reward, 2 advert
  std::string report_id;       // empty = none
  std::optional<std::string> secret = std::nullopt;  // the install secret the call carried
};

// One AI reply to reserve.
struct ChatCall {
  std::string device_id;
  bool lite = false;
  std::string address{};                            // the client address (empty: not counted)
  std::optional<std::string> secret = std::nullopt;  // the install secret the call carried
};

struct HoldOutcome : Status {
  int64_t hold_id = 0;
  int64_t cost = 0;            // gems taken by the hold
  int64_t balance = 0;         // after the hold (also on a 402 refusal: the unchanged balance)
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
  int64_t charged = 0;         // settle: gems the reply cost (0 for a lite reply its run paid)
  int64_t refunded = 0;        // release: gems given back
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

struct FindOutcome : Status {
  std::vector<UserRecord> users;
};

struct EraseOutcome : Status {
  ErasedDevice erased;
};

struct PurgeOutcome : Status {
  int64_t events = 0;        // analytics events deleted
  int64_t address_days = 0;  // per-address day counters of past days deleted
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
  // with the welcome balance when the device never logged in. The ledger entry's reason is
  // "admin", or "admin: REASON" when one is given.
  void Grant(std::string device_id, int64_t amount, Callback<GrantOutcome> done, std::string reason = {});
  // AI replies. Reserve takes the reply's cost (pro: pro_reply_cost; lite: the first of every
  // run of lite_replies_per_gem pays one gem) before the model is asked, or refuses (402 not
  // enough gems, 401 install secret, 429 the address's daily replies, 404); concurrent reserves
  // of one account are serialised, so N holds never spend more than the balance. Settle makes
  // a hold final when the reply is delivered; Release gives its gems (and its place in a lite
  // run) back when it is not. Holds older than hold_lifetime_seconds are released at the
  // account's next reserve.
  void ReserveChatReply(ChatCall call, Callback<HoldOutcome> done);
  void SettleChatReply(std::string device_id, int64_t hold_id, bool lite, Callback<ChargeOutcome> done);
  void ReleaseChatReply(std::string device_id, int64_t hold_id, Callback<ChargeOutcome> done);
  void Show(std::string device_id, Callback<ShowOutcome> done);
  // Show for a player's call (speech): refuses 401 as gem calls do without the install secret.
  void ShowForCall(std::string device_id, std::optional<std::string> secret, Callback<ShowOutcome> done);
  void ReadLedger(std::string device_id, int limit, Callback<LedgerOutcome> done);
  // Stores a batch once per (device, batch id); a resent batch is acknowledged as duplicate.
  void RecordEvents(EventBatch batch, Callback<EventsOutcome> done);
  void ReadEvents(std::string device_id, int limit, Callback<EventsOutcome> done);

  // Data lifecycle. Accounts whose device id begins with `prefix`, at most `limit`.
  void FindAccounts(std::string prefix, int limit, Callback<FindOutcome> done);
  // A privacy request: removes the device's account with its ledger and everything kept per
  // account, and its analytics events. The device is remembered by a hash of its id only: if
  // it logs in again it gets a new, empty account and no second welcome. 404 when nothing was
  // kept of the device.
  void Erase(std::string device_id, Callback<EraseOutcome> done);
  // Deletes the analytics events received before `before` (unix seconds), and the per-address
  // counters of days before yesterday (UTC).
  void PurgeEvents(int64_t before, Callback<PurgeOutcome> done);

  // Where outcome callbacks run: by default on the storage thread right after the commit; the
  // server hands them to its network threads so that the storage thread only stores. Set
  // before any operation starts.
  void SetDispatcher(Dispatcher dispatch) { dispatch_ = std::move(dispatch); }

  const EconomyRules& rules() const { return rules_; }
  // Gems granted and spent through this instance since start (for /metrics).
  int64_t gems_granted() const { return granted_.load(std::memory_order_relaxed); }
  int64_t gems_spent() const { return spent_.load(std::memory_order_relaxed); }
  // New accounts made, new accounts refused by the address cap, new accounts left without the
  // welcome balance by the address cap (for /metrics).
  int64_t accounts_created() const { return accounts_created_.load(std::memory_order_relaxed); }
  int64_t accounts_refused() const { return accounts_refused_.load(std::memory_order_relaxed); }
  int64_t welcomes_withheld() const { return welcomes_withheld_.load(std::memory_order_relaxed); }

 private:
  template <typename Outcome, typename Work>
  void Run(Work work, Callback<Outcome> done);
  // The same as a read (Store::Read): off the writer's queue unless the work writes.
  template <typename Outcome, typename Work>
  void RunRead(Work work, Callback<Outcome> done);
  template <typename Outcome>
  static void Finish(Outcome& out, const Callback<Outcome>& done, std::exception_ptr error);
  AccountState StateOf(Txn& t, const UserRecord& u, int64_t now) const;
  int64_t ReleaseHold(Txn& t, UserRecord& u, const ChatHold& h, int64_t now) const;
  UserRecord CreateUser(Txn& t, const std::string& device_id, int64_t now) const;
  void Count(int64_t applied);

  Store& store_;
  EconomyRules rules_;
  UnixClock clock_;
  Dispatcher dispatch_;
  std::atomic<int64_t> granted_{0};
  std::atomic<int64_t> spent_{0};
  std::atomic<int64_t> accounts_created_{0};
  std::atomic<int64_t> accounts_refused_{0};
  std::atomic<int64_t> welcomes_withheld_{0};
};

// The local day a reward counts on now: the account's local day, never before its newest
// rewarded day.
int64_t RewardDay(const UserRecord& u, int64_t now);

}  // namespace server
