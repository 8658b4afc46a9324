// PostgreSQL engine: a pool of connections, one storage thread each, sharing one queue. Every
// work runs in its own transaction; the user row is locked (SELECT ... FOR UPDATE) first, so
// changes of one device serialise across threads and across server instances, and PostgreSQL
// flushes concurrent commits together. Serialization failures, deadlocks and the unique
// violation of two instances creating the same account are retried by re-running the work.
#include "server/store/engines.h"
#include "server/store/migrations.h"

#include <atomic>
#include <libpq-fe.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "engine/core/log.h"

namespace server {
namespace {

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A failed statement, with its SQLSTATE for the retry decision.
class PgError : public StoreError {
 public:
  PgError(const std::string& what, std::string state) : StoreError(what), sqlstate(std::move(state)) {}
  std::string sqlstate;
};

// 40001 is a serialization failure, 40P01 a detected deadlock and 23505 a unique violation. Each
// comes from a clash with other rows or transactions, so running the work again from its start can
// see what the other side committed. An empty state, as after a lost connection, is not retryable
// here.
bool IsRetryable(const std::string& state) {
  return state == "40001" || state == "40P01" || state == "23505";
}

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Takes ownership of `raw` and returns it when the statement succeeded, with or without rows; any
// other status throws a PgError. A null `raw` means libpq has no result at all, so it counts as a
// fatal error and the text comes from the connection. `what` only labels the message.
Result Check(PGconn* conn, PGresult* raw, std::string_view what) {
  Result r(raw);
  auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
  // `state` points into the result, which `r` frees when the throw leaves this function; PgError
  // copies it before that.
  const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
  std::string msg = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  throw PgError(fmt::format("postgresql: {} failed: {}", what, msg), state ? state : "");
}

// PQexec needs a terminated string, which a string_view does not promise, hence the copy. One text
// may hold several statements, as the migrations do, and a failing one stops the rest. The label
// is cut to 60 characters to keep a long migration out of the error message.
void Exec(PGconn* conn, std::string_view sql) {
  std::string text(sql);
  Check(conn, PQexec(conn, text.c_str()), sql.substr(0, 60));
}

// Results arrive as text, so numbers are parsed from digits. libpq gives an empty string for a
// NULL, which becomes 0.
int64_t ToInt(const PGresult* r, int row, int col) {
  return std::strtoll(PQgetvalue(r, row, col), nullptr, 10);
}
std::string ToText(const PGresult* r, int row, int col) {
  return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
}

struct StatementDef {
  const char* name;
  const char* sql;
};

// PgTxn calls these by name, and its parameter lists must follow the order of $1, $2 and so on.
// read_ledger and read_events pick the newest rows in the inner SELECT and put them oldest first
// in the outer one: with ids 1 to 5 and a limit of 2 they return 4, 5. The set_ upserts replace
// the stored value, while add_address_day adds to it: 3 stored and 1 given returns 4. touch_login
// does not move last_login back: with 120 stored, 100 matches no row.
const std::vector<StatementDef>& Statements() {
  static const std::vector<StatementDef> kAll = {
      {"find_user", "SELECT id, uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created,"
                    " last_login, tz_minutes, tz_changed, secret_hash, secret_used, reward_day FROM users WHERE device_id = $1 FOR UPDATE"},
      {"find_user_read", "SELECT id, uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created,"
                         " last_login, tz_minutes, tz_changed, secret_hash, secret_used, reward_day FROM users WHERE device_id = $1"},
      {"find_uid_read", "SELECT id, uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created,"
                        " last_login, tz_minutes, tz_changed, secret_hash, secret_used, reward_day FROM users WHERE uid = $1"},
      {"touch_login", "UPDATE users SET last_login = $1 WHERE id = $2 AND last_login < $1"},
      {"ping", "SELECT version FROM schema_migrations LIMIT 1"},
      {"allowances", "SELECT EXISTS (SELECT 1 FROM daily_claims WHERE user_id = $1 AND local_day = $2),"
                     " COALESCE((SELECT count FROM ad_rewards WHERE user_id = $1 AND local_day = $2), 0)"},
      {"find_uid", "SELECT id, uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created,"
                   " last_login, tz_minutes, tz_changed, secret_hash, secret_used, reward_day FROM users WHERE uid = $1 FOR UPDATE"},
      {"insert_user", "INSERT INTO users (uid, device_id, ta_id, gem, tz_offset, app_id, app_version,"
                      " created, last_login, tz_minutes, tz_changed, secret_hash, secret_used, reward_day)"
                      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) RETURNING id"},
      {"update_user", "UPDATE users SET ta_id = $1, gem = $2, tz_offset = $3, app_id = $4,"
                      " app_version = $5, last_login = $6, tz_minutes = $7, tz_changed = $8,"
                      " secret_hash = $9, secret_used = $10, reward_day = $11 WHERE id = $12"},
      {"append_ledger", "INSERT INTO gem_ledger (user_id, delta, requested, balance, reason, update_type,"
                        " report_id, local_day, created) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
                        " RETURNING id"},
      {"read_ledger", "SELECT * FROM (SELECT id, user_id, delta, requested, balance, reason, update_type,"
                      " report_id, local_day, created FROM gem_ledger WHERE user_id = $1"
                      " ORDER BY id DESC LIMIT $2) t ORDER BY id"},
      {"gift_gems", "SELECT gems FROM daily_gifts WHERE user_id = $1 AND local_day = $2"},
      {"set_gift_gems", "INSERT INTO daily_gifts (user_id, local_day, gems, updated) VALUES ($1, $2, $3, $4)"
                        " ON CONFLICT (user_id, local_day) DO UPDATE SET gems = EXCLUDED.gems,"
                        " updated = EXCLUDED.updated"},
      {"has_claim", "SELECT 1 FROM daily_claims WHERE user_id = $1 AND local_day = $2"},
      {"insert_claim", "INSERT INTO daily_claims (user_id, local_day, gems, created)"
                       " VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING"},
      {"ad_rewards", "SELECT count FROM ad_rewards WHERE user_id = $1 AND local_day = $2"},
      {"set_ad_rewards", "INSERT INTO ad_rewards (user_id, local_day, count, updated) VALUES ($1, $2, $3, $4)"
                         " ON CONFLICT (user_id, local_day) DO UPDATE SET count = EXCLUDED.count,"
                         " updated = EXCLUDED.updated"},
      {"has_report", "SELECT 1 FROM gem_reports WHERE user_id = $1 AND report_id = $2"},
      {"insert_report", "INSERT INTO gem_reports (user_id, report_id, ledger_id, created)"
                        " VALUES ($1, $2, $3, $4)"},
      {"chat_usage", "SELECT pro_replies, lite_replies FROM chat_usage WHERE user_id = $1"},
      {"set_chat_usage", "INSERT INTO chat_usage (user_id, pro_replies, lite_replies, updated)"
                         " VALUES ($1, $2, $3, $4) ON CONFLICT (user_id) DO UPDATE SET"
                         " pro_replies = EXCLUDED.pro_replies, lite_replies = EXCLUDED.lite_replies,"
                         " updated = EXCLUDED.updated"},
      {"insert_hold", "INSERT INTO chat_holds (user_id, lite, cost, address, created)"
                      " VALUES ($1, $2, $3, $4, $5) RETURNING id"},
      {"take_hold", "DELETE FROM chat_holds WHERE id = $1 AND user_id = $2"
                    " RETURNING id, user_id, lite, cost, address, created"},
      {"take_holds_before", "DELETE FROM chat_holds WHERE user_id = $1 AND created < $2"
                            " RETURNING id, user_id, lite, cost, address, created"},
      {"count_holds", "SELECT COUNT(*) FROM chat_holds WHERE user_id = $1 AND lite = $2"},
      {"add_address_day", "INSERT INTO address_days AS a (address, utc_day, accounts, welcomed, ai_replies)"
                          " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (address, utc_day) DO UPDATE SET"
                          " accounts = a.accounts + EXCLUDED.accounts, welcomed = a.welcomed + EXCLUDED.welcomed,"
                          " ai_replies = a.ai_replies + EXCLUDED.ai_replies"
                          " RETURNING accounts, welcomed, ai_replies"},
      {"insert_batch", "INSERT INTO event_batches (device_id, batch_id, count, received)"
                       " VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING"},
      {"insert_event", "INSERT INTO events (device_id, distinct_id, batch_id, kind, name, time,"
                       " properties, received) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"},
      {"read_events", "SELECT * FROM (SELECT id, device_id, distinct_id, batch_id, kind, name, time,"
                      " properties, received FROM events WHERE device_id = $1"
                      " ORDER BY id DESC LIMIT $2) t ORDER BY id"},
  };
  return kAll;
}

// Text parameters travel to libpq as C strings: a NUL byte would silently cut the value (and
// "D\0x" would name the account "D"), so such a value is refused instead.
std::string_view WithoutNul(std::string_view v) {
  if (v.find('\0') != std::string_view::npos) {
    throw StoreError("postgresql: a text value holds a NUL byte; refused");
  }
  return v;
}

// Text form of one statement parameter.
struct Param {
  // Copies the value, because a deferred statement is sent after the call that queued it has
  // returned, when the caller's string may be gone.
  Param(std::string_view v) : text(WithoutNul(v)) {}  // NOLINT: implicit on purpose
  // Needed beside the string_view constructor: going from std::string through string_view to Param
  // would take two user-defined conversions, and an implicit conversion may use only one.
  Param(const std::string& v) : text(WithoutNul(v)) {}  // NOLINT
  Param(int64_t v) : text(std::to_string(v)) {}  // NOLINT
  Param(int v) : text(std::to_string(v)) {}  // NOLINT
  std::string text;
};

// The primitive operations on one connection. Statements whose result the work does not need
// (BEGIN, an update, an upsert of a counter) are held back and sent in one pipeline with the
// next statement that returns something, or with COMMIT, so a gem change costs three round
// trips instead of five; a held-back statement's error is reported there (the work rolls back
// all the same). A read runs its statements on their own, without a transaction: the user row
// is read without its lock and every write throws NeedsWriter (the work then runs as a write).
class PgTxn final : public Txn {
 public:
  explicit PgTxn(PGconn* conn) : conn_(conn) {}

