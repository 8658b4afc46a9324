/*
 * Keeps gem balances and their ledger in step by doing each operation as one work function on a
 * store transaction. A public method builds the work, Run or RunRead passes it to the store, and
 * Finish hands the outcome or a storage error to the callback. A work can be run again, so the
 * in-memory totals are touched only in the completion step. A refusal is an ordinary outcome with
 * a code, not an exception, so counters raised before it are put back by hand. An AI reply is
 * reserved first, then either settled or released by its hold id.
 */
#include "server/ledger/gem_ledger.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/ledger/install_secret.h"

namespace server {

UnixClock SystemUnixClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

// Numbers days from 1970 on a clock offset_minutes ahead of UTC. 82800 (23:00) at +120 becomes
// 90000, which is day 1; -1 at offset 0 divides to 0 with remainder -1, so it is lowered to day
// -1.
int64_t LocalDay(int64_t unix_seconds, int offset_minutes) {
  int64_t local = unix_seconds + int64_t{offset_minutes} * 60;
  int64_t day = local / 86400;
  if (local % 86400 < 0) --day;  // floor for instants before 1970
  return day;
}

// Does not fall below the day of the last reward. If a reward was taken on day 100 and an offset
// change makes the local day 99, the result stays 100, where the used allowances are recorded.
int64_t RewardDay(const UserRecord& u, int64_t now) {
  return std::max(LocalDay(now, u.tz_minutes), u.reward_day);
}

// Moves the stored offset towards the reported one by at most kOffsetStepMinutes, and not again
// until kOffsetStepSeconds have passed, so a device cannot jump to another day by reporting a
// distant zone. A tz_changed of 0 means no step is on record and the wait is skipped.
void FollowReportedOffset(UserRecord& u, int reported_minutes, int64_t now) {
  if (reported_minutes == u.tz_minutes) return;
  if (u.tz_changed != 0 && now - u.tz_changed < kOffsetStepSeconds) return;
  u.tz_minutes += std::clamp(reported_minutes - u.tz_minutes, -kOffsetStepMinutes, kOffsetStepMinutes);
  u.tz_changed = now;
}

namespace {

// Gives 128 random bits as 32 hexadecimal digits. The generator is per thread, so it needs no
// lock, and two draws of random_device fill its 64-bit seed.
std::string NewUid() {
  thread_local std::mt19937_64 rng{std::random_device{}() ^
                                   (uint64_t(std::random_device{}()) << 32)};
  return fmt::format("{:016x}{:016x}", rng(), rng());
}

// Call this after u.gem has been changed and u.id assigned, since both are copied as they stand.
// `applied` and `requested` differ when a change was clamped: spending 50 with 30 left records
// -30, -50 and a balance of 0.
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
  e.local_day = RewardDay(u, now);
  e.created = now;
  return e;
}

void Refuse(Status& s, int code, std::string message) {
  s.code = code;
  s.message = std::move(message);
}

constexpr const char* kUnknownDevice = "unknown device: the device has not logged in";

// One address can serve accounts with different offsets, so its counters use a day that depends on
// none of them.
int64_t UtcDay(int64_t now) { return LocalDay(now, 0); }

// Whether a call may act on the account. An account whose secret a call has used needs it on
// every call; before that (the login reply that carried it may have been lost, or the app is
// an older one that ignores it) any call is accepted, and one carrying the right secret marks
// it used (u.secret_used; the caller writes the user when it writes anything).
bool SecretAccepted(UserRecord& u, const std::optional<std::string>& secret) {
  // CreateUser leaves the hash empty, so an account made by a grant has nothing to compare with.
  if (u.secret_hash.empty()) return true;
  bool matches = secret && InstallSecretMatches(*secret, u.secret_hash);
  if (u.secret_used) return matches;
  if (matches) u.secret_used = true;
  return true;
}

void RefuseSecret(Status& s) {
  Refuse(s, kCodeBadSecret, "this device's install secret is missing or wrong");
}

}  // namespace

GemLedger::GemLedger(Store& store, EconomyRules rules, UnixClock clock)
    : store_(store), rules_(std::move(rules)), clock_(std::move(clock)) {}

