/*
 * Turns each account, balance and event operation into one function that runs inside a store
 * transaction, then delivers its outcome through a callback. The public operations build that
 * function and hand it to Run, which executes it in the store and passes the result to Finish,
 * directly or through the dispatcher. A refusal is an ordinary outcome with its code set, decided
 * before the operation changes any balance, while an exception becomes a 500 or 503. The granted
 * and spent totals are updated in callbacks wrapped around the caller's, so a retried transaction
 * is counted once. Pending operations hold a pointer to the ledger, which must outlive them.
 */
#include "server/ledger/gem_ledger.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include <fmt/format.h>

#include "engine/core/log.h"

namespace server {

UnixClock SystemUnixClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

// Shifts the instant by the offset, then divides by the seconds in a day, so two devices can be on
// different days at the same moment.
int64_t LocalDay(int64_t unix_seconds, int tz_offset_hours) {
  int64_t local = unix_seconds + int64_t{tz_offset_hours} * 3600;
  int64_t day = local / 86400;
  // Integer division rounds toward zero. For second 1800 at offset -1, local is -1800 and the
  // quotient 0, but the remainder is negative, so the day becomes -1. An exact multiple such as
  // -86400 has remainder 0 and stays at -1.
  if (local % 86400 < 0) --day;  // floor for instants before 1970
  return day;
}

namespace {

std::string NewUid() {
  // One generator per thread needs no lock. Two draws are combined because random_device yields 32
  // bits and the seed takes 64.
  thread_local std::mt19937_64 rng{std::random_device{}() ^
                                   (uint64_t(std::random_device{}()) << 32)};
  return fmt::format("{:016x}{:016x}", rng(), rng());
}

// Call this after u.gem has been changed and u.id is known, since both are copied from u. The
// applied and requested amounts differ when a clamp cut the change.
LedgerEntry Entry(const UserRecord& u, int64_t applied, int64_t requested, std::string reason,
                  int update_type, std::string report_id, int64_t now) {
  LedgerEntry e;
  e.user_id = u.id;
  e.delta = applied;
  e.requested = requested;
  e.balance = u.gem;
  e.reason = std::move(reason);
  e.update_type = update_type;
  e.report_id = std::move(report_id);
  e.local_day = LocalDay(now, u.tz_offset);
  e.created = now;
  return e;
}

// Sets only the shared status part, so fields filled in earlier, such as the balance, still reach
// the caller.
void Refuse(Status& s, int code, std::string message) {
  s.code = code;
  s.message = std::move(message);
}

constexpr const char* kUnknownDevice = "unknown device: the device has not logged in";

}  // namespace

GemLedger::GemLedger(Store& store, EconomyRules rules, UnixClock clock)
    : store_(store), rules_(std::move(rules)), clock_(std::move(clock)) {}

template <typename Outcome, typename Work>
void GemLedger::Run(Work work, Callback<Outcome> done) {
  // The work and the completion share this outcome, and shared ownership keeps it alive until a
  // dispatched Finish has run.
  auto out = std::make_shared<Outcome>();
  store_.Execute(
      [out, work = std::move(work)](Txn& t) {
        *out = Outcome{};  // a retried work starts from nothing
        work(t, *out);
      },
      [this, out, done = std::move(done)](std::exception_ptr error) mutable {
        if (dispatch_) {
          dispatch_([out, done = std::move(done), error] { Finish(*out, done, error); });
        } else {
          Finish(*out, done, error);
        }
      });
}

// On success the work's outcome is moved to the callback. On failure a fresh outcome is built
// instead, so values from a transaction that did not complete are never reported.
template <typename Outcome>
void GemLedger::Finish(Outcome& out, const Callback<Outcome>& done, std::exception_ptr error) {
  if (!error) {
    done(std::move(out));
    return;
  }
  Outcome failed;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    engine::Log::Error("storage: {}", e.what());
    // Shutdown is recognised by the exact exception text; with any other wording the caller gets
    // 500 instead of 503.
    bool closed = std::string_view(e.what()) == "store is closed";
    failed.code = closed ? 503 : 500;
    failed.message = closed ? "the server is shutting down" : "storage error";
  } catch (...) {
    failed.code = 500;
    failed.message = "storage error";
  }
  done(std::move(failed));
}

