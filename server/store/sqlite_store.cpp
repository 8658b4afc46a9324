// SQLite engine: one connection owned by one writer thread. Queued works are taken in batches
// and share one transaction and one durable commit (group commit); each work runs inside its
// own savepoint so a failing work is rolled back alone. WAL mode with synchronous=FULL: a
// commit is on disk before any work of the batch is answered.
#include "server/store/engines.h"
#include "server/store/migrations.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fmt/format.h>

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
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt_, nullptr) != SQLITE_OK) {
      throw StoreError(fmt::format("sqlite: cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db)));
    }
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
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
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int i = 0;
    (BindOne(++i, args), ...);
    return *this;
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(fmt::format("sqlite: \"{}\" failed: {}", sqlite3_sql(stmt_), sqlite3_errmsg(db_)));
  }
  void Run() {
    while (Step()) {
    }
    sqlite3_reset(stmt_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  void Reset() { sqlite3_reset(stmt_); }

 private:
  void BindOne(int i, int64_t v) { Check(sqlite3_bind_int64(stmt_, i, v)); }
  void BindOne(int i, int v) { Check(sqlite3_bind_int64(stmt_, i, v)); }
  void BindOne(int i, std::string_view v) {
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  }
  void BindOne(int i, const std::string& v) { BindOne(i, std::string_view(v)); }
  void Check(int rc) {
    if (rc != SQLITE_OK) throw StoreError(fmt::format("sqlite: bind failed: {}", sqlite3_errmsg(db_)));
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, std::string_view sql) {
  std::string text(sql);
  char* err = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw StoreError(fmt::format("sqlite: \"{}\" failed: {}", sql.substr(0, 80), msg));
  }
}

constexpr const char* kUserColumns =
    "id, uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created, last_login";
constexpr const char* kLedgerColumns =
    "id, user_id, delta, requested, balance, reason, update_type, report_id, local_day, created";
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
  return u;
}

class SqliteTxn final : public Txn {
 public:
  explicit SqliteTxn(sqlite3* db)
      : db_(db),
        find_user_(db, fmt::format("SELECT {} FROM users WHERE device_id = ?", kUserColumns)),
        find_uid_(db, fmt::format("SELECT {} FROM users WHERE uid = ?", kUserColumns)),
        insert_user_(db,
                     "INSERT INTO users (uid, device_id, ta_id, gem, tz_offset, app_id, app_version,"
                     " created, last_login) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        update_user_(db,
                     "UPDATE users SET ta_id = ?, gem = ?, tz_offset = ?, app_id = ?, app_version = ?,"
                     " last_login = ? WHERE id = ?"),
        append_ledger_(db,
                       "INSERT INTO gem_ledger (user_id, delta, requested, balance, reason, update_type,"
                       " report_id, local_day, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        read_ledger_(db, fmt::format("SELECT * FROM (SELECT {} FROM gem_ledger WHERE user_id = ?"
                                     " ORDER BY id DESC LIMIT ?) ORDER BY id",
                                     kLedgerColumns)),
        sum_ledger_(db,
                    "SELECT COALESCE(SUM(delta), 0) FROM gem_ledger WHERE user_id = ? AND"
                    " local_day = ? AND reason = ?"),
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
        insert_batch_(db,
                      "INSERT OR IGNORE INTO event_batches (device_id, batch_id, count, received)"
                      " VALUES (?, ?, ?, ?)"),
        insert_event_(db,
                      "INSERT INTO events (device_id, distinct_id, batch_id, kind, name, time,"
                      " properties, received) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        read_events_(db, fmt::format("SELECT * FROM (SELECT {} FROM events WHERE device_id = ?"
                                     " ORDER BY id DESC LIMIT ?) ORDER BY id",
                                     kEventColumns)) {}

  std::optional<UserRecord> FindUser(std::string_view device_id) override {
    return FindOne(find_user_, device_id);
  }
  std::optional<UserRecord> FindUserByUid(std::string_view uid) override {
    return FindOne(find_uid_, uid);
  }
  int64_t InsertUser(const UserRecord& u) override {
    insert_user_.Bind(u.uid, u.device_id, u.ta_id, u.gem, u.tz_offset, u.app_id, u.app_version,
                      u.created, u.last_login)
        .Run();
    return sqlite3_last_insert_rowid(db_);
  }
  void UpdateUser(const UserRecord& u) override {
    update_user_.Bind(u.ta_id, u.gem, u.tz_offset, u.app_id, u.app_version, u.last_login, u.id).Run();
  }
  int64_t AppendLedger(const LedgerEntry& e) override {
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
  int64_t SumLedger(int64_t user_id, std::string_view reason, int64_t local_day) override {
    return ScalarInt(sum_ledger_.Bind(user_id, local_day, reason));
  }
  bool HasDailyClaim(int64_t user_id, int64_t local_day) override {
    return Exists(has_claim_.Bind(user_id, local_day));
  }
  bool InsertDailyClaim(int64_t user_id, int64_t local_day, int64_t gems, int64_t at) override {
    insert_claim_.Bind(user_id, local_day, gems, at).Run();
    return sqlite3_changes(db_) > 0;
  }
  int64_t AdRewards(int64_t user_id, int64_t local_day) override {
    return ScalarInt(ad_rewards_.Bind(user_id, local_day));
  }
  void SetAdRewards(int64_t user_id, int64_t local_day, int64_t count, int64_t at) override {
    set_ad_rewards_.Bind(user_id, local_day, count, at).Run();
  }
  bool HasReport(int64_t user_id, std::string_view report_id) override {
    return Exists(has_report_.Bind(user_id, report_id));
  }
  void InsertReport(int64_t user_id, std::string_view report_id, int64_t ledger_id,
                    int64_t at) override {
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
    set_chat_usage_.Bind(user_id, usage.pro_replies, usage.lite_replies, at).Run();
  }
  bool InsertEventBatch(std::string_view device_id, std::string_view batch_id, int64_t count,
                        int64_t at) override {
    insert_batch_.Bind(device_id, batch_id, count, at).Run();
    return sqlite3_changes(db_) > 0;
  }
  void InsertEvent(const AnalyticsEvent& e) override {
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

 private:
  std::optional<UserRecord> FindOne(Stmt& s, std::string_view key) {
    s.Bind(key);
    std::optional<UserRecord> u;
    if (s.Step()) u = ReadUser(s);
    s.Reset();
    return u;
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
  Stmt find_user_, find_uid_, insert_user_, update_user_, append_ledger_, read_ledger_, sum_ledger_,
      has_claim_, insert_claim_, ad_rewards_, set_ad_rewards_, has_report_, insert_report_,
      chat_usage_, set_chat_usage_, insert_batch_, insert_event_, read_events_;
};

int CurrentVersion(sqlite3* db) {
  Exec(db, "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY,"
           " applied_at INTEGER NOT NULL)");
  Stmt s(db, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  int v = s.Step() ? static_cast<int>(s.Int(0)) : 0;
  s.Reset();
  return v;
}

int Migrate(sqlite3* db, const std::string& where, int target) {
  Exec(db, "BEGIN IMMEDIATE");
  try {
    int current = CurrentVersion(db);
    if (current > LatestSchemaVersion()) {
      throw StoreError(fmt::format("sqlite {}: database schema version {} is newer than this server"
                                   " understands ({}); upgrade the server",
                                   where, current, LatestSchemaVersion()));
    }
    for (const Migration& m : Migrations()) {
      if (m.version <= current || m.version > target) continue;
      Exec(db, m.sqlite_sql);
      Stmt rec(db, "INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)");
      rec.Bind(m.version, NowSeconds()).Run();
      current = m.version;
    }
    Exec(db, "COMMIT");
    return current;
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

class SqliteStore final : public Store {
 public:
  SqliteStore(std::string path, const StoreOptions& options)
      : path_(std::move(path)), max_batch_(std::max(1, options.max_batch)) {
    std::error_code ec;
    auto parent = std::filesystem::path(path_).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError(fmt::format("sqlite: cannot open {}: {}", path_, msg));
    }
    try {
      sqlite3_busy_timeout(db_, 10000);
      Exec(db_, "PRAGMA journal_mode=WAL");
      Exec(db_, "PRAGMA synchronous=FULL");
      Exec(db_, "PRAGMA foreign_keys=ON");
      int target = options.migrate_to < 0 ? LatestSchemaVersion() : options.migrate_to;
      version_ = Migrate(db_, path_, target);
      if (version_ == LatestSchemaVersion()) txn_ = std::make_unique<SqliteTxn>(db_);
    } catch (...) {
      sqlite3_close(db_);
      throw;
    }
    writer_ = std::thread([this] { WriterLoop(); });
  }

  ~SqliteStore() override {
    Close();
    sqlite3_close(db_);
  }

  void Execute(Work work, Done done) override {
    {
      std::lock_guard lock(mutex_);
      if (!closing_) {
        queue_.push_back({std::move(work), std::move(done)});
        cv_.notify_one();
        return;
      }
    }
    done(std::make_exception_ptr(StoreError("store is closed")));
  }

  void Close() override {
    {
      std::lock_guard lock(mutex_);
      if (closing_ && !writer_.joinable()) return;
      closing_ = true;
      cv_.notify_all();
    }
    if (writer_.joinable()) writer_.join();
  }

  std::string Describe() const override { return "sqlite " + path_; }
  int SchemaVersion() const override { return version_; }

 private:
  struct Item {
    Work work;
    Done done;
    std::exception_ptr error;
  };

  void WriterLoop() {
    std::vector<Item> batch;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing and drained
        while (!queue_.empty() && static_cast<int>(batch.size()) < max_batch_) {
          batch.push_back(std::move(queue_.front()));
          queue_.pop_front();
        }
      }
      RunBatch(batch);
      for (Item& item : batch) item.done(item.error);
      batch.clear();
    }
  }

  void RunBatch(std::vector<Item>& batch) {
    if (!txn_) {
      auto err = std::make_exception_ptr(StoreError(fmt::format(
          "sqlite {}: schema is at version {}, not {}", path_, version_, LatestSchemaVersion())));
      for (Item& item : batch) item.error = err;
      return;
    }
    try {
      Exec(db_, "BEGIN IMMEDIATE");
    } catch (...) {
      for (Item& item : batch) item.error = std::current_exception();
      return;
    }
    for (Item& item : batch) {
      try {
        Exec(db_, "SAVEPOINT work");
        try {
          item.work(*txn_);
          Exec(db_, "RELEASE work");
        } catch (...) {
          item.error = std::current_exception();
          Exec(db_, "ROLLBACK TO work");
          Exec(db_, "RELEASE work");
        }
      } catch (...) {
        // The savepoint itself failed: the transaction is unusable; fail the whole batch.
        auto err = std::current_exception();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        for (Item& i : batch) i.error = i.error ? i.error : err;
        return;
      }
    }
    try {
      Exec(db_, "COMMIT");
    } catch (...) {
      auto err = std::current_exception();
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      for (Item& item : batch) item.error = item.error ? item.error : err;
    }
  }

  std::string path_;
  int max_batch_;
  sqlite3* db_ = nullptr;
  int version_ = 0;
  std::unique_ptr<SqliteTxn> txn_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Item> queue_;
  bool closing_ = false;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, const StoreOptions& options) {
  return std::make_unique<SqliteStore>(path, options);
}

}  // namespace server