template <typename Outcome, typename Work>
void GemLedger::Run(Work work, Callback<Outcome> done) {
  // Shared by both closures because the outcome must live until the completion has run. The
  // completion also reads dispatch_ through `this`, so the ledger must outlive its pending works.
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

// Meant for works that usually write nothing. Login goes through here too although it may insert
// or update; its work is then handed to the writer and starts over, so it must not have side
// effects outside the transaction and its outcome.
template <typename Outcome, typename Work>
void GemLedger::RunRead(Work work, Callback<Outcome> done) {
  auto out = std::make_shared<Outcome>();
  const std::thread::id caller = std::this_thread::get_id();
  store_.Read(
      [out, work = std::move(work)](Txn& t) {
        *out = Outcome{};  // a work handed on to the writer starts again from nothing
        work(t, *out);
      },
      [this, out, caller, done = std::move(done)](std::exception_ptr error) mutable {
        // A read answered on the calling thread finishes there; one the writer ran is handed on
        // like any write.
        if (dispatch_ && std::this_thread::get_id() != caller) {
          dispatch_([out, done = std::move(done), error] { Finish(*out, done, error); });
        } else {
          Finish(*out, done, error);
        }
      });
}

template <typename Outcome>
void GemLedger::Finish(Outcome& out, const Callback<Outcome>& done, std::exception_ptr error) {
  if (!error) {
    done(std::move(out));
    return;
  }
  // A fresh outcome is sent on failure, so nothing the work had filled in reaches the caller as if
  // it were stored.
  Outcome failed;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    engine::Log::Error("storage: {}", e.what());
    // Shutdown is recognised by the exact exception text, so this string and the store's must
    // change together. The caller gets a general message; the detail goes to the log.
    bool closed = std::string_view(e.what()) == "store is closed";
    failed.code = closed ? 503 : 500;
    failed.message = closed ? "the server is shutting down" : "storage error";
  } catch (...) {
    failed.code = 500;
    failed.message = "storage error";
  }
  done(std::move(failed));
}

// Looks the allowances up under RewardDay, the same key ApplyChange writes them under, so what is
// shown as open is what a claim would be tested against. The lower bound of 0 covers a count above
// the current ads_per_day.
AccountState GemLedger::StateOf(Txn& t, const UserRecord& u, int64_t now) const {
  AccountState s;
  s.user = u;
  const Txn::DayAllowances day = t.AllowancesOf(u.id, RewardDay(u, now));
  s.could_claim_daily_reward = !day.claimed;
  s.ads_left = std::max<int64_t>(0, rules_.ads_per_day - day.ad_rewards);
  return s;
}

namespace {

// How an erased device is remembered: the SHA-256 of its id, never the id.
std::string ErasedIdHash(std::string_view device_id) { return HashInstallSecret(device_id); }

}  // namespace

// Makes the account for a grant to an unknown device. Unlike Login it issues no install secret and
// counts nothing against an address.
UserRecord GemLedger::CreateUser(Txn& t, const std::string& device_id, int64_t now) const {
  UserRecord u;
  u.uid = NewUid();
  u.device_id = device_id;
  u.gem = t.WasErased(ErasedIdHash(device_id)) ? 0 : std::clamp<int64_t>(rules_.welcome_gems, 0, rules_.max_balance);
  u.created = now;
  // The insert gives the id, which the ledger entry below needs.
  u.id = t.InsertUser(u);
  if (u.gem > 0) t.AppendLedger(Entry(u, u.gem, u.gem, "welcome", 0, "", now));
  return u;
}

// Adds to two running totals, with spending kept as a positive number. Relaxed order is enough
// because no other data is published through them.
void GemLedger::Count(int64_t applied) {
  if (applied > 0) granted_.fetch_add(applied, std::memory_order_relaxed);
  if (applied < 0) spent_.fetch_add(-applied, std::memory_order_relaxed);
}