  // Transaction framing for the store: BEGIN goes out with the first statement.
  void Begin() {
    pending_.clear();
    pending_.push_back({nullptr, "BEGIN", {}});
  }
  void Commit() {
    pending_.push_back({nullptr, "COMMIT", {}});
    Flush();
  }
  // After a failure: nothing held back is sent.
  void Discard() { pending_.clear(); }

  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool read_only() const override { return read_only_; }
  void Ping() override { Run("ping", {}); }

  // FOR UPDATE can lock only a row that exists. Two transactions may both find no account for a
  // device and both insert it; the loser gets a unique violation, RunOne runs its work again, and
  // this lookup then finds the row.
  std::optional<UserRecord> FindUser(std::string_view device_id) override {
    return ReadUser(Run(read_only_ ? "find_user_read" : "find_user", {device_id}));
  }
  std::optional<UserRecord> FindUserByUid(std::string_view uid) override {
    return ReadUser(Run(read_only_ ? "find_uid_read" : "find_uid", {uid}));
  }
  void TouchLogin(int64_t user_id, int64_t at) override {
    Writes();
    Defer("touch_login", {at, user_id});
  }
  // Not deferred, since the id assigned by the database is the return value. The values must
  // follow the column list of insert_user, and secret_used goes out as 1 or 0 because its column
  // is an INTEGER.
  int64_t InsertUser(const UserRecord& u) override {
    Writes();
    Result r = Run("insert_user", {u.uid, u.device_id, u.ta_id, u.gem, u.tz_offset, u.app_id,
                                   u.app_version, u.created, u.last_login, u.tz_minutes, u.tz_changed,
                                   u.secret_hash, u.secret_used ? 1 : 0, u.reward_day});
    return ToInt(r.get(), 0, 0);
  }
  // uid, device_id and created are not written and keep their stored values. The other values are
  // absolute, not increments, so the record should come from a lookup in the same write, where the
  // row lock keeps other transactions from changing gem in between.
  void UpdateUser(const UserRecord& u) override {
    Writes();
    Defer("update_user", {u.ta_id, u.gem, u.tz_offset, u.app_id, u.app_version, u.last_login, u.tz_minutes,
                        u.tz_changed, u.secret_hash, u.secret_used ? 1 : 0, u.reward_day, u.id});
  }
  // An UpdateUser held back just before goes out in the same pipeline as this insert.
  int64_t AppendLedger(const LedgerEntry& e) override {
    Writes();
    Result r = Run("append_ledger", {e.user_id, e.delta, e.requested, e.balance, e.reason,
                                     e.update_type, e.report_id, e.local_day, e.created});
    return ToInt(r.get(), 0, 0);
  }
  std::vector<LedgerEntry> ReadLedger(int64_t user_id, int limit) override {
    Result r = Run("read_ledger", {user_id, limit});
    std::vector<LedgerEntry> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      LedgerEntry e;
      e.id = ToInt(r.get(), i, 0);
      e.user_id = ToInt(r.get(), i, 1);
      e.delta = ToInt(r.get(), i, 2);
      e.requested = ToInt(r.get(), i, 3);
      e.balance = ToInt(r.get(), i, 4);
      e.reason = ToText(r.get(), i, 5);
      e.update_type = static_cast<int>(ToInt(r.get(), i, 6));
      e.report_id = ToText(r.get(), i, 7);
      e.local_day = ToInt(r.get(), i, 8);
      e.created = ToInt(r.get(), i, 9);
      out.push_back(std::move(e));
    }
    return out;
  }
  int64_t GiftGems(int64_t user_id, int64_t local_day) override {
    return Scalar(Run("gift_gems", {user_id, local_day}));
  }
  void SetGiftGems(int64_t user_id, int64_t local_day, int64_t gems, int64_t at) override {
    Writes();
    Defer("set_gift_gems", {user_id, local_day, gems, at});
  }
  // The query has no FROM at its top level, so it gives exactly one row and needs no row check. A
  // boolean arrives as the text t or f, both of which ToInt would turn into 0, hence the text
  // comparison. A day without an advert row counts as 0.
  DayAllowances AllowancesOf(int64_t user_id, int64_t local_day) override {
    Result r = Run("allowances", {user_id, local_day});
    return {ToText(r.get(), 0, 0) == "t", ToInt(r.get(), 0, 1)};
  }
  bool HasDailyClaim(int64_t user_id, int64_t local_day) override {
    return PQntuples(Run("has_claim", {user_id, local_day}).get()) > 0;
  }
  // Returns false when the user already has a claim for that day: the conflict inserts nothing and
  // the affected row count is 0. The answer needs that count, so the statement is not deferred.
  bool InsertDailyClaim(int64_t user_id, int64_t local_day, int64_t gems, int64_t at) override {
    Writes();
    return Changed(Run("insert_claim", {user_id, local_day, gems, at}));
  }
  int64_t AdRewards(int64_t user_id, int64_t local_day) override {
    return Scalar(Run("ad_rewards", {user_id, local_day}));
  }
  void SetAdRewards(int64_t user_id, int64_t local_day, int64_t count, int64_t at) override {
    Writes();
    Defer("set_ad_rewards", {user_id, local_day, count, at});
  }
  bool HasReport(int64_t user_id, std::string_view report_id) override {
    return PQntuples(Run("has_report", {user_id, report_id}).get()) > 0;
  }
  // insert_report has no ON CONFLICT, so a report id already stored for the user fails with 23505
  // once the statement is sent, and RunOne then runs the whole work again.
  void InsertReport(int64_t user_id, std::string_view report_id, int64_t ledger_id,
                    int64_t at) override {
    Writes();
    Defer("insert_report", {user_id, report_id, ledger_id, at});
  }
  ChatUsage GetChatUsage(int64_t user_id) override {
    Result r = Run("chat_usage", {user_id});
    ChatUsage u;
    if (PQntuples(r.get()) > 0) {
      u.pro_replies = ToInt(r.get(), 0, 0);
      u.lite_replies = ToInt(r.get(), 0, 1);
    }
    return u;
  }
  void SetChatUsage(int64_t user_id, const ChatUsage& usage, int64_t at) override {
    Writes();
    Defer("set_chat_usage", {user_id, usage.pro_replies, usage.lite_replies, at});
  }
  int64_t InsertHold(const ChatHold& h) override {
    Writes();
    Result r = Run("insert_hold", {h.user_id, h.lite ? 1 : 0, h.cost, h.address, h.created});
    return ToInt(r.get(), 0, 0);
  }
  // Deletes and returns in one statement, so a hold can be taken only once; a second call for the
  // same id gets nullopt. The user_id in the condition keeps one user's call from taking another's
  // hold.
  std::optional<ChatHold> TakeHold(int64_t user_id, int64_t hold_id) override {
    Writes();
    std::vector<ChatHold> taken = Holds(Run("take_hold", {hold_id, user_id}));
    if (taken.empty()) return std::nullopt;
    return taken.front();
  }
  std::vector<ChatHold> TakeHoldsBefore(int64_t user_id, int64_t before) override {
    Writes();
    return Holds(Run("take_holds_before", {user_id, before}));
  }
  int64_t CountHolds(int64_t user_id, bool lite) override {
    return Scalar(Run("count_holds", {user_id, lite ? 1 : 0}));
  }
  // `add` holds increments and the result holds the totals after adding. Passing zeros returns the
  // current counters but still writes the row, creating it if it is missing.
  AddressDay AddToAddressDay(std::string_view address, int64_t utc_day, const AddressDay& add) override {
    Writes();
    Result r = Run("add_address_day", {address, utc_day, add.accounts, add.welcomed, add.ai_replies});
    AddressDay out;
    if (PQntuples(r.get()) > 0) {
      out.accounts = ToInt(r.get(), 0, 0);
      out.welcomed = ToInt(r.get(), 0, 1);
      out.ai_replies = ToInt(r.get(), 0, 2);
    }
    return out;
  }
  bool InsertEventBatch(std::string_view device_id, std::string_view batch_id, int64_t count,
                        int64_t at) override {
    Writes();
    return Changed(Run("insert_batch", {device_id, batch_id, count, at}));
  }
  // Deferred, so the events of a batch collect in memory and leave in one pipeline with the next
  // statement that returns a result, or with COMMIT.
  void InsertEvent(const AnalyticsEvent& e) override {
    Writes();
    Defer("insert_event", {e.device_id, e.distinct_id, e.batch_id, e.kind, e.name, e.time,
                         e.properties_json, e.received});
  }
  std::vector<AnalyticsEvent> ReadEvents(std::string_view device_id, int limit) override {
    Result r = Run("read_events", {device_id, limit});
    std::vector<AnalyticsEvent> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      AnalyticsEvent e;
      e.id = ToInt(r.get(), i, 0);
      e.device_id = ToText(r.get(), i, 1);
      e.distinct_id = ToText(r.get(), i, 2);
      e.batch_id = ToText(r.get(), i, 3);
      e.kind = ToText(r.get(), i, 4);
      e.name = ToText(r.get(), i, 5);
      e.time = ToText(r.get(), i, 6);
      e.properties_json = ToText(r.get(), i, 7);
      e.received = ToInt(r.get(), i, 8);
      out.push_back(std::move(e));
    }
    return out;
  }

