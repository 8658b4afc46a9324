// SQLite engine: one connection owned by one writer thread. Queued works are taken in batches
// and share one transaction (group commit); each work runs inside its own savepoint so a failing
// work is rolled back alone. WAL mode with synchronous=FULL. The wait for the disk is taken off
// the writer: a commit hands its WAL frames to the kernel, the writer goes on with the next
// batch, and a sync thread fsyncs the WAL (once for every batch committed meanwhile) before any
// work of those batches is answered. So no reply ever precedes the durability of its commit.
#include "server/store/engines.h"
#include "server/store/migrations.h"
#include "server/store/sqlite_wal_vfs.h"

#include <atomic>
#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>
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

// A prepared statement, reset after every use.
class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    // The explicit size means the view needs no terminator. Only the first statement of sql is
    // compiled, so texts with several statements go through Exec. The persistent flag tells SQLite
    // that the statement will be kept for long.
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt_, nullptr) != SQLITE_OK) {
      throw StoreError(fmt::format("sqlite: cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db)));
    }
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  // Leaves the source with a null statement, which its destructor can finalize without effect.
  Stmt(Stmt&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept {
    std::swap(db_, o.db_);
    std::swap(stmt_, o.stmt_);
    return *this;
  }
  ~Stmt() { sqlite3_finalize(stmt_); }

  // Binds the parameters in order, starting a fresh execution.
  template <typename... A>
  Stmt& Bind(const A&... args) {
    // A statement must be reset before it takes new values. This also makes it usable again when
    // an earlier execution was left halfway by an exception.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // SQLite numbers parameters from 1, and the comma fold runs left to right: Bind(7, "a") puts 7
    // into the first placeholder and "a" into the second.
    int i = 0;
    (BindOne(++i, args), ...);
    return *this;
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Anything but a row or the end is thrown, including a busy database once the timeout has
    // passed.
    throw StoreError(fmt::format("sqlite: \"{}\" failed: {}", sqlite3_sql(stmt_), sqlite3_errmsg(db_)));
  }
  void Run() {
    // Rows are dropped, so this suits statements run for their effect.
    while (Step()) {
    }
    sqlite3_reset(stmt_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) const {
    // sqlite3_column_text comes before sqlite3_column_bytes, as the first may convert the value
    // and the second then reports the converted length. The text is copied because the pointer
    // ends with the next step or reset. NULL becomes an empty string.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  void Reset() { sqlite3_reset(stmt_); }

 private:
  void BindOne(int i, int64_t v) { Check(sqlite3_bind_int64(stmt_, i, v)); }
  void BindOne(int i, int v) { Check(sqlite3_bind_int64(stmt_, i, v)); }
  void BindOne(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the argument may go away before the
    // statement is stepped.
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  void BindOne(int i, const std::string& v) { BindOne(i, std::string_view(v)); }
  void Check(int rc) {
    if (rc != SQLITE_OK) throw StoreError(fmt::format("sqlite: bind failed: {}", sqlite3_errmsg(db_)));
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or more statements in order and stops at the first failure, which the migration texts
// need.
void Exec(sqlite3* db, std::string_view sql) {
  std::string text(sql);
  char* err = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    // Copied before the buffer is freed; sqlite3_free accepts null.
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw StoreError(fmt::format("sqlite: \"{}\" failed: {}", sql.substr(0, 80), msg));
  }
}

constexpr const char* kUserColumns =
    "id, uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created, last_login,"
    " tz_minutes, tz_changed, secret_hash, secret_used, reward_day";
// Indexed by position in ReadLedger.
constexpr const char* kLedgerColumns =
    "id, user_id, delta, requested, balance, reason, update_type, report_id, local_day, created";
// Indexed by position in ReadEvents.
constexpr const char* kEventColumns =
    "id, device_id, distinct_id, batch_id, kind, name, time, properties, received";

UserRecord ReadUser(const Stmt& s) {
  UserRecord u;
  u.id = s.Int(0);
  u.uid = s.Text(1);
  u.device_id = s.Text(2);
  u.ta_id = s.Text(3);
  u.gem = s.Int(4);
  u.tz_offset = static_cast<int>(s.Int(5));
  u.app_id = s.Text(6);
  u.app_version = s.Text(7);
  u.created = s.Int(8);
  u.last_login = s.Int(9);
  u.tz_minutes = static_cast<int>(s.Int(10));
  u.tz_changed = s.Int(11);
  u.secret_hash = s.Text(12);
  u.secret_used = s.Int(13) != 0;
  u.reward_day = s.Int(14);
  return u;
}

// The primitive operations on one connection. The writer's instance notes the accounts each
// write touches (the store marks them until the commit is durable); a read connection's
// instance refuses writes (NeedsWriter) and notes the accounts it read.
class SqliteTxn final : public Txn {
 public:
  SqliteTxn(sqlite3* db, bool read_only)
      : db_(db),
        read_only_(read_only),
        ping_(db, "SELECT version FROM schema_migrations LIMIT 1"),
        touch_login_(db, "UPDATE users SET last_login = ? WHERE id = ? AND last_login < ?"),
        find_user_(db, fmt::format("SELECT {} FROM users WHERE device_id = ?", kUserColumns)),
        find_uid_(db, fmt::format("SELECT {} FROM users WHERE uid = ?", kUserColumns)),
        insert_user_(db,
                     "INSERT INTO users (uid, device_id, ta_id, gem, tz_offset, app_id, app_version,"
                     " created, last_login, tz_minutes, tz_changed, secret_hash, secret_used, reward_day)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        update_user_(db,
                     "UPDATE users SET ta_id = ?, gem = ?, tz_offset = ?, app_id = ?, app_version = ?,"
                     " last_login = ?, tz_minutes = ?, tz_changed = ?, secret_hash = ?, secret_used = ?,"
                     " reward_day = ? WHERE id = ?"),
        // Ledger ids grow and are never used twice: the next one follows the newest entry and
        // the floor that erasing a device's ledger leaves (no AUTOINCREMENT counter page to write).
        append_ledger_(db,
                       "INSERT INTO gem_ledger (id, user_id, delta, requested, balance, reason, update_type,"
                       " report_id, local_day, created) VALUES (1 + max(coalesce((SELECT max(id) FROM gem_ledger), 0),"
                       " coalesce((SELECT last_id FROM id_floors WHERE name = 'gem_ledger'), 0)),"
                       " ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        read_ledger_(db, fmt::format("SELECT * FROM (SELECT {} FROM gem_ledger WHERE user_id = ?"
                                     " ORDER BY id DESC LIMIT ?) ORDER BY id",
                                     kLedgerColumns)),
        gift_gems_(db, "SELECT gems FROM daily_gifts WHERE user_id = ? AND local_day = ?"),
        set_gift_gems_(db,
                       "INSERT INTO daily_gifts (user_id, local_day, gems, updated) VALUES (?, ?, ?, ?)"
                       " ON CONFLICT (user_id, local_day) DO UPDATE SET gems = excluded.gems,"
                       " updated = excluded.updated"),
        has_claim_(db, "SELECT 1 FROM daily_claims WHERE user_id = ? AND local_day = ?"),
        insert_claim_(db,
                      "INSERT OR IGNORE INTO daily_claims (user_id, local_day, gems, created)"
                      " VALUES (?, ?, ?, ?)"),
        ad_rewards_(db, "SELECT count FROM ad_rewards WHERE user_id = ? AND local_day = ?"),
        set_ad_rewards_(db,
                        "INSERT INTO ad_rewards (user_id, local_day, count, updated) VALUES (?, ?, ?, ?)"
                        " ON CONFLICT (user_id, local_day) DO UPDATE SET count = excluded.count,"
                        " updated = excluded.updated"),
        has_report_(db, "SELECT 1 FROM gem_reports WHERE user_id = ? AND report_id = ?"),
        insert_report_(db,
                       "INSERT INTO gem_reports (user_id, report_id, ledger_id, created)"
                       " VALUES (?, ?, ?, ?)"),
        chat_usage_(db, "SELECT pro_replies, lite_replies FROM chat_usage WHERE user_id = ?"),
        set_chat_usage_(db,
                        "INSERT INTO chat_usage (user_id, pro_replies, lite_replies, updated)"
                        " VALUES (?, ?, ?, ?) ON CONFLICT (user_id) DO UPDATE SET"
                        " pro_replies = excluded.pro_replies, lite_replies = excluded.lite_replies,"
                        " updated = excluded.updated"),
        insert_hold_(db, "INSERT INTO chat_holds (user_id, lite, cost, address, created) VALUES (?, ?, ?, ?, ?)"),
        take_hold_(db,
                   "DELETE FROM chat_holds WHERE id = ? AND user_id = ?"
                   " RETURNING id, user_id, lite, cost, address, created"),
        take_holds_before_(db,
                           "DELETE FROM chat_holds WHERE user_id = ? AND created < ?"
                           " RETURNING id, user_id, lite, cost, address, created"),
        count_holds_(db, "SELECT COUNT(*) FROM chat_holds WHERE user_id = ? AND lite = ?"),
        add_address_day_(db,
                         "INSERT INTO address_days (address, utc_day, accounts, welcomed, ai_replies)"
                         " VALUES (?, ?, ?, ?, ?) ON CONFLICT (address, utc_day) DO UPDATE SET"
                         " accounts = accounts + excluded.accounts, welcomed = welcomed + excluded.welcomed,"
                         " ai_replies = ai_replies + excluded.ai_replies"
                         " RETURNING accounts, welcomed, ai_replies"),
        insert_batch_(db,
                      "INSERT OR IGNORE INTO event_batches (device_id, batch_id, count, received)"
                      " VALUES (?, ?, ?, ?)"),
        insert_event_(db,
                      "INSERT INTO events (device_id, distinct_id, batch_id, kind, name, time,"
                      " properties, received) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        read_events_(db, fmt::format("SELECT * FROM (SELECT {} FROM events WHERE device_id = ?"
                                     " ORDER BY id DESC LIMIT ?) ORDER BY id",
                                     kEventColumns)) {}

  bool read_only() const override { return read_only_; }
  void Ping() override { Exists(ping_.Bind()); }

  // The accounts written since the last call (writer) or read (read connection).
  std::vector<int64_t> TakeAccounts() { return std::exchange(accounts_, {}); }

  std::optional<UserRecord> FindUser(std::string_view device_id) override {
    return FindOne(find_user_, device_id);
  }
  std::optional<UserRecord> FindUserByUid(std::string_view uid) override {
    return FindOne(find_uid_, uid);
  }
  int64_t InsertUser(const UserRecord& u) override {
    Writes(0);
    insert_user_.Bind(u.uid, u.device_id, u.ta_id, u.gem, u.tz_offset, u.app_id, u.app_version,
                      u.created, u.last_login, u.tz_minutes, u.tz_changed, u.secret_hash,
                      u.secret_used ? 1 : 0, u.reward_day)
        .Run();
    int64_t id = sqlite3_last_insert_rowid(db_);
    Writes(id);
    return id;
  }
  void TouchLogin(int64_t user_id, int64_t at) override {
    Writes(user_id);
    touch_login_.Bind(at, user_id, at).Run();
  }
  void UpdateUser(const UserRecord& u) override {
    Writes(u.id);
    update_user_.Bind(u.ta_id, u.gem, u.tz_offset, u.app_id, u.app_version, u.last_login, u.tz_minutes,
                      u.tz_changed, u.secret_hash, u.secret_used ? 1 : 0, u.reward_day, u.id)
        .Run();
  }
  int64_t AppendLedger(const LedgerEntry& e) override {
    Writes(e.user_id);
    append_ledger_.Bind(e.user_id, e.delta, e.requested, e.balance, e.reason, e.update_type,
                        e.report_id, e.local_day, e.created)
        .Run();
    return sqlite3_last_insert_rowid(db_);
  }
  std::vector<LedgerEntry> ReadLedger(int64_t user_id, int limit) override {
    std::vector<LedgerEntry> out;
    read_ledger_.Bind(user_id, limit);
    while (read_ledger_.Step()) {
      LedgerEntry e;
      e.id = read_ledger_.Int(0);
      e.user_id = read_ledger_.Int(1);
      e.delta = read_ledger_.Int(2);
      e.requested = read_ledger_.Int(3);
      e.balance = read_ledger_.Int(4);
      e.reason = read_ledger_.Text(5);
      e.update_type = static_cast<int>(read_ledger_.Int(6));
      e.report_id = read_ledger_.Text(7);
      e.local_day = read_ledger_.Int(8);
      e.created = read_ledger_.Int(9);
      out.push_back(std::move(e));
    }
    return out;
  }
  int64_t GiftGems(int64_t user_id, int64_t local_day) override {
    return ScalarInt(gift_gems_.Bind(user_id, local_day));
  }
  void SetGiftGems(int64_t user_id, int64_t local_day, int64_t gems, int64_t at) override {
    Writes(user_id);
    set_gift_gems_.Bind(user_id, local_day, gems, at).Run();
  }
  bool HasDailyClaim(int64_t user_id, int64_t local_day) override {
    return Exists(has_claim_.Bind(user_id, local_day));
  }
  bool InsertDailyClaim(int64_t user_id, int64_t local_day, int64_t gems, int64_t at) override {
    Writes(user_id);
    insert_claim_.Bind(user_id, local_day, gems, at).Run();
    return sqlite3_changes(db_) > 0;
  }
  int64_t AdRewards(int64_t user_id, int64_t local_day) override {
    return ScalarInt(ad_rewards_.Bind(user_id, local_day));
  }
  void SetAdRewards(int64_t user_id, int64_t local_day, int64_t count, int64_t at) override {
    Writes(user_id);
    set_ad_rewards_.Bind(user_id, local_day, count, at).Run();
  }
  bool HasReport(int64_t user_id, std::string_view report_id) override {
    return Exists(has_report_.Bind(user_id, report_id));
  }
  void InsertReport(int64_t user_id, std::string_view report_id, int64_t ledger_id,
                    int64_t at) override {
    Writes(user_id);
    insert_report_.Bind(user_id, report_id, ledger_id, at).Run();
  }
  ChatUsage GetChatUsage(int64_t user_id) override {
    ChatUsage u;
    chat_usage_.Bind(user_id);
    if (chat_usage_.Step()) {
      u.pro_replies = chat_usage_.Int(0);
      u.lite_replies = chat_usage_.Int(1);
    }
    chat_usage_.Reset();
    return u;
  }
  void SetChatUsage(int64_t user_id, const ChatUsage& usage, int64_t at) override {
    Writes(user_id);
    set_chat_usage_.Bind(user_id, usage.pro_replies, usage.lite_replies, at).Run();
  }
  int64_t InsertHold(const ChatHold& h) override {
    Writes(h.user_id);
    insert_hold_.Bind(h.user_id, h.lite ? 1 : 0, h.cost, h.address, h.created).Run();
    return sqlite3_last_insert_rowid(db_);
  }
  std::optional<ChatHold> TakeHold(int64_t user_id, int64_t hold_id) override {
    Writes(user_id);
    std::vector<ChatHold> taken = Holds(take_hold_.Bind(hold_id, user_id));
    if (taken.empty()) return std::nullopt;
    return taken.front();
  }
  std::vector<ChatHold> TakeHoldsBefore(int64_t user_id, int64_t before) override {
    Writes(user_id);
    return Holds(take_holds_before_.Bind(user_id, before));
  }
  int64_t CountHolds(int64_t user_id, bool lite) override {
    return ScalarInt(count_holds_.Bind(user_id, lite ? 1 : 0));
  }
  AddressDay AddToAddressDay(std::string_view address, int64_t utc_day, const AddressDay& add) override {
    Writes(0);
    add_address_day_.Bind(address, utc_day, add.accounts, add.welcomed, add.ai_replies);
    AddressDay out;
    if (add_address_day_.Step()) {
      out.accounts = add_address_day_.Int(0);
      out.welcomed = add_address_day_.Int(1);
      out.ai_replies = add_address_day_.Int(2);
    }
    add_address_day_.Run();
    return out;
  }
  bool InsertEventBatch(std::string_view device_id, std::string_view batch_id, int64_t count,
                        int64_t at) override {
    Writes(0);
    insert_batch_.Bind(device_id, batch_id, count, at).Run();
    return sqlite3_changes(db_) > 0;
  }
  void InsertEvent(const AnalyticsEvent& e) override {
    Writes(0);
    insert_event_.Bind(e.device_id, e.distinct_id, e.batch_id, e.kind, e.name, e.time,
                       e.properties_json, e.received)
        .Run();
  }
  std::vector<AnalyticsEvent> ReadEvents(std::string_view device_id, int limit) override {
    std::vector<AnalyticsEvent> out;
    read_events_.Bind(device_id, limit);
    while (read_events_.Step()) {
      AnalyticsEvent e;
      e.id = read_events_.Int(0);
      e.device_id = read_events_.Text(1);
      e.distinct_id = read_events_.Text(2);
      e.batch_id = read_events_.Text(3);
      e.kind = read_events_.Text(4);
      e.name = read_events_.Text(5);
      e.time = read_events_.Text(6);
      e.properties_json = read_events_.Text(7);
      e.received = read_events_.Int(8);
      out.push_back(std::move(e));
    }
    return out;
  }

  std::vector<UserRecord> FindUsersByPrefix(std::string_view prefix, int limit) override {
    // A comparison of the leading characters, not LIKE: a '%' or '_' in the prefix means itself.
    Stmt s(db_, fmt::format("SELECT {} FROM users WHERE substr(device_id, 1, length(?1)) = ?1"
                            " ORDER BY device_id LIMIT ?2",
                            kUserColumns));
    s.Bind(prefix, limit);
    std::vector<UserRecord> out;
    while (s.Step()) out.push_back(ReadUser(s));
    for (const UserRecord& u : out) Reads(u.id);
    return out;
  }
  ErasedDevice EraseDevice(int64_t user_id, std::string_view device_id) override {
    Writes(user_id);
    ErasedDevice out;
    if (user_id != 0) {
      // The ids of the entries removed stay used.
      Stmt(db_, "INSERT INTO id_floors (name, last_id) VALUES ('gem_ledger', (SELECT coalesce(max(id), 0)"
                " FROM gem_ledger)) ON CONFLICT (name) DO UPDATE SET last_id = max(last_id, excluded.last_id)")
          .Run();
      for (const char* table : {"gem_reports", "daily_claims", "ad_rewards", "daily_gifts", "chat_usage", "chat_holds"}) {
        Stmt(db_, fmt::format("DELETE FROM {} WHERE user_id = ?", table)).Bind(user_id).Run();
      }
      Stmt(db_, "DELETE FROM gem_ledger WHERE user_id = ?").Bind(user_id).Run();
      out.ledger_entries = sqlite3_changes(db_);
      Stmt(db_, "DELETE FROM users WHERE id = ?").Bind(user_id).Run();
      out.account = sqlite3_changes(db_) > 0;
    }
    Stmt(db_, "DELETE FROM events WHERE device_id = ?").Bind(device_id).Run();
    out.events = sqlite3_changes(db_);
    Stmt(db_, "DELETE FROM event_batches WHERE device_id = ?").Bind(device_id).Run();
    return out;
  }
  void MarkErased(std::string_view id_hash, int64_t at) override {
    Writes(0);
    Stmt(db_, "INSERT OR IGNORE INTO erased_devices (id_hash, erased) VALUES (?, ?)").Bind(id_hash, at).Run();
  }
  bool WasErased(std::string_view id_hash) override {
    Stmt s(db_, "SELECT 1 FROM erased_devices WHERE id_hash = ?");
    return Exists(s.Bind(id_hash));
  }
  int64_t PurgeAddressDaysBefore(int64_t utc_day) override {
    Writes(0);
    Stmt(db_, "DELETE FROM address_days WHERE utc_day < ?").Bind(utc_day).Run();
    return sqlite3_changes(db_);
  }
  int64_t PurgeEventsBefore(int64_t before) override {
    Writes(0);
    Stmt(db_, "DELETE FROM events WHERE received < ?").Bind(before).Run();
    int64_t purged = sqlite3_changes(db_);
    Stmt(db_, "DELETE FROM event_batches WHERE received < ?").Bind(before).Run();
    return purged;
  }

 private:
  std::optional<UserRecord> FindOne(Stmt& s, std::string_view key) {
    s.Bind(key);
    std::optional<UserRecord> u;
    if (s.Step()) u = ReadUser(s);
    s.Reset();
    if (u) Reads(u->id);
    return u;
  }
  // Before every write: a read transaction hands the work to the writer; the writer notes the
  // account (0: none).
  void Writes(int64_t user_id) {
    if (read_only_) throw NeedsWriter();
    if (user_id != 0) accounts_.push_back(user_id);
  }
  void Reads(int64_t user_id) {
    if (read_only_) accounts_.push_back(user_id);
  }
  static std::vector<ChatHold> Holds(Stmt& s) {
    std::vector<ChatHold> out;
    while (s.Step()) {
      ChatHold h;
      h.id = s.Int(0);
      h.user_id = s.Int(1);
      h.lite = s.Int(2) != 0;
      h.cost = s.Int(3);
      h.address = s.Text(4);
      h.created = s.Int(5);
      out.push_back(std::move(h));
    }
    s.Reset();
    return out;
  }
  static int64_t ScalarInt(Stmt& s) {
    int64_t v = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return v;
  }
  static bool Exists(Stmt& s) {
    bool found = s.Step();
    s.Reset();
    return found;
  }

  sqlite3* db_;
  bool read_only_;
  std::vector<int64_t> accounts_;
  Stmt ping_, touch_login_;
  Stmt find_user_, find_uid_, insert_user_, update_user_, append_ledger_, read_ledger_, gift_gems_, set_gift_gems_,
      has_claim_, insert_claim_, ad_rewards_, set_ad_rewards_, has_report_, insert_report_,
      chat_usage_, set_chat_usage_, insert_hold_, take_hold_, take_holds_before_, count_holds_,
      add_address_day_, insert_batch_, insert_event_, read_events_;
};

// Creates the bookkeeping table when it is absent, so it has to run inside the write transaction
// of Migrate. A new database yields 0.
int CurrentVersion(sqlite3* db) {
  Exec(db, "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY,"
           " applied_at INTEGER NOT NULL)");
  Stmt s(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  int v = s.Step() ? static_cast<int>(s.Int(0)) : 0;
  s.Reset();
  return v;
}

int Migrate(sqlite3* db, const std::string& where, int target) {
  // Takes the write lock before the version is read. A second process opening the same file waits,
  // then sees the version the first one committed and does not repeat its steps.
  Exec(db, "BEGIN IMMEDIATE");
  try {
    int current = CurrentVersion(db);
    if (current > LatestSchemaVersion()) {
      throw StoreError(fmt::format("sqlite {}: database schema version {} is newer than this server"
                                   " understands ({}); upgrade the server",
                                   where, current, LatestSchemaVersion()));
    }
    for (const Migration& m : Migrations()) {
      // Skips applied steps and those beyond target: from version 1 with target 2 only step 2
      // runs. All steps run here share one transaction, so they take effect together or not at
      // all.
      if (m.version <= current || m.version > target) continue;
      Exec(db, m.sqlite_sql);
      Stmt rec(db, "INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)");
      // Recorded together with the step, so a crash cannot leave the tables and the version apart.
      rec.Bind(m.version, NowSeconds()).Run();
      current = m.version;
    }
    Exec(db, "COMMIT");
    return current;
  } catch (...) {
    // The result is ignored because SQLite may have ended the transaction by itself, and the first
    // error is the one worth reporting.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// The statements that frame transactions, prepared once.
struct TxnControl {
  explicit TxnControl(sqlite3* db)
      : begin(db, "BEGIN IMMEDIATE"),
        commit(db, "COMMIT"),
        rollback(db, "ROLLBACK"),
        savepoint(db, "SAVEPOINT work"),
        release(db, "RELEASE work"),
        rollback_to(db, "ROLLBACK TO work") {}
  // Preparing only compiles these; locks are taken when they are stepped. One savepoint name is
  // enough because works run one after another and each savepoint is released before the next is
  // set.
  Stmt begin, commit, rollback, savepoint, release, rollback_to;
};

// Process-wide SQLite settings, applied before the library first initialises: no memory
// statistics (they take a global mutex on every allocation, which the writer and the read
// connections would share). Too late when another part of the process used SQLite first; then
// the defaults stay, which only costs speed.
void ConfigureSqliteOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

sqlite3* OpenConnection(const std::string& path, const char* vfs) {
  sqlite3* db = nullptr;
  // SQLITE_OPEN_NOMUTEX drops SQLite's own locking on the connection, so two threads must never
  // use one at the same time. That is why the writer and the checkpointer have a connection each.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      vfs) != SQLITE_OK) {
    // A failed open usually still returns a handle, which holds the message and has to be closed;
    // a null handle means it could not be allocated.
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw StoreError(fmt::format("sqlite: cannot open {}: {}", path, msg));
  }
  // Waits up to 10 seconds for a lock held by another connection before reporting busy.
  sqlite3_busy_timeout(db, 10000);
  return db;
}

// Accounts changed by commits whose fsync is still to come. A read connection sees a commit as
// soon as its frames are in the WAL, before the sync thread made them durable; a read of one of
// these accounts is handed to the writer instead, so no reply shows a change the disk may not
// keep. The writer marks an account before its commit becomes visible; the sync thread clears
// the marks of every batch it made durable.
class UnsyncedAccounts {
 public:
  void Mark(const std::vector<int64_t>& ids, uint64_t batch) {
    if (ids.empty()) return;
    std::lock_guard lock(mutex_);
    for (int64_t id : ids) pending_[id] = batch;
  }
  // Every batch up to `batch` is durable.
  void Synced(uint64_t batch) {
    std::lock_guard lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end();) {
      it = it->second <= batch ? pending_.erase(it) : std::next(it);
    }
  }
  bool AnyOf(const std::vector<int64_t>& ids) const {
    if (ids.empty()) return false;
    std::lock_guard lock(mutex_);
    for (int64_t id : ids) {
      if (pending_.count(id) != 0) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<int64_t, uint64_t> pending_;
};

// A read connection (query_only) with its statements; used by one caller at a time.
struct ReadConnection {
  sqlite3* db = nullptr;
  std::unique_ptr<SqliteTxn> txn;
  std::unique_ptr<Stmt> begin, commit;
  ReadConnection() = default;
  ReadConnection(const ReadConnection&) = delete;
  ReadConnection& operator=(const ReadConnection&) = delete;
  ~ReadConnection() {
    txn.reset();  // statements are finalized before the connection closes
    begin.reset();
    commit.reset();
    sqlite3_close_v2(db);
  }
};

// Group commit tuning: a batch of at least kBusyBatch works means the store is busy; then the
// writer waits up to kGatherDelay for half as many works before committing again.
constexpr size_t kBusyBatch = 8;
// Answers handed to the network threads in one task.
constexpr size_t kAnswerChunk = 16;
// Short enough to add little to a reply, and used only after a batch of 8 or more, so a quiet
// store commits at once.
constexpr auto kGatherDelay = std::chrono::microseconds(200);

class SqliteStore final : public Store {
 public:
  SqliteStore(std::string path, const StoreOptions& options)
      : path_(std::move(path)),
        max_batch_(std::max(1, options.max_batch)),
        wal_limit_(std::max<int64_t>(options.wal_limit, 64 * 1024)) {
    before_sync_ = options.before_sync;
    std::error_code ec;
    if (!options.create && !std::filesystem::is_regular_file(path_, ec)) {
      throw StoreError(fmt::format("sqlite: no database at {} (check --data or --db)", path_));
    }
    auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    ConfigureSqliteOnce();
    // The writer's WAL syncs are deferred to the sync thread; the checkpointer's are real.
    db_ = OpenConnection(path_, DeferredSyncWalVfs());
    try {
      Exec(db_, "PRAGMA journal_mode=WAL");
      Exec(db_, "PRAGMA synchronous=FULL");
      Exec(db_, "PRAGMA foreign_keys=ON");
      Exec(db_, "PRAGMA cache_size=-65536");
      // Checkpoints run on their own thread (below), never inside a commit of the writer.
      Exec(db_, "PRAGMA wal_autocheckpoint=0");
      // When the log restarts it is cut back to its bound.
      Exec(db_, fmt::format("PRAGMA journal_size_limit={}", wal_limit_));
      int target = options.migrate_to < 0 ? LatestSchemaVersion() : options.migrate_to;
      version_ = Migrate(db_, path_, target);
      control_ = std::make_unique<TxnControl>(db_);
      if (version_ == LatestSchemaVersion()) txn_ = std::make_unique<SqliteTxn>(db_, false);
      checkpoint_db_ = OpenConnection(path_, CoalescingWalVfs());
      Exec(checkpoint_db_, "PRAGMA synchronous=FULL");
      {
        Stmt page(checkpoint_db_, "PRAGMA page_size");
        frame_bytes_ = (page.Step() ? page.Int(0) : 4096) + 24;  // a WAL frame: page and header
        page.Reset();
      }
      OpenWalForSync();
    } catch (...) {
      txn_.reset();
      control_.reset();
      sqlite3_close_v2(db_);
      sqlite3_close_v2(checkpoint_db_);
      if (wal_fd_ >= 0) ::close(wal_fd_);
      throw;
    }
    writer_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "sqlite-writer");
      WriterLoop();
    });
    syncer_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "sqlite-sync");
      SyncLoop();
    });
    checkpointer_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "sqlite-ckpt");
      CheckpointLoop();
    });
  }

  ~SqliteStore() override {
    Close();
    idle_reads_.clear();
    txn_.reset();  // statements are finalized before the connection closes
    control_.reset();
    sqlite3_close_v2(db_);
    // The checkpointer closes last: with real syncs it checkpoints the WAL into the database.
    sqlite3_close_v2(checkpoint_db_);
    ::close(wal_fd_);
  }

  void Execute(Work work, Done done) override {
    {
      std::lock_guard lock(mutex_);
      if (!closing_) {
        // The error starts as null, meaning success, and is filled in by RunBatch if the work
        // fails.
        queue_.push_back({std::move(work), std::move(done), nullptr});
        cv_.notify_one();
        return;
      }
    }
    // Outside the lock, so the callback may call Execute again without a deadlock.
    done(std::make_exception_ptr(StoreError("store is closed")));
  }

  // Reads run on the calling thread, each on a read connection of a small pool (one per caller
  // reading at that moment, opened on first need).
  void Read(Work work, Done done) override {
    std::unique_ptr<ReadConnection> conn;
    {
      std::lock_guard lock(read_mutex_);
      if (reads_closed_ || !txn_) {
        // The writer reports the closed store or the schema it cannot use.
        Execute(std::move(work), std::move(done));
        return;
      }
      ++reads_running_;
      if (!idle_reads_.empty()) {
        conn = std::move(idle_reads_.back());
        idle_reads_.pop_back();
      }
    }
    std::exception_ptr error;
    bool to_writer = false;
    try {
      if (!conn) conn = OpenReadConnection();
      conn->txn->TakeAccounts();
      conn->begin->Run();
      try {
        work(*conn->txn);
      } catch (const NeedsWriter&) {
        to_writer = true;
      } catch (...) {
        error = std::current_exception();
      }
      conn->commit->Run();
      // Checked after the read: a commit it saw marked its accounts before it became visible.
      if (!to_writer && !error && unsynced_.AnyOf(conn->txn->TakeAccounts())) to_writer = true;
    } catch (...) {
      error = std::current_exception();
      if (conn) sqlite3_exec(conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    {
      std::lock_guard lock(read_mutex_);
      if (conn) idle_reads_.push_back(std::move(conn));
      --reads_running_;
    }
    read_cv_.notify_all();
    if (to_writer) {
      Execute(std::move(work), std::move(done));
      return;
    }
    done(error);
  }

  void Close() override {
    {
      std::unique_lock lock(read_mutex_);
      reads_closed_ = true;
      read_cv_.wait(lock, [&] { return reads_running_ == 0; });
    }
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      cv_.notify_all();
    }
    if (writer_.joinable()) writer_.join();
    {
      std::lock_guard lock(sync_mutex_);
      stop_sync_ = true;
      sync_cv_.notify_all();
    }
    if (syncer_.joinable()) syncer_.join();
    {
      std::lock_guard lock(checkpoint_mutex_);
      stop_checkpoints_ = true;
      checkpoint_cv_.notify_all();
    }
    if (checkpointer_.joinable()) checkpointer_.join();
  }

  void SetAnswerer(Answerer answerer) override {
    std::lock_guard lock(sync_mutex_);
    answerer_ = std::move(answerer);
  }

  std::string Describe() const override { return "sqlite " + path_; }
  int SchemaVersion() const override { return version_; }

  StoreGauges Gauges() override {
    StoreGauges g;
    g.connections = 1;
    g.busy = writing_.load() ? 1 : 0;
    {
      std::lock_guard lock(mutex_);
      g.queued = queue_.size();
    }
    std::error_code ec;
    auto size = std::filesystem::file_size(path_ + "-wal", ec);
    g.wal_bytes = ec ? 0 : static_cast<int64_t>(size);
    return g;
  }

 private:
  struct Item {
    Work work;
    Done done;
    // Carries the outcome from the writer to the sync thread, which passes it to done.
    std::exception_ptr error;
  };

  std::unique_ptr<ReadConnection> OpenReadConnection() {
    auto conn = std::make_unique<ReadConnection>();
    conn->db = OpenConnection(path_, nullptr);
    sqlite3_busy_timeout(conn->db, 2000);
    Exec(conn->db, "PRAGMA query_only=1");
    Exec(conn->db, "PRAGMA cache_size=-16384");
    conn->txn = std::make_unique<SqliteTxn>(conn->db, true);
    conn->begin = std::make_unique<Stmt>(conn->db, "BEGIN");
    conn->commit = std::make_unique<Stmt>(conn->db, "COMMIT");
    return conn;
  }

  void WriterLoop() {
    std::vector<Item> batch;
    size_t last_batch = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing and drained
        // Under load (the last commit was shared), give the replies just sent a moment to come
        // back as new work, so the next commit is shared by more of it.
        if (last_batch >= kBusyBatch && queue_.size() < last_batch / 2 && !closing_) {
          cv_.wait_for(lock, kGatherDelay, [&] { return closing_ || queue_.size() >= last_batch / 2; });
        }
        while (!queue_.empty() && static_cast<int>(batch.size()) < max_batch_) {
          batch.push_back(std::move(queue_.front()));
          queue_.pop_front();
        }
      }
      {
        // A restarting checkpoint waiting for the write lock goes first (see CheckpointLoop).
        std::unique_lock gate(gate_mutex_);
        gate_cv_.wait(gate, [&] { return !restart_pending_; });
        writer_in_batch_ = true;
      }
      writing_.store(true);
      const uint64_t seq = ++batches_;
      RunBatch(batch, seq);
      writing_.store(false);
      {
        std::lock_guard gate(gate_mutex_);
        writer_in_batch_ = false;
      }
      gate_cv_.notify_all();
      last_batch = batch.size();
      {
        std::lock_guard lock(sync_mutex_);
        for (Item& item : batch) to_sync_.push_back(std::move(item));
        to_sync_batch_ = seq;
        sync_cv_.notify_one();
      }
      batch.clear();
      checkpoint_cv_.notify_one();
    }
  }

  // Makes the WAL durable for every batch committed so far (one fsync for all of them), then
  // answers their works, in commit order.
  void SyncLoop() {
    std::vector<Item> ready;
    Answerer answerer;
    for (;;) {
      uint64_t batch = 0;
      {
        std::unique_lock lock(sync_mutex_);
        sync_cv_.wait(lock, [&] { return stop_sync_ || !to_sync_.empty(); });
        if (to_sync_.empty()) return;  // stopping and drained
        ready.swap(to_sync_);
        batch = to_sync_batch_;
        answerer = answerer_;
      }
      if (before_sync_) before_sync_();
      std::exception_ptr sync_error;
      if (::fdatasync(wal_fd_) != 0) {
        sync_error = std::make_exception_ptr(StoreError(
            fmt::format("sqlite {}: fsync of the WAL failed: {}", path_, std::strerror(errno))));
        engine::Log::Error("sqlite {}: fsync of the WAL failed: {}", path_, std::strerror(errno));
      }
      unsynced_.Synced(batch);
      if (!answerer) {
        for (Item& item : ready) item.done(item.error ? item.error : sync_error);
        ready.clear();
        continue;
      }
      // A few tasks for the whole fsync, so that every network thread takes a share.
      for (size_t from = 0; from < ready.size(); from += kAnswerChunk) {
        auto chunk = std::make_shared<std::vector<Item>>();
        for (size_t i = from; i < std::min(ready.size(), from + kAnswerChunk); ++i) chunk->push_back(std::move(ready[i]));
        answerer([chunk, sync_error] {
          for (Item& item : *chunk) item.done(item.error ? item.error : sync_error);
        });
      }
      ready.clear();
    }
  }

  // Opens the WAL file for the sync thread and makes its creation and the migrations durable.
  void OpenWalForSync() {
    std::string wal = path_ + "-wal";
    // Opened once and kept: while connections are open SQLite starts the WAL over in place rather
    // than replacing the file.
    wal_fd_ = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
    if (wal_fd_ < 0) {
      throw StoreError(fmt::format("sqlite: cannot open {}: {}", wal, std::strerror(errno)));
    }
    // Made absolute first, because a bare file name has an empty parent path and there would be no
    // directory to open.
    std::string dir = std::filesystem::path(std::filesystem::absolute(path_)).parent_path().string();
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the directory makes the entry of a newly created file survive a crash; syncing the
    // file alone covers only its contents. The chain stops at the first failure, so errno belongs
    // to that call.
    bool ok = dir_fd >= 0 && ::fsync(dir_fd) == 0 && ::fdatasync(wal_fd_) == 0;
    // Saved because the close below may overwrite errno.
    int saved = errno;
    if (dir_fd >= 0) ::close(dir_fd);
    if (!ok) throw StoreError(fmt::format("sqlite: cannot sync {}: {}", wal, std::strerror(saved)));
  }

  // One transaction, one durable commit for the whole batch; a savepoint per work.
  void RunBatch(std::vector<Item>& batch, uint64_t seq) {
    if (!txn_) {
      auto err = std::make_exception_ptr(StoreError(fmt::format(
          "sqlite {}: schema is at version {}, not {}", path_, version_, LatestSchemaVersion())));
      for (Item& item : batch) item.error = err;
      return;
    }
    TxnControl& c = *control_;
    try {
      c.begin.Run();
    } catch (...) {
      for (Item& item : batch) item.error = std::current_exception();
      return;
    }
    for (Item& item : batch) {
      try {
        c.savepoint.Run();
        try {
          item.work(*txn_);
          c.release.Run();
        } catch (...) {
          item.error = std::current_exception();
          c.rollback_to.Run();
          c.release.Run();
        }
      } catch (...) {
        // The savepoint itself failed: the transaction is unusable; fail the whole batch.
        auto err = std::current_exception();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        txn_->TakeAccounts();
        for (Item& i : batch) i.error = i.error ? i.error : err;
        return;
      }
    }
    try {
      // Marked before the commit makes the changes visible to read connections.
      unsynced_.Mark(txn_->TakeAccounts(), seq);
      c.commit.Run();
    } catch (...) {
      auto err = std::current_exception();
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      for (Item& item : batch) item.error = item.error ? item.error : err;
    }
  }

  // Copies committed WAL frames into the database in the background, so commits only append
  // to the WAL. PASSIVE checkpoints never block the writer, but under steady load they never
  // catch up with it either, and the WAL only starts again from its beginning once it was
  // copied whole. So when the WAL holds more than its bound, the passive pass (which copied
  // nearly everything) is followed by a RESTART checkpoint: the writer is held between two
  // batches (SQLite's busy waiting alone would starve the checkpoint, as the writer takes the
  // lock again at once), the few frames left are copied, and the next commit starts the WAL
  // again (cut back to the bound by journal_size_limit). The writer waits only for that
  // remainder; a reader in another process that keeps the WAL busy longer than 100 ms only
  // postpones the restart to the next round.
  // Wakes after commits, at most every 50 ms.
  void CheckpointLoop() {
    std::unique_lock lock(checkpoint_mutex_);
    while (!stop_checkpoints_) {
      checkpoint_cv_.wait_for(lock, std::chrono::milliseconds(200));
      if (stop_checkpoints_) break;
      lock.unlock();
      int log_frames = 0, done_frames = 0;
      int rc = sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                         &log_frames, &done_frames);
      if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        engine::Log::Warning("sqlite {}: checkpoint failed: {}", path_, sqlite3_errmsg(checkpoint_db_));
      }
      if (rc == SQLITE_OK && int64_t{log_frames} * frame_bytes_ > wal_limit_) {
        {
          std::unique_lock gate(gate_mutex_);
          restart_pending_ = true;
          gate_cv_.wait(gate, [&] { return !writer_in_batch_; });
        }
        sqlite3_busy_timeout(checkpoint_db_, 100);
        rc = sqlite3_wal_checkpoint_v2(checkpoint_db_, nullptr, SQLITE_CHECKPOINT_RESTART, &log_frames,
                                       &done_frames);
        sqlite3_busy_timeout(checkpoint_db_, 10000);
        {
          std::lock_guard gate(gate_mutex_);
          restart_pending_ = false;
        }
        gate_cv_.notify_all();
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
          engine::Log::Warning("sqlite {}: restarting checkpoint failed: {}", path_,
                               sqlite3_errmsg(checkpoint_db_));
        }
        restarts_.fetch_add(rc == SQLITE_OK ? 1 : 0, std::memory_order_relaxed);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      lock.lock();
    }
  }

  std::string path_;
  int max_batch_;
  int64_t wal_limit_;
  int64_t frame_bytes_ = 4096 + 24;
  // The writer and a restarting checkpoint take turns: the writer marks its batches, the
  // checkpointer asks for the next gap between them.
  std::mutex gate_mutex_;
  std::condition_variable gate_cv_;
  bool writer_in_batch_ = false;
  bool restart_pending_ = false;
  std::atomic<int64_t> restarts_{0};
  sqlite3* db_ = nullptr;
  sqlite3* checkpoint_db_ = nullptr;
  int version_ = 0;
  std::unique_ptr<TxnControl> control_;
  std::unique_ptr<SqliteTxn> txn_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  bool closing_ = false;
  std::atomic<bool> writing_{false};  // a batch is being run and committed
  std::thread writer_;
  int wal_fd_ = -1;
  uint64_t batches_ = 0;  // batches run by the writer (the newest one's number)
  UnsyncedAccounts unsynced_;
  std::function<void()> before_sync_;
  std::mutex read_mutex_;
  std::condition_variable read_cv_;
  std::vector<std::unique_ptr<ReadConnection>> idle_reads_;
  int reads_running_ = 0;
  bool reads_closed_ = false;
  std::mutex sync_mutex_;
  std::condition_variable sync_cv_;
  std::vector<Item> to_sync_;
  uint64_t to_sync_batch_ = 0;  // the newest batch in to_sync_
  Answerer answerer_;           // guarded by sync_mutex_
  bool stop_sync_ = false;
  std::thread syncer_;
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_cv_;
  bool stop_checkpoints_ = false;
  std::thread checkpointer_;
};

}  // namespace