// The day comes from u.tz_offset, so the caller must store a newly reported offset in u first.
AccountState GemLedger::StateOf(Txn& t, const UserRecord& u, int64_t now) const {
  AccountState s;
  s.user = u;
  int64_t day = LocalDay(now, u.tz_offset);
  s.could_claim_daily_reward = !t.HasDailyClaim(u.id, day);
  // If the allowance is 3 and 4 rewards are already recorded, this gives 0 rather than -1.
  s.ads_left = std::max<int64_t>(0, rules_.ads_per_day - t.AdRewards(u.id, day));
  return s;
}

UserRecord GemLedger::CreateUser(Txn& t, const std::string& device_id, int64_t now) const {
  UserRecord u;
  u.uid = NewUid();
  u.device_id = device_id;
  u.gem = std::clamp<int64_t>(rules_.welcome_gems, 0, rules_.max_balance);
  u.created = now;
  // The id must be assigned before the ledger entry is built, because the entry copies it.
  u.id = t.InsertUser(u);
  if (u.gem > 0) t.AppendLedger(Entry(u, u.gem, u.gem, "welcome", 0, "", now));
  return u;
}

// The sign picks the total: -3 adds 3 to the spent gems, and 0 changes neither. Relaxed order is
// enough because no other data depends on these counters.
void GemLedger::Count(int64_t applied) {
  if (applied > 0) granted_.fetch_add(applied, std::memory_order_relaxed);
  if (applied < 0) spent_.fetch_add(-applied, std::memory_order_relaxed);
}

// Creates the account on first sight of the device, otherwise refreshes its stored details. An
// existing balance is left untouched.
void GemLedger::Login(LoginInput in, Callback<LoginOutcome> done) {
  auto work = [this, in = std::move(in)](Txn& t, LoginOutcome& out) {
    int64_t now = clock_();
    std::optional<UserRecord> u = t.FindUser(in.device_id);
    if (!u) {
      UserRecord fresh;
      fresh.uid = NewUid();
      fresh.device_id = in.device_id;
      fresh.created = now;
      fresh.gem = std::clamp<int64_t>(rules_.welcome_gems, 0, rules_.max_balance);
      fresh.ta_id = in.ta_id;
      // Set before the welcome entry is built, so that entry falls on the device's own local day.
      fresh.tz_offset = in.tz_offset;
      fresh.app_id = in.app_id;
      fresh.app_version = in.app_version;
      fresh.last_login = now;
      fresh.id = t.InsertUser(fresh);
      if (fresh.gem > 0) t.AppendLedger(Entry(fresh, fresh.gem, fresh.gem, "welcome", 0, "", now));
      u = std::move(fresh);
      out.created = true;
    } else {
      // Empty strings keep the stored values. The offset is overwritten every time, since 0 is a
      // valid offset and cannot mean "not given".
      if (!in.ta_id.empty()) u->ta_id = in.ta_id;
      u->tz_offset = in.tz_offset;
      if (!in.app_id.empty()) u->app_id = in.app_id;
      if (!in.app_version.empty()) u->app_version = in.app_version;
      u->last_login = now;
      t.UpdateUser(*u);
    }
    out.account = StateOf(t, *u, now);
  };
  auto counted = [this, done = std::move(done)](LoginOutcome out) {
    // Only a new account's welcome gems count as granted; otherwise every login would add the
    // whole balance again.
    if (out.ok() && out.created) Count(out.account.user.gem);
    done(std::move(out));
  };
  Run<LoginOutcome>(std::move(work), Callback<LoginOutcome>(std::move(counted)));
}