  std::vector<UserRecord> FindUsersByPrefix(std::string_view prefix, int limit) override {
    // A comparison of the leading characters, not LIKE: a '%' or '_' in the prefix means itself.
    Result r = RunSql("SELECT id, uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created, last_login,"
                      " tz_minutes, tz_changed, secret_hash, secret_used, reward_day FROM users"
                      " WHERE left(device_id, length($1)) = $1 ORDER BY device_id LIMIT $2",
                      {prefix, limit});
    std::vector<UserRecord> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(ReadUserRow(r.get(), i));
    return out;
  }
  // The tables in the list and gem_ledger reference users(id), so the user row can go only after
  // their rows. A `user_id` of 0 stands for a device without an account, and then only its events
  // and batches are removed. The result counts ledger entries and events; rows of the other tables
  // go uncounted. The erased_devices row is not written here but by MarkErased.
  ErasedDevice EraseDevice(int64_t user_id, std::string_view device_id) override {
    Writes();
    ErasedDevice out;
    if (user_id != 0) {
      for (const char* table : {"gem_reports", "daily_claims", "ad_rewards", "daily_gifts", "chat_usage", "chat_holds"}) {
        RunSql(fmt::format("DELETE FROM {} WHERE user_id = $1", table), {user_id});
      }
      out.ledger_entries = Count(RunSql("DELETE FROM gem_ledger WHERE user_id = $1", {user_id}));
      out.account = Changed(RunSql("DELETE FROM users WHERE id = $1", {user_id}));
    }
    out.events = Count(RunSql("DELETE FROM events WHERE device_id = $1", {device_id}));
    RunSql("DELETE FROM event_batches WHERE device_id = $1", {device_id});
    return out;
  }
  void MarkErased(std::string_view id_hash, int64_t at) override {
    Writes();
    RunSql("INSERT INTO erased_devices (id_hash, erased) VALUES ($1, $2) ON CONFLICT DO NOTHING", {id_hash, at});
  }
  bool WasErased(std::string_view id_hash) override {
    return PQntuples(RunSql("SELECT 1 FROM erased_devices WHERE id_hash = $1", {id_hash}).get()) > 0;
  }
  int64_t PurgeAddressDaysBefore(int64_t utc_day) override {
    Writes();
    return Count(RunSql("DELETE FROM address_days WHERE utc_day < $1", {utc_day}));
  }
  // Returns the number of events, not of batches. Once a batch row is purged, InsertEventBatch
  // accepts the same batch id from that device as new.
  int64_t PurgeEventsBefore(int64_t before) override {
    Writes();
    int64_t purged = Count(RunSql("DELETE FROM events WHERE received < $1", {before}));
    RunSql("DELETE FROM event_batches WHERE received < $1", {before});
    return purged;
  }