// Finds or creates the account in the work; `counted` then runs once on completion to record the
// login time and the totals, so a repeated work does not count twice.
void GemLedger::Login(LoginInput in, Callback<LoginOutcome> done) {
  auto work = [this, in = std::move(in)](Txn& t, LoginOutcome& out) {
    int64_t now = clock_();
    // Older-style input gives whole hours: a tz_offset of 2 becomes 120 minutes.
    int reported = in.tz_minutes ? *in.tz_minutes : in.tz_offset * 60;
    std::optional<UserRecord> u = t.FindUser(in.device_id);
    if (!u) {
      // An erased device starts again with an empty account: one welcome per device, ever.
      const bool erased_before = t.WasErased(ErasedIdHash(in.device_id));
      bool welcome = !erased_before;
      const int64_t account_cap = rules_.new_accounts_per_address;
      const int64_t welcome_cap = rules_.welcomes_per_address;
      if (!in.address.empty() && (account_cap > 0 || welcome_cap > 0)) {
        int64_t day = UtcDay(now);
        const int64_t welcomed = welcome ? 1 : 0;
        // Adds first and tests the new total, which includes this account. With a cap of 3 the
        // third account sees 3 and passes, the fourth sees 4 and is refused.
        AddressDay seen = t.AddToAddressDay(in.address, day, {1, welcomed, 0});
        if (account_cap > 0 && seen.accounts > account_cap) {
          // Takes back exactly what was added; otherwise refused attempts would stay in the day's
          // count.
          t.AddToAddressDay(in.address, day, {-1, -welcomed, 0});
          return Refuse(out, 429, "too many new accounts from this address today; try again tomorrow");
        }
        // Past this limit the account is still created, only without gems. The account count stays
        // and just the welcome is taken back.
        if (welcome && welcome_cap > 0 && seen.welcomed > welcome_cap) {
          t.AddToAddressDay(in.address, day, {0, -1, 0});
          welcome = false;
        }
      }
      UserRecord fresh;
      fresh.uid = NewUid();
      fresh.device_id = in.device_id;
      fresh.created = now;
      fresh.gem = welcome ? std::clamp<int64_t>(rules_.welcome_gems, 0, rules_.max_balance) : 0;
      fresh.ta_id = in.ta_id;
      fresh.tz_offset = in.tz_offset;
      fresh.tz_minutes = reported;
      // Starts the waiting time at creation, so the first offset step has to wait as well.
      fresh.tz_changed = now;
      fresh.app_id = in.app_id;
      fresh.app_version = in.app_version;
      fresh.last_login = now;
      // Only the hash is stored; the plain secret leaves in this outcome.
      out.install_secret = NewInstallSecret();
      fresh.secret_hash = HashInstallSecret(out.install_secret);
      fresh.id = t.InsertUser(fresh);
      if (fresh.gem > 0) t.AppendLedger(Entry(fresh, fresh.gem, fresh.gem, "welcome", 0, "", now));
      u = std::move(fresh);
      out.created = true;
      out.welcomed = welcome;
    } else {
      // A returning device that reports what is stored is a read: its login time is recorded
      // after the reply (below), at most once a kLoginTouchSeconds.
      const UserRecord stored = *u;
      // Empty values do not overwrite stored ones. tz_offset is copied as reported, but reward
      // days are computed from tz_minutes, which moves only through the limited step below.
      if (!in.ta_id.empty()) u->ta_id = in.ta_id;
      u->tz_offset = in.tz_offset;
      FollowReportedOffset(*u, reported, now);
      if (!in.app_id.empty()) u->app_id = in.app_id;
      if (!in.app_version.empty()) u->app_version = in.app_version;
      const bool changed = u->ta_id != stored.ta_id || u->tz_offset != stored.tz_offset ||
                           u->tz_minutes != stored.tz_minutes || u->tz_changed != stored.tz_changed ||
                           u->app_id != stored.app_id || u->app_version != stored.app_version;
      if (changed) {
        u->last_login = now;
        t.UpdateUser(*u);
      } else if (now - u->last_login >= kLoginTouchSeconds) {
        // Writing here would turn a plain read into work for the writer, so the time is passed out
        // and `counted` stores it in a transaction of its own. The record in the reply shows the
        // new time either way.
        if (t.read_only()) {
          out.touch_login_at = now;
        } else {
          t.TouchLogin(u->id, now);
        }
        u->last_login = now;
      }
    }
    out.account = StateOf(t, *u, now);
  };
  // touch_login_at is zero unless the read path asked for the later write.
  auto counted = [this, done = std::move(done)](LoginOutcome out) {
    if (out.ok() && out.touch_login_at != 0) {
      // Not waited for: the login time is not progress, and a later login records it again.
      const int64_t user_id = out.account.user.id, at = out.touch_login_at;
      store_.Execute([user_id, at](Txn& t) { t.TouchLogin(user_id, at); },
                     [](std::exception_ptr error) {
                       if (!error) return;
                       try {
                         std::rethrow_exception(error);
                       } catch (const std::exception& e) {
                         engine::Log::Warning("storage: recording a login time failed: {}", e.what());
                       }
                     });
    }
    if (out.ok() && out.created) {
      Count(out.account.user.gem);
      accounts_created_.fetch_add(1, std::memory_order_relaxed);
      if (!out.welcomed) welcomes_withheld_.fetch_add(1, std::memory_order_relaxed);
    }
    if (out.code == 429) accounts_refused_.fetch_add(1, std::memory_order_relaxed);
    done(std::move(out));
  };
  RunRead<LoginOutcome>(std::move(work), Callback<LoginOutcome>(std::move(counted)));
}