// Picks a rule by update_type first and by the sign of delta second, then applies the clamped
// change, its ledger entry and its report id in the same transaction.
void GemLedger::ApplyChange(GemChangeInput in, Callback<GemChangeOutcome> done) {
  auto work = [this, in = std::move(in)](Txn& t, GemChangeOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(in.device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    // Filled in before any rule is checked, so refusals and duplicates also carry the current
    // balance. Only an unknown device leaves it empty.
    out.balance = u->gem;
    // Checked ahead of the rules so that resending an accepted daily claim is answered as a
    // duplicate with code 200, not as a 409.
    if (!in.report_id.empty() && t.HasReport(u->id, in.report_id)) {
      out.duplicate = true;
      out.message = "report already applied";
      return;
    }
    int64_t now = clock_();
    int64_t day = LocalDay(now, u->tz_offset);
    int64_t applied = 0;
    std::string reason;
    if (in.update_type == 1) {
      if (in.delta != rules_.daily_reward && in.delta != 2 * rules_.daily_reward) {
        return Refuse(out, 403, fmt::format("a daily reward is {} or {} gems, not {}",
                                            rules_.daily_reward, 2 * rules_.daily_reward, in.delta));
      }
      // The insert is also the test: a false result means this local day already has a claim.
      if (!t.InsertDailyClaim(u->id, day, in.delta, now)) {
        return Refuse(out, 409, "the daily reward was already claimed today");
      }
      reason = "daily_reward";
      applied = in.delta;
    } else if (in.update_type == 2) {
      if (in.delta != rules_.ad_reward) {
        return Refuse(out, 403, fmt::format("an advert reward is {} gems, not {}", rules_.ad_reward,
                                            in.delta));
      }
      int64_t watched = t.AdRewards(u->id, day);
      // With an allowance of 3, a count of 2 passes and is stored as 3, and the next report is
      // refused.
      if (watched >= rules_.ads_per_day) {
        return Refuse(out, 409, fmt::format("no advert rewards left today (allowance {})",
                                            rules_.ads_per_day));
      }
      t.SetAdRewards(u->id, day, watched + 1, now);
      reason = "ad_reward";
      applied = in.delta;
    } else if (in.delta < 0) {
      reason = "spend";
      // Spending 8 from a balance of 5 gives max(-8, -5) = -5, so the balance ends at 0 and the
      // entry still records the requested -8.
      applied = std::max(in.delta, -u->gem);
    } else if (in.delta > 0) {
      const auto& amounts = rules_.gift_amounts;
      if (std::find(amounts.begin(), amounts.end(), in.delta) == amounts.end()) {
        return Refuse(out, 403, fmt::format("a gain of {} gems is not one the app can earn", in.delta));
      }
      int64_t today = t.GiftGems(u->id, day);
      // A gift that would cross the ceiling is refused whole. With a ceiling of 100 and 95 gained
      // today, 5 is accepted and 10 is not.
      if (today + in.delta > rules_.gift_daily_cap) {
        return Refuse(out, 403, fmt::format("the daily ceiling of {} gift gems is reached",
                                            rules_.gift_daily_cap));
      }
      t.SetGiftGems(u->id, day, today + in.delta, now);
      reason = "gift";
      applied = in.delta;
    } else {
      out.message = "nothing to change";
      return;
    }
    // Near the maximum balance only the remaining room is added: with room for 3, a gain of 5
    // applies 3. The daily claim, advert and gift counters still record the full event.
    if (applied > 0) applied = std::min(applied, rules_.max_balance - u->gem);
    u->gem += applied;
    t.UpdateUser(*u);
    int64_t ledger_id = t.AppendLedger(Entry(*u, applied, in.delta, reason, in.update_type,
                                             in.report_id, now));
    // Reached only by applied changes, so a refused report leaves its id unused and may be sent
    // again.
    if (!in.report_id.empty()) t.InsertReport(u->id, in.report_id, ledger_id, now);
    out.balance = u->gem;
    out.applied = applied;
    out.changed = true;
  };
  auto counted = [this, done = std::move(done)](GemChangeOutcome out) {
    if (out.changed) Count(out.applied);
    done(std::move(out));
  };
  Run<GemChangeOutcome>(std::move(work), Callback<GemChangeOutcome>(std::move(counted)));
}

void GemLedger::Grant(std::string device_id, int64_t amount, Callback<GrantOutcome> done) {
  auto work = [this, device_id = std::move(device_id), amount](Txn& t, GrantOutcome& out) {
    int64_t now = clock_();
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) {
      u = CreateUser(t, device_id, now);
      out.created = true;
    }
    // Taking 50 from a balance of 20 applies -20. For an account just created, the amount comes on
    // top of the welcome gems, as a second ledger entry.
    int64_t applied = amount < 0 ? std::max(amount, -u->gem) : std::min(amount, rules_.max_balance - u->gem);
    u->gem += applied;
    t.UpdateUser(*u);
    t.AppendLedger(Entry(*u, applied, amount, "admin", 0, "", now));
    out.user = *u;
    out.applied = applied;
  };
  Run<GrantOutcome>(std::move(work), std::move(done));
}