 private:
  // A statement waiting to be sent: a prepared one by name, or plain SQL without parameters.
  struct Pending {
    const char* name;
    const char* sql;
    std::vector<std::string> params;
  };

  // Comes first in the methods that change data. A read does not reach Commit, so a write that was
  // merely deferred could be dropped in silence; throwing here makes RunRead give up and RunOne
  // start the work over as a write.
  void Writes() const {
    if (read_only_) throw NeedsWriter();
  }
  void Defer(const char* name, std::initializer_list<Param> params) {
    Pending p{name, nullptr, {}};
    p.params.reserve(params.size());
    for (const Param& v : params) p.params.push_back(v.text);
    pending_.push_back(std::move(p));
  }
  Result Run(const char* name, std::initializer_list<Param> params) {
    Defer(name, params);
    return Flush();
  }
  // Sends every held-back statement (one pipeline when there are several) and returns the
  // result of the last; throws the first failure.
  Result Flush() {
    // The swap empties pending_ before anything is sent, so a failure below leaves no statements
    // that a later call would send again.
    std::vector<Pending> batch;
    batch.swap(pending_);
    if (batch.empty()) return nullptr;
    // A lone statement needs no pipeline. Reads take this path, as no BEGIN is held back for them.
    if (batch.size() == 1) return Send(batch.front(), false) ? Take(batch.front()) : Fail(batch.front());
    if (PQenterPipelineMode(conn_) != 1) throw PgError("postgresql: cannot enter pipeline mode", "");
    size_t sent = 0;
    while (sent < batch.size() && Send(batch[sent], true)) ++sent;
    // Ends the batch and flushes it to the server. After a failed statement the server skips
    // everything up to this point, a COMMIT in the batch included.
    PQpipelineSync(conn_);
    Result last;
    std::optional<PgError> error;
    // Results come back in sending order. For UpdateUser followed by AppendLedger the batch has
    // two statements: the result at i = 0 is checked and dropped, the one at i = 1 meets i + 1 ==
    // 2 and becomes `last`.
    for (size_t i = 0; i < sent; ++i) {
      PGresult* raw = PQgetResult(conn_);
      if (!raw) break;  // the connection is gone
      try {
        Result r = Check(conn_, raw, What(batch[i]));
        if (i + 1 == batch.size()) last = std::move(r);
      } catch (const PgError& e) {
        if (!error && PQresultStatus(raw) != PGRES_PIPELINE_ABORTED) error = e;
      }
      while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);  // ends this statement's results
    }
    // The sync result has to be read too, or libpq refuses to leave pipeline mode. On a broken
    // connection there is no point in waiting for it.
    if (PQstatus(conn_) == CONNECTION_OK) {
      while (PGresult* r = PQgetResult(conn_)) {  // the sync point
        bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
      }
    }
    // Has to come before the throws, because RunOne next sends ROLLBACK with PQexec, which does
    // not work in pipeline mode.
    PQexitPipelineMode(conn_);
    if (error) throw *error;
    // No statement error was recorded, yet one could not be sent or the last gave no result, as
    // when the connection went away. The message names the first unsent statement, or the last one
    // if all were sent.
    if (sent < batch.size() || !last) {
      throw PgError(fmt::format("postgresql: {} failed: {}", What(batch[sent < batch.size() ? sent : batch.size() - 1]),
                                PQerrorMessage(conn_)),
                    "");
    }
    return last;
  }
  // Without a pipeline the call waits, leaves its result in single_ for Take, and returns true
  // even if that result is null, which Check then reports. In a pipeline it only queues and
  // returns whether libpq accepted the statement. The value pointers borrow from `p`, which Flush
  // keeps alive in its batch.
  bool Send(const Pending& p, bool pipelined) {
    std::vector<const char*> values;
    values.reserve(p.params.size());
    for (const std::string& v : p.params) values.push_back(v.c_str());
    const int n = static_cast<int>(values.size());
    if (!pipelined) {
      single_ = p.name ? PQexecPrepared(conn_, p.name, n, values.data(), nullptr, nullptr, 0)
                       : PQexec(conn_, p.sql);
      return true;
    }
    // Pipeline mode works with the extended protocol only, so BEGIN and COMMIT go through
    // PQsendQueryParams with no parameters.
    return (p.name ? PQsendQueryPrepared(conn_, p.name, n, values.data(), nullptr, nullptr, 0)
                   : PQsendQueryParams(conn_, p.sql, 0, nullptr, nullptr, nullptr, nullptr, 0)) == 1;
  }
  Result Take(const Pending& p) { return Check(conn_, std::exchange(single_, nullptr), What(p)); }
  [[noreturn]] Result Fail(const Pending& p) { Check(conn_, nullptr, What(p)); throw PgError("unreachable", ""); }
  static std::string_view What(const Pending& p) { return p.name ? p.name : p.sql; }

  // A statement run once (the admin tool's and the purge's, not worth preparing).
  Result RunSql(const std::string& sql, std::initializer_list<Param> params) {
    // Keeps the order: BEGIN and held-back updates must reach the server before this statement. In
    // a read nothing is queued, and this does nothing.
    Flush();
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& p : params) values.push_back(p.text.c_str());
    return Check(conn_,
                 PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0),
                 std::string_view(sql).substr(0, 40));
  }
  static int64_t Count(const Result& r) { return std::strtoll(PQcmdTuples(r.get()), nullptr, 10); }
  static std::optional<UserRecord> ReadUser(const Result& r) {
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return ReadUserRow(r.get(), 0);
  }
  // Reads by position, so the SELECT lists of users (four prepared ones and that of
  // FindUsersByPrefix) must all keep this order. A new column has to be added to each of them, and
  // to insert_user and update_user if it is to be stored.
  static UserRecord ReadUserRow(const PGresult* p, int row) {
    UserRecord u;
    u.id = ToInt(p, row, 0);
    u.uid = ToText(p, row, 1);
    u.device_id = ToText(p, row, 2);
    u.ta_id = ToText(p, row, 3);
    u.gem = ToInt(p, row, 4);
    u.tz_offset = static_cast<int>(ToInt(p, row, 5));
    u.app_id = ToText(p, row, 6);
    u.app_version = ToText(p, row, 7);
    u.created = ToInt(p, row, 8);
    u.last_login = ToInt(p, row, 9);
    u.tz_minutes = static_cast<int>(ToInt(p, row, 10));
    u.tz_changed = ToInt(p, row, 11);
    u.secret_hash = ToText(p, row, 12);
    u.secret_used = ToInt(p, row, 13) != 0;
    u.reward_day = ToInt(p, row, 14);
    return u;
  }
  static std::vector<ChatHold> Holds(const Result& r) {
    std::vector<ChatHold> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      ChatHold h;
      h.id = ToInt(r.get(), i, 0);
      h.user_id = ToInt(r.get(), i, 1);
      h.lite = ToInt(r.get(), i, 2) != 0;
      h.cost = ToInt(r.get(), i, 3);
      h.address = ToText(r.get(), i, 4);
      h.created = ToInt(r.get(), i, 5);
      out.push_back(std::move(h));
    }
    return out;
  }
  // No row reads as 0, so a counter that was never written needs no special case.
  static int64_t Scalar(const Result& r) { return PQntuples(r.get()) > 0 ? ToInt(r.get(), 0, 0) : 0; }
  static bool Changed(const Result& r) { return std::strtoll(PQcmdTuples(r.get()), nullptr, 10) > 0; }

  PGconn* conn_;
  bool read_only_ = false;
  std::vector<Pending> pending_;
  PGresult* single_ = nullptr;
};