// Checks the account, the secret and a repeated report before any rule, then picks one branch by
// update_type or by the sign of delta. A branch uses up its allowance only once its own checks
// have passed, and the balance, ledger and report are written together at the end.
void GemLedger::ApplyChange(GemChangeInput in, Callback<GemChangeOutcome> done) {
  auto work = [this, in = std::move(in)](Txn& t, GemChangeOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(in.device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    if (!SecretAccepted(*u, in.secret)) return RefuseSecret(out);
    // Set early so that refusals and duplicates below also tell the app its current balance.
    out.balance = u->gem;
    // A report is stored only with an applied change, so a resend of an applied one changes
    // nothing, while a refused one is examined anew.
    if (!in.report_id.empty() && t.HasReport(u->id, in.report_id)) {
      out.duplicate = true;
      out.message = "report already applied";
      return;
    }
    int64_t now = clock_();
    int64_t day = RewardDay(*u, now);
    int64_t applied = 0;
    std::string reason;
    if (in.update_type == 1) {
      // Accepts the plain or the doubled reward only: with a daily_reward of 10, just 10 and 20
      // pass.
      if (in.delta != rules_.daily_reward && in.delta != 2 * rules_.daily_reward) {
        return Refuse(out, 403, fmt::format("a daily reward is {} or {} gems, not {}",
                                            rules_.daily_reward, 2 * rules_.daily_reward, in.delta));
      }
      // The insert is itself the test: it fails when this user already has a claim for the day.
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
      // With an allowance of 5, a count of 4 passes and is stored as 5; the next advert is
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
      // A spend larger than the balance takes what is there: -50 against 30 applies -30, so the
      // balance stops at 0.
      applied = std::max(in.delta, -u->gem);
    } else if (in.delta > 0) {
      const auto& amounts = rules_.gift_amounts;
      if (std::find(amounts.begin(), amounts.end(), in.delta) == amounts.end()) {
        return Refuse(out, 403, fmt::format("a gain of {} gems is not one the app can earn", in.delta));
      }
      int64_t today = t.GiftGems(u->id, day);
      // A gift that would cross the ceiling is refused whole, not cut down: with a cap of 100 and
      // 90 received, 20 more is turned away.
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
    // Clamped after the allowance was recorded, so at a full balance a reward can apply 0 gems and
    // still use up its claim.
    if (applied > 0) applied = std::min(applied, rules_.max_balance - u->gem);
    u->gem += applied;
    // A plain spend leaves reward_day alone; rewards and gifts raise it, which keeps RewardDay
    // from going back.
    if (in.update_type != 0 || in.delta > 0) u->reward_day = day;
    t.UpdateUser(*u);
    // Appended before the report is stored because the report row refers to the entry's id.
    int64_t ledger_id = t.AppendLedger(Entry(*u, applied, in.delta, reason, in.update_type,
                                             in.report_id, now));
    if (!in.report_id.empty()) t.InsertReport(u->id, in.report_id, ledger_id, now);
    out.balance = u->gem;
    out.applied = applied;
    out.changed = true;
  };
  auto counted = [this, done = std::move(done)](GemChangeOutcome out) {
    // `changed` is set only at the end of a successful work, so duplicates and refusals leave the
    // totals alone.
    if (out.changed) Count(out.applied);
    done(std::move(out));
  };
  Run<GemChangeOutcome>(std::move(work), Callback<GemChangeOutcome>(std::move(counted)));
}

// Adds or removes gems without the app's earning rules, creating the account if needed. `done` is
// passed straight on, so grants do not enter the granted and spent totals.
void GemLedger::Grant(std::string device_id, int64_t amount, Callback<GrantOutcome> done, std::string reason) {
  auto work = [this, device_id = std::move(device_id), amount, reason = std::move(reason)](Txn& t, GrantOutcome& out) {
    int64_t now = clock_();
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) {
      // A new account may get its welcome gems first: with a welcome of 20, a grant of 5 leaves 25
      // and two ledger entries.
      u = CreateUser(t, device_id, now);
      out.created = true;
    }
    // Keeps the balance between 0 and the maximum: -50 on 30 applies -30, and 50 on 990 with a
    // maximum of 1000 applies 10.
    int64_t applied = amount < 0 ? std::max(amount, -u->gem) : std::min(amount, rules_.max_balance - u->gem);
    u->gem += applied;
    t.UpdateUser(*u);
    t.AppendLedger(Entry(*u, applied, amount, reason.empty() ? "admin" : "admin: " + reason, 0, "", now));
    out.user = *u;
    out.applied = applied;
  };
  Run<GrantOutcome>(std::move(work), std::move(done));
}

// The place of a lite reply in its run: the first of every lite_replies_per_gem pays. Settled
// and held replies count alike, so the gems paid are always ceil((settled + held) / per).
namespace {
// `earlier` is the number of lite replies before this one. With per = 4 those at 0, 4 and 8 pay,
// so nine replies cost 3 gems. The lower bound of 1 avoids a division by zero and makes each reply
// pay.
bool LiteReplyPays(int64_t earlier, int64_t per) { return earlier % std::max<int64_t>(1, per) == 0; }
}  // namespace

// Takes the price before the reply is produced and records it as a hold, which SettleChatReply or
// ReleaseChatReply later removes. Expired holds are released first, so their refunds can pay for
// this reply.
void GemLedger::ReserveChatReply(ChatCall call, Callback<HoldOutcome> done) {
  auto work = [this, call = std::move(call)](Txn& t, HoldOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(call.device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    bool was_used = u->secret_used;
    if (!SecretAccepted(*u, call.secret)) return RefuseSecret(out);
    int64_t now = clock_();
    bool changed = u->secret_used != was_used;
    for (const ChatHold& stale : t.TakeHoldsBefore(u->id, now - rules_.hold_lifetime_seconds)) {
      // ReleaseHold must stand left of the ||; the other way round, an already true `changed`
      // would skip the call and the refund with it.
      changed = ReleaseHold(t, *u, stale, now) > 0 || changed;
    }
    int64_t cost = rules_.pro_reply_cost;
    if (call.lite) {
      ChatUsage usage = t.GetChatUsage(u->id);
      cost = LiteReplyPays(usage.lite_replies + t.CountHolds(u->id, true), rules_.lite_replies_per_gem) ? 1 : 0;
    }
    out.balance = u->gem;
    if (cost > u->gem) {
      // Refunds from expired holds are already in the ledger, so the user must be saved even when
      // this call is refused, or balance and ledger would disagree.
      if (changed) t.UpdateUser(*u);
      return Refuse(out, 402, "not enough gems for this reply");
    }
    ChatHold hold;
    hold.user_id = u->id;
    hold.lite = call.lite;
    hold.cost = cost;
    hold.created = now;
    if (!call.address.empty() && rules_.ai_replies_per_address > 0) {
      AddressDay seen = t.AddToAddressDay(call.address, UtcDay(now), {0, 0, 1});
      // The total includes this reply, so a limit of 10 lets the tenth through; the eleventh is
      // taken back and refused.
      if (seen.ai_replies > rules_.ai_replies_per_address) {
        t.AddToAddressDay(call.address, UtcDay(now), {0, 0, -1});
        if (changed) t.UpdateUser(*u);
        return Refuse(out, 429, "too many AI replies from this address today; try again tomorrow");
      }
      // Kept only when the reply was counted, so a release lowers only a counter that was raised.
      hold.address = call.address;
    }
    if (cost > 0) {
      u->gem -= cost;
      t.AppendLedger(Entry(*u, -cost, -cost, "ai_reply", 0, "", now));
      changed = true;
    }
    if (changed) t.UpdateUser(*u);
    // Inserted even at cost 0, because a free lite reply also holds a place in the run.
    out.hold_id = t.InsertHold(hold);
    out.cost = cost;
    out.balance = u->gem;
  };
  Run<HoldOutcome>(std::move(work), std::move(done));
}

// Gives back a hold's price and its address count. The hold must already be taken out of the
// store, and the caller must write the user when the result is above 0.
int64_t GemLedger::ReleaseHold(Txn& t, UserRecord& u, const ChatHold& h, int64_t now) const {
  int64_t refund = h.cost;
  if (h.lite) {
    // Undo the newest place of the run (the held one just removed is no longer counted).
    ChatUsage usage = t.GetChatUsage(u.id);
    // The refund follows the place given up, not the hold's own cost. With per = 4, four settled
    // replies, a paid hold and a free one, releasing the paid one leaves 5, which refunds 0;
    // releasing the other leaves 4, which refunds 1.
    refund = LiteReplyPays(usage.lite_replies + t.CountHolds(u.id, true), rules_.lite_replies_per_gem) ? 1 : 0;
  }
  // Uses the day the hold was made, since a hold from before midnight was counted on that day.
  if (!h.address.empty()) t.AddToAddressDay(h.address, UtcDay(h.created), {0, 0, -1});
  refund = std::min(refund, rules_.max_balance - u.gem);
  if (refund > 0) {
    u.gem += refund;
    t.AppendLedger(Entry(u, refund, refund, "ai_refund", 0, "", now));
  }
  return refund;
}

// Normally moves no gems, as they were taken at reservation; it removes the hold and counts the
// reply. `lite` must be the value used when reserving, because lite holds and lite_replies
// together form the run.
void GemLedger::SettleChatReply(std::string device_id, int64_t hold_id, bool lite, Callback<ChargeOutcome> done) {
  auto work = [this, device_id = std::move(device_id), hold_id, lite](Txn& t, ChargeOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    int64_t now = clock_();
    std::optional<ChatHold> h = t.TakeHold(u->id, hold_id);
    ChatUsage usage = t.GetChatUsage(u->id);
    if (h) {
      out.charged = h->cost;
    } else {
      // The hold outlived its lifetime and was released: the delivered reply pays now, clamped.
      int64_t cost = rules_.pro_reply_cost;
      if (lite) {
        cost = LiteReplyPays(usage.lite_replies + t.CountHolds(u->id, true), rules_.lite_replies_per_gem) ? 1 : 0;
      }
      // With 3 gems left and a cost of 5 this takes 3, and the entry keeps -5 as the requested
      // amount.
      int64_t applied = std::min(cost, u->gem);
      if (applied > 0) {
        u->gem -= applied;
        t.UpdateUser(*u);
        t.AppendLedger(Entry(*u, -applied, -cost, "ai_reply", 0, "", now));
      }
      out.charged = applied;
    }
    if (lite) {
      ++usage.lite_replies;
    } else {
      ++usage.pro_replies;
    }
    // The settled reply moves from the holds to this count, so the number of places taken in the
    // run stays the same.
    t.SetChatUsage(u->id, usage, now);
    out.balance = u->gem;
  };
  auto counted = [this, done = std::move(done)](ChargeOutcome out) {
    // Spending enters the totals here and not at reservation, so a released reply does not appear
    // in them.
    if (out.ok()) Count(-out.charged);
    done(std::move(out));
  };
  Run<ChargeOutcome>(std::move(work), Callback<ChargeOutcome>(std::move(counted)));
}

void GemLedger::ReleaseChatReply(std::string device_id, int64_t hold_id, Callback<ChargeOutcome> done) {
  auto work = [this, device_id = std::move(device_id), hold_id](Txn& t, ChargeOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    int64_t now = clock_();
    // A hold that was already settled, released or expired is not found; the call then refunds 0
    // and still succeeds.
    if (std::optional<ChatHold> h = t.TakeHold(u->id, hold_id)) {
      out.refunded = ReleaseHold(t, *u, *h, now);
      if (out.refunded > 0) t.UpdateUser(*u);
    }
    out.balance = u->gem;
  };
  Run<ChargeOutcome>(std::move(work), std::move(done));
}

void GemLedger::Show(std::string device_id, Callback<ShowOutcome> done) {
  auto work = [this, device_id = std::move(device_id)](Txn& t, ShowOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    out.account = StateOf(t, *u, clock_());
    out.chat = t.GetChatUsage(u->id);
  };
  RunRead<ShowOutcome>(std::move(work), std::move(done));
}

void GemLedger::ShowForCall(std::string device_id, std::optional<std::string> secret, Callback<ShowOutcome> done) {
  auto work = [this, device_id = std::move(device_id), secret = std::move(secret)](Txn& t, ShowOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    // A used mark set here is not saved, as this work writes no user; a later call that does write
    // can set it again.
    if (!SecretAccepted(*u, secret)) return RefuseSecret(out);
    out.account = StateOf(t, *u, clock_());
  };
  RunRead<ShowOutcome>(std::move(work), std::move(done));
}

void GemLedger::ReadLedger(std::string device_id, int limit, Callback<LedgerOutcome> done) {
  auto work = [device_id = std::move(device_id), limit](Txn& t, LedgerOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    if (!u) return Refuse(out, 404, kUnknownDevice);
    out.user = *u;
    out.entries = t.ReadLedger(u->id, limit);
  };
  RunRead<LedgerOutcome>(std::move(work), std::move(done));
}

void GemLedger::RecordEvents(EventBatch batch, Callback<EventsOutcome> done) {
  auto work = [this, batch = std::move(batch)](Txn& t, EventsOutcome& out) {
    int64_t now = clock_();
    auto count = static_cast<int64_t>(batch.events.size());
    // The batch row doubles as the duplicate test and is written in the same work as its events,
    // so a resent batch adds none twice. No account is needed.
    if (!t.InsertEventBatch(batch.device_id, batch.batch_id, count, now)) {
      out.duplicate = true;
      out.message = "batch already received";
      return;
    }
    for (const AnalyticsEvent& src : batch.events) {
      // The identifiers and the receive time are stamped from the batch, replacing whatever the
      // event itself carried.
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

void GemLedger::ReadEvents(std::string device_id, int limit, Callback<EventsOutcome> done) {
  auto work = [device_id = std::move(device_id), limit](Txn& t, EventsOutcome& out) {
    out.events = t.ReadEvents(device_id, limit);
  };
  RunRead<EventsOutcome>(std::move(work), std::move(done));
}

void GemLedger::FindAccounts(std::string prefix, int limit, Callback<FindOutcome> done) {
  auto work = [prefix = std::move(prefix), limit](Txn& t, FindOutcome& out) {
    out.users = t.FindUsersByPrefix(prefix, limit);
  };
  RunRead<FindOutcome>(std::move(work), std::move(done));
}

void GemLedger::Erase(std::string device_id, Callback<EraseOutcome> done) {
  auto work = [this, device_id = std::move(device_id)](Txn& t, EraseOutcome& out) {
    std::optional<UserRecord> u = t.FindUser(device_id);
    // An id of 0 stands for "no account", so events sent by a device that never logged in can
    // still be erased.
    out.erased = t.EraseDevice(u ? u->id : 0, device_id);
    if (!out.erased.account && out.erased.events == 0) return Refuse(out, 404, "nothing is kept of this device");
    // Reached only when something was erased; a device with nothing stored is not marked and keeps
    // its claim to a welcome.
    t.MarkErased(ErasedIdHash(device_id), clock_());
  };
  Run<EraseOutcome>(std::move(work), std::move(done));
}

// `before` limits the events only; the address counters are cut by the clock's current day.
void GemLedger::PurgeEvents(int64_t before, Callback<PurgeOutcome> done) {
  auto work = [this, before](Txn& t, PurgeOutcome& out) {
    out.events = t.PurgeEventsBefore(before);
    // The per-address counters only matter for today (and yesterday, for a day just turned).
    out.address_days = t.PurgeAddressDaysBefore(UtcDay(clock_()) - 1);
  };
  Run<PurgeOutcome>(std::move(work), std::move(done));
}

}  // namespace server