// Returns with the schema migrated and the threads running, or throws.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const StoreOptions& options) {
  return std::make_unique<SqliteStore>(path, options);
}

}  // namespace server

namespace server {

void BackupSqlite(const std::string& db_path, const std::string& target) {
  if (target.empty()) throw StoreError("backup: the target file name is empty");
  if (std::filesystem::exists(target)) throw StoreError("backup: " + target + " already exists");
  if (!std::filesystem::exists(db_path)) throw StoreError("backup: no database at " + db_path);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw StoreError(fmt::format("backup: cannot open {}: {}", db_path, msg));
  }
  sqlite3_busy_timeout(db, 10000);
  try {
    // VACUUM INTO writes a consistent snapshot of one read transaction; the file name is bound,
    // never spliced into the statement.
    Stmt vacuum(db, "VACUUM INTO ?");
    vacuum.Bind(target).Run();
  } catch (...) {
    sqlite3_close_v2(db);
    throw;
  }
  sqlite3_close_v2(db);
  if (!std::filesystem::is_regular_file(target)) throw StoreError("backup: no file was written at " + target);
}

void RestoreSqlite(const std::string& db_path, const std::string& source) {
  if (source.empty()) throw StoreError("restore: the backup file name is empty");
  if (!std::filesystem::is_regular_file(source)) throw StoreError("restore: no backup file at " + source);
  sqlite3* from = nullptr;
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string msg = from ? sqlite3_errmsg(from) : "out of memory";
    sqlite3_close_v2(from);
    throw StoreError(fmt::format("restore: cannot open {}: {}", source, msg));
  }
  sqlite3* to = nullptr;
  try {
    // The backup must be intact and of a schema this server can migrate.
    int v = 0;
    try {
      Stmt check(from, "PRAGMA quick_check");
      if (!check.Step() || check.Text(0) != "ok") throw StoreError("damaged");
      check.Reset();
      Stmt version(from, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
      v = version.Step() ? static_cast<int>(version.Int(0)) : 0;
      version.Reset();
    } catch (const StoreError&) {
      throw StoreError("restore: " + source + " is damaged or not a Solvane database");
    }
    if (v < 1) throw StoreError("restore: " + source + " is not a Solvane database");
    if (v > LatestSchemaVersion()) {
      throw StoreError(fmt::format("restore: {} has schema version {}, newer than this server understands ({})",
                                   source, v, LatestSchemaVersion()));
    }
    auto parent = std::filesystem::path(db_path).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (sqlite3_open_v2(db_path.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      throw StoreError(fmt::format("restore: cannot open {}: {}", db_path, to ? sqlite3_errmsg(to) : "out of memory"));
    }
    sqlite3_busy_timeout(to, 10000);
    // Page by page into the live file, as one write transaction: a reader sees the old or the
    // restored database, never a mix.
    sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
    if (!copy) throw StoreError(fmt::format("restore: {}", sqlite3_errmsg(to)));
    int rc = sqlite3_backup_step(copy, -1);
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE) throw StoreError(fmt::format("restore: copying into {} failed: {}", db_path, sqlite3_errstr(rc)));
  } catch (...) {
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
    throw;
  }
  sqlite3_close_v2(from);
  sqlite3_close_v2(to);
}

}  // namespace server