// The caller owns the returned connection and must close it with PQfinish. On failure the message
// is copied first, because PQfinish frees the buffer behind PQerrorMessage. A conninfo can hold a
// password, so it and the message go through RedactUrl and ScrubSecrets before they enter the
// exception.
PGconn* Connect(const std::string& conninfo) {
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(conn);
    while (!msg.empty() && msg.back() == '\n') msg.pop_back();
    PQfinish(conn);
    throw StoreError(fmt::format("postgresql: cannot connect to {}: {}", RedactUrl(conninfo), ScrubSecrets(msg, conninfo)));
  }
  // Notices (e.g. "relation already exists, skipping") are not errors; keep them out of stderr.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  return conn;
}

// Prepared statements belong to one server session, so each connection needs its own set. The
// server resolves tables and columns at this point, so this fails on a schema older than the
// statements expect.
void Prepare(PGconn* conn) {
  for (const StatementDef& s : Statements()) {
    Check(conn, PQprepare(conn, s.name, s.sql, 0, nullptr), s.name);
  }
}

// Key of the advisory lock that serialises migrations of concurrently starting instances.
constexpr int64_t kMigrationLock = 0x5301'7a4e;

// Brings the schema up to `target` and returns the version reached. The steps still to run share
// one transaction, so a failure in one of them leaves the database at its former version. With 3
// stored and a target of 5, steps 4 and 5 run; a target below the stored version runs nothing.
int Migrate(PGconn* conn, int target, bool create) {
  // A session-level lock, held past COMMIT: a second instance waits here and then reads the
  // version the first one left. ROLLBACK does not release it, so both exits unlock it explicitly.
  Exec(conn, fmt::format("SELECT pg_advisory_lock({})", kMigrationLock));
  int current = 0;
  try {
    Exec(conn, "BEGIN");
    Exec(conn, "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY,"
               " applied_at BIGINT NOT NULL)");
    Result r = Check(conn, PQexec(conn, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations"),
                     "schema version");
    current = static_cast<int>(ToInt(r.get(), 0, 0));
    // The throw also rolls back the CREATE TABLE above, so a database opened by mistake does not
    // gain a schema_migrations table.
    if (current == 0 && !create) {
      throw StoreError("postgresql: the database holds no solvane schema (check --db)");
    }
    if (current > LatestSchemaVersion()) {
      throw StoreError(fmt::format("postgresql: database schema version {} is newer than this server"
                                   " understands ({}); upgrade the server",
                                   current, LatestSchemaVersion()));
    }
    for (const Migration& m : Migrations()) {
      if (m.version <= current || m.version > target) continue;
      Exec(conn, m.postgres_sql);
      Exec(conn, fmt::format("INSERT INTO schema_migrations (version, applied_at) VALUES ({}, {})",
                             m.version, NowSeconds()));
      current = m.version;
    }
    Exec(conn, "COMMIT");
  } catch (...) {
    PQclear(PQexec(conn, "ROLLBACK"));
    PQclear(PQexec(conn, fmt::format("SELECT pg_advisory_unlock({})", kMigrationLock).c_str()));
    throw;
  }
  Exec(conn, fmt::format("SELECT pg_advisory_unlock({})", kMigrationLock));
  return current;
}

// The constructor connects, migrates and prepares on the caller's thread, then starts one worker
// per connection, so a connection is used by one thread at a time without a lock. Execute and Read
// queue an item; a worker runs it through RunOne and its Done receives null or the error. mutex_
// guards the queue, closing_ and answerer_, while version_ and ready_ are final before the workers
// start.
class PostgresStore final : public Store {
 public:
  PostgresStore(std::string conninfo, const StoreOptions& options) : conninfo_(std::move(conninfo)) {
    int pool = std::max(1, options.pool_size);
    try {
      for (int i = 0; i < pool; ++i) conns_.push_back(Connect(conninfo_));
      PGconn* first = conns_.front();
      describe_ = fmt::format("postgresql {}:{}/{}", PQhost(first), PQport(first), PQdb(first));
      // A negative migrate_to means the latest version. Stopping earlier, say at 3 when the latest
      // is 5, leaves ready_ false: nothing is prepared and RunOne answers each work with an error.
      int target = options.migrate_to < 0 ? LatestSchemaVersion() : options.migrate_to;
      version_ = Migrate(first, target, options.create);
      ready_ = version_ == LatestSchemaVersion();
      if (ready_) {
        for (PGconn* c : conns_) Prepare(c);
      }
    } catch (...) {
      // The destructor does not run when a constructor throws, so the connections opened so far
      // are closed here.
      for (PGconn* c : conns_) PQfinish(c);
      conns_.clear();
      throw;
    }
    for (PGconn* c : conns_) {
      workers_.emplace_back([this, c] {
        pthread_setname_np(pthread_self(), "pg-worker");
        WorkerLoop(c);
      });
    }
  }

  ~PostgresStore() override {
    Close();
    for (PGconn* c : conns_) PQfinish(c);
  }

  void Execute(Work work, Done done) override { Enqueue(std::move(work), std::move(done), false); }

  // A read runs on the pool as plain statements that lock no row and write nothing (so nothing
  // waits for a WAL flush); a work that turns out to write runs again as a write.
  void Read(Work work, Done done) override { Enqueue(std::move(work), std::move(done), true); }

  // After Close the work is not run, and `done` gets the error on the caller's thread, not through
  // the answerer. That call happens after the lock is released, so a `done` that calls the store
  // again does not block on mutex_.
  void Enqueue(Work work, Done done, bool read) {
    {
      std::lock_guard lock(mutex_);
      if (!closing_) {
        queue_.push_back({std::move(work), std::move(done), read});
        cv_.notify_one();
        return;
      }
    }
    done(std::make_exception_ptr(StoreError("store is closed")));
  }

  // Items already queued still run, since workers leave only when the queue is empty; new ones are
  // refused. The call waits for the workers, so it must not come from one of them, for instance
  // from a `done` that runs there without an answerer. The destructor may call it again, as joined
  // threads are skipped.
  void Close() override {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      cv_.notify_all();
    }
    for (auto& t : workers_) {
      if (t.joinable()) t.join();
    }
  }

  void SetAnswerer(Answerer answerer) override {
    std::lock_guard lock(mutex_);
    answerer_ = std::move(answerer);
  }

  std::string Describe() const override { return describe_; }
  int SchemaVersion() const override { return version_; }

  StoreGauges Gauges() override {
    StoreGauges g;
    g.connections = static_cast<int>(conns_.size());
    g.busy = busy_.load();
    std::lock_guard lock(mutex_);
    g.queued = queue_.size();
    return g;
  }

 private:
  struct Item {
    Work work;
    Done done;
    bool read = false;
  };

  // Items are taken in queue order, but with several workers they may finish in another.
  void WorkerLoop(PGconn* conn) {
    PgTxn txn(conn);
    for (;;) {
      Item item;
      Answerer answerer;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        item = std::move(queue_.front());
        queue_.pop_front();
        answerer = answerer_;
      }
      busy_.fetch_add(1);
      std::exception_ptr error = RunOne(conn, txn, item.work, item.read);
      busy_.fetch_sub(1);
      // No lock is held here, so `done` may queue more work. Without an answerer it runs on this
      // thread, and this connection serves nothing else until it returns.
      if (answerer) {
        answerer([done = std::move(item.done), error] { done(error); });
      } else {
        item.done(error);
      }
    }
  }

  // Returns null on success and the error otherwise. `work` may be called several times (as a
  // read, then as a write, after a conflict or a reconnect), so it must set its results afresh on
  // each call rather than add to them.
  std::exception_ptr RunOne(PGconn* conn, PgTxn& txn, const Work& work, bool read) {
    if (!ready_) {
      return std::make_exception_ptr(StoreError(fmt::format(
          "postgresql: schema is at version {}, not {}", version_, LatestSchemaVersion())));
    }
    if (read) {
      std::optional<std::exception_ptr> outcome = RunRead(conn, txn, work);
      if (outcome) return *outcome;
    }
    constexpr int kAttempts = 8;
    bool reconnected = false;
    // With conflicts alone, the eighth failure is returned, after sleeps of 1 + 2 + ... + 7 = 28
    // ms in all.
    for (int attempt = 1;; ++attempt) {
      bool commit_sent = false;
      try {
        EnsureConnected(conn);
        txn.Begin();
        work(txn);
        // Set before the call, because Commit can fail after COMMIT has already reached the
        // server.
        commit_sent = true;
        txn.Commit();
        return nullptr;
      } catch (const PgError& e) {
        txn.Discard();
        // A pooled connection the database dropped (a restart, a cut network) is only noticed
        // when a statement fails. Before COMMIT was sent nothing of the work can have been
        // committed, so it runs once more on a fresh connection; a connection lost during
        // COMMIT leaves the outcome unknown and is reported.
        if (PQstatus(conn) == CONNECTION_BAD) {
          if (!commit_sent && !reconnected) {
            reconnected = true;
            continue;  // EnsureConnected reconnects
          }
          return std::current_exception();
        }
        // After a failed statement the transaction stays open on the server and rejects further
        // statements until it is rolled back. Where none is open, ROLLBACK only draws a warning.
        PQclear(PQexec(conn, "ROLLBACK"));
        if (!IsRetryable(e.sqlstate) || attempt == kAttempts) return std::current_exception();
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
      } catch (...) {
        txn.Discard();
        if (PQstatus(conn) != CONNECTION_BAD) PQclear(PQexec(conn, "ROLLBACK"));
        return std::current_exception();
      }
    }
  }

  // Runs `work` as a read; nothing when it needs the writer (it then runs as a write).
  std::optional<std::exception_ptr> RunRead(PGconn* conn, PgTxn& txn, const Work& work) {
    txn.SetReadOnly(true);
    // No BEGIN is queued, so each statement is a transaction of its own and sees what is committed
    // when it starts; two lookups in one work can differ if a change lands between them.
    txn.Discard();
    std::optional<std::exception_ptr> outcome;
    try {
      EnsureConnected(conn);
      try {
        work(txn);
        // This fills the optional with a null exception_ptr, meaning the read succeeded; an empty
        // optional sends the work to the write path.
        outcome = nullptr;
      } catch (const NeedsWriter&) {
      }
    } catch (...) {
      // A dropped connection is retried by the write path, which reconnects once.
      if (PQstatus(conn) != CONNECTION_BAD) outcome = std::current_exception();
    }
    txn.SetReadOnly(false);
    return outcome;
  }

  // Re-opens a broken connection (server restart, network cut) and prepares it again.
  void EnsureConnected(PGconn* conn) {
    if (PQstatus(conn) == CONNECTION_OK) return;
    engine::Log::Warning("postgresql: connection lost, reconnecting");
    // PQreset reopens the connection inside the same PGconn, so the pointers held by conns_, the
    // worker and its PgTxn stay valid. The new session has no prepared statements, hence the
    // Prepare below.
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK) {
      throw StoreError(fmt::format("postgresql: reconnect failed: {}", ScrubSecrets(PQerrorMessage(conn), conninfo_)));
    }
    Prepare(conn);
  }

  std::string conninfo_;
  std::string describe_;
  std::vector<PGconn*> conns_;
  int version_ = 0;
  bool ready_ = false;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  bool closing_ = false;
  std::atomic<int> busy_{0};  // workers inside a transaction
  Answerer answerer_;         // guarded by mutex_
  std::vector<std::thread> workers_;
};

}  // namespace

// Connecting and migrating happen before this returns, so an unreachable server or a refused
// schema is thrown here, not handed to a Done.
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, const StoreOptions& options) {
  return std::make_unique<PostgresStore>(conninfo, options);
}

}  // namespace server