void GemLedger::ChargeChatReply(std::string device_id, bool lite, Callback<ChargeOutcome> done) {
  auto work = [this, device_id = std::move(device_id), lite](Txn& t, ChargeOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    int64_t now = clock_();
    ChatUsage usage = t.GetChatUsage(u->id);
    int64_t cost = 0;
    if (lite) {
      ++usage.lite_replies;
      // Keeps the divisor at 1 or more, since a configured 0 would make the modulo below
      // undefined.
      int64_t per = std::max<int64_t>(1, rules_.lite_replies_per_gem);
      // The count already includes this reply. With 5 replies per gem, replies 1, 6 and 11 cost a
      // gem and those between are free.
      cost = (usage.lite_replies - 1) % per == 0 ? 1 : 0;
    } else {
      ++usage.pro_replies;
      cost = rules_.pro_reply_cost;
    }
    // Saved for free replies too, or the position within the run would never advance.
    t.SetChatUsage(u->id, usage, now);
    // A cost of 1 on an empty balance applies 0. The reply is not refused, and its ledger entry
    // shows -1 requested and 0 applied.
    int64_t applied = -std::min(cost, u->gem);
    if (cost > 0) {
      u->gem += applied;
      t.UpdateUser(*u);
      t.AppendLedger(Entry(*u, applied, -cost, "ai_reply", 0, "", now));
    }
    out.balance = u->gem;
    out.charged = -applied;
  };
  auto counted = [this, done = std::move(done)](ChargeOutcome out) {
    if (out.ok()) Count(-out.charged);
    done(std::move(out));
  };
  Run<ChargeOutcome>(std::move(work), Callback<ChargeOutcome>(std::move(counted)));
}

void GemLedger::Show(std::string device_id, Callback<ShowOutcome> done) {
  auto work = [this, device_id = std::move(device_id)](Txn& t, ShowOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    out.account = StateOf(t, *u, clock_());
    out.chat = t.GetChatUsage(u->id);
  };
  Run<ShowOutcome>(std::move(work), std::move(done));
}

void GemLedger::ReadLedger(std::string device_id, int limit, Callback<LedgerOutcome> done) {
  auto work = [device_id = std::move(device_id), limit](Txn& t, LedgerOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    out.user = *u;
    out.entries = t.ReadLedger(u->id, limit);
  };
  Run<LedgerOutcome>(std::move(work), std::move(done));
}

void GemLedger::RecordEvents(EventBatch batch, Callback<EventsOutcome> done) {
  auto work = [this, batch = std::move(batch)](Txn& t, EventsOutcome& out) {
    int64_t now = clock_();
    auto count = static_cast<int64_t>(batch.events.size());
    // Registering the batch first detects a resend before any event is stored. Being in the same
    // transaction, the registration and the events stand or fall together.
    if (!t.InsertEventBatch(batch.device_id, batch.batch_id, count, now)) {
      out.duplicate = true;
      out.message = "batch already received";
      return;
    }
    for (const AnalyticsEvent& src : batch.events) {
      // Works on a copy because the captured batch is const and a retried transaction needs it
      // intact.
      AnalyticsEvent e = src;
      e.device_id = batch.device_id;
      e.distinct_id = batch.distinct_id;
      e.batch_id = batch.batch_id;
      e.received = now;
      t.InsertEvent(e);
    }
    out.accepted = count;
  };
  Run<EventsOutcome>(std::move(work), std::move(done));
}

// Reads by device id without looking up a user, so a device with no account is not refused with
// 404.
void GemLedger::ReadEvents(std::string device_id, int limit, Callback<EventsOutcome> done) {
  auto work = [device_id = std::move(device_id), limit](Txn& t, EventsOutcome& out) {
    out.events = t.ReadEvents(device_id, limit);
  };
  Run<EventsOutcome>(std::move(work), std::move(done));
}

}  // namespace server
