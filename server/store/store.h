#pragma once
// The server's storage, behind one interface with two engines (SQLite, PostgreSQL).
//
// Writes happen inside Store::Execute: the work runs on a storage thread inside one durable
// transaction and sees a `Txn` of primitive operations. Reads may use Store::Read instead: a
// read transaction on a read connection, off the writer's queue and its fsync. The business
// rules live above this layer (ledger/gem_ledger.h) and are written once for both engines.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A storage failure: cannot open, migrate, or run a statement. The message names the engine
// and the statement or setting, never a password.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a write inside a read transaction (Store::Read); the store then runs the work again
// as a write (Store::Execute). Works let it pass.
class NeedsWriter : public std::exception {
 public:
  const char* what() const noexcept override { return "a read transaction needs the writer"; }
};

struct UserRecord {
  int64_t id = 0;            // storage key
  std::string uid;           // public user id handed to the app
  std::string device_id;     // unique
  std::string ta_id;
  int64_t gem = 0;
  int tz_offset = 0;         // whole hours east of UTC, as reported at login
  int tz_minutes = 0;        // the offset local days are counted with, minutes east of UTC
  int64_t tz_changed = 0;    // unix seconds tz_minutes last moved (0: never)
  std::string secret_hash;   // hex SHA-256 of the install secret; empty: never issued
  bool secret_used = false;  // a call came with the secret: from then on it is required
  int64_t reward_day = 0;    // the newest local day a reward counted on; days never go back past it
  std::string app_id;
  std::string app_version;
  int64_t created = 0;       // unix seconds
  int64_t last_login = 0;    // unix seconds; 0 when the account was made by an operator
};

// One balance change; written in the same transaction as the new balance.
struct LedgerEntry {
  int64_t id = 0;
  int64_t user_id = 0;
  int64_t delta = 0;         // applied change (after clamping)
  int64_t requested = 0;     // change asked for
  int64_t balance = 0;       // balance after the change
  std::string reason;        // welcome, spend, daily_reward, ad_reward, gift, admin, ai_reply
  int update_type = 0;       // as reported (0 = none)
  std::string report_id;     // the client's report id, empty when none
  int64_t local_day = 0;     // the user's local day number (days since 1970-01-01)
  int64_t created = 0;       // unix seconds
};

struct ChatUsage {
  int64_t pro_replies = 0;
  int64_t lite_replies = 0;
};

// Gems (and a lite reply's place in its run) reserved for one AI reply while the model answers.
struct ChatHold {
  int64_t id = 0;
  int64_t user_id = 0;
  bool lite = false;
  int64_t cost = 0;          // gems taken when the hold was made
  std::string address;       // the client address, for its daily reply count
  int64_t created = 0;       // unix seconds
};

// What one client address did on one UTC day.
struct AddressDay {
  int64_t accounts = 0;      // new accounts made
  int64_t welcomed = 0;      // of those, the ones given the welcome balance
  int64_t ai_replies = 0;    // AI replies reserved (a released reply is taken off again)
};

struct AnalyticsEvent {
  int64_t id = 0;
  std::string device_id;
  std::string distinct_id;
  std::string batch_id;
  std::string kind;             // "track", "user_set" or "report" (a crash or exception report)
  std::string name;
  std::string time;             // as the app sent it
  std::string properties_json;  // a JSON object
  int64_t received = 0;         // unix seconds
};

// The primitive operations of one transaction. Valid only inside the work passed to
// Store::Execute. Every method throws StoreError on a storage failure, which rolls the
// work back.
// What erasing a device removed.
struct ErasedDevice {
  bool account = false;        // the account and its balance
  int64_t ledger_entries = 0;  // with its ledger, daily rows, reports, chat usage and holds
  int64_t events = 0;          // analytics events received from the device
};

class Txn {
 public:
  virtual ~Txn() = default;

  // A read transaction (Store::Read): every write method throws NeedsWriter.
  virtual bool read_only() const { return false; }
  // A cheap read of the database (health checks).
  virtual void Ping() = 0;

  // The user of a device; on engines with row locks the row stays locked until commit, so
  // every change of one user is serialised.
  virtual std::optional<UserRecord> FindUser(std::string_view device_id) = 0;
  virtual std::optional<UserRecord> FindUserByUid(std::string_view uid) = 0;
  // Inserts `u` (its id is ignored) and returns the new id.
  virtual int64_t InsertUser(const UserRecord& u) = 0;
  // Writes every mutable column (everything but id, uid, device_id and created).
  virtual void UpdateUser(const UserRecord& u) = 0;
  // Moves the user's last_login forward to `at` (never back); nothing else of the row.
  virtual void TouchLogin(int64_t user_id, int64_t at) = 0;

  virtual int64_t AppendLedger(const LedgerEntry& e) = 0;
  // The newest `limit` entries of a user, oldest first.
  virtual std::vector<LedgerEntry> ReadLedger(int64_t user_id, int limit) = 0;

  virtual bool HasDailyClaim(int64_t user_id, int64_t local_day) = 0;
  // Whether the daily reward of a local day was claimed, and the advert rewards of that day
  // (PostgreSQL: one round trip for both).
  struct DayAllowances {
    bool claimed = false;
    int64_t ad_rewards = 0;
  };
  virtual DayAllowances AllowancesOf(int64_t user_id, int64_t local_day) {
    return {HasDailyClaim(user_id, local_day), AdRewards(user_id, local_day)};
  }
  // False (and nothing written) when the day was already claimed.
  virtual bool InsertDailyClaim(int64_t user_id, int64_t local_day, int64_t gems, int64_t at) = 0;
  virtual int64_t AdRewards(int64_t user_id, int64_t local_day) = 0;
  virtual void SetAdRewards(int64_t user_id, int64_t local_day, int64_t count, int64_t at) = 0;
  // Gift gems granted on one local day.
  virtual int64_t GiftGems(int64_t user_id, int64_t local_day) = 0;
  virtual void SetGiftGems(int64_t user_id, int64_t local_day, int64_t gems, int64_t at) = 0;

  // Whether a report id was applied for the user.
  virtual bool HasReport(int64_t user_id, std::string_view report_id) = 0;
  virtual void InsertReport(int64_t user_id, std::string_view report_id, int64_t ledger_id,
                            int64_t at) = 0;

  virtual ChatUsage GetChatUsage(int64_t user_id) = 0;
  virtual void SetChatUsage(int64_t user_id, const ChatUsage& usage, int64_t at) = 0;

  // AI reply holds. TakeHold removes the hold of `hold_id` when it belongs to `user_id` and
  // returns it; TakeHoldsBefore removes (and returns) a user's holds made before `before`.
  virtual int64_t InsertHold(const ChatHold& h) = 0;
  virtual std::optional<ChatHold> TakeHold(int64_t user_id, int64_t hold_id) = 0;
  virtual std::vector<ChatHold> TakeHoldsBefore(int64_t user_id, int64_t before) = 0;
  virtual int64_t CountHolds(int64_t user_id, bool lite) = 0;

  // Adds the given amounts to an address's counters of a UTC day (creating the row) and
  // returns the totals after the change; the row stays locked until commit where the engine
  // locks rows.
  virtual AddressDay AddToAddressDay(std::string_view address, int64_t utc_day, const AddressDay& add) = 0;

  // False (and nothing written) when the device already delivered this batch id.
  virtual bool InsertEventBatch(std::string_view device_id, std::string_view batch_id,
                                int64_t count, int64_t at) = 0;
  virtual void InsertEvent(const AnalyticsEvent& e) = 0;
  // The newest `limit` events of a device, oldest first.
  virtual std::vector<AnalyticsEvent> ReadEvents(std::string_view device_id, int limit) = 0;

  // Data lifecycle (the admin tool and the retention purge).
  // Accounts whose device id begins with `prefix`, in device id order, at most `limit`.
  virtual std::vector<UserRecord> FindUsersByPrefix(std::string_view prefix, int limit) = 0;
  // Removes the account `user_id` (0: none) with everything kept of it, and every analytics
  // batch and event of `device_id`.
  virtual ErasedDevice EraseDevice(int64_t user_id, std::string_view device_id) = 0;
  // Erased devices are remembered by the hash of their id only, so an erased device that logs
  // in again gets no second welcome.
  virtual void MarkErased(std::string_view id_hash, int64_t at) = 0;
  virtual bool WasErased(std::string_view id_hash) = 0;
  // Deletes the analytics events and batch records received before `before` (unix seconds);
  // returns the events deleted.
  virtual int64_t PurgeEventsBefore(int64_t before) = 0;
  // Deletes the per-address counters of UTC days before `utc_day`; returns the rows deleted.
  virtual int64_t PurgeAddressDaysBefore(int64_t utc_day) = 0;
};

struct StoreOptions {
  int pool_size = 4;          // PostgreSQL connections (one storage thread each)
  int max_batch = 256;        // SQLite: most works sharing one commit
  int migrate_to = -1;        // schema version to migrate to; -1 = the newest (tests use older)
  int64_t wal_limit = 64 << 20;  // SQLite: bytes the WAL may hold before it is made to restart
  bool create = true;         // false: refuse a missing SQLite file or a PostgreSQL database
                              // without the schema, instead of making them (the admin tool)
  // SQLite: runs on the sync thread before each fsync of the WAL (tests: a slow disk).
  std::function<void()> before_sync = nullptr;
};

// What the metrics show of a store's threads and queue.
struct StoreGauges {
  int connections = 0;     // database connections (SQLite: the one writer)
  int busy = 0;            // of those, running a transaction now
  size_t queued = 0;       // works waiting for a connection
  int64_t wal_bytes = -1;  // SQLite: size of the write-ahead log; -1 for other engines
};

class Store {
 public:
  using Work = std::function<void(Txn&)>;
  // Called once on a storage thread: nullptr after commit, the error after rollback.
  using Done = std::function<void(std::exception_ptr)>;
  // Runs a task on another thread (a server's network threads).
  using Answerer = std::function<void(std::function<void()>)>;

  virtual ~Store() = default;

  // Queues `work`. It runs on a storage thread inside one transaction; concurrent works may
  // share one commit (group commit) but each is rolled back alone when it throws. `done` runs
  // after the commit is durable. A work may run more than once when the engine retries a
  // transient conflict, so it must reset whatever it fills in at its start. After Close(),
  // `done` is called at once with a StoreError.
  virtual void Execute(Work work, Done done) = 0;

  // Finishes every queued work, then stops the storage threads. Idempotent.
  virtual void Close() = 0;

  // "sqlite /path/file.db" or "postgresql host/db" (never the password).
  virtual std::string Describe() const = 0;
  virtual int SchemaVersion() const = 0;
  // A snapshot for the metrics; safe from any thread.
  virtual StoreGauges Gauges() { return {}; }
  // Where `done` of a work the storage threads ran is called: by default on the storage
  // thread; a server hands the answers to its network threads, so storage threads only store.
  // SQLite hands over the works of one fsync in a few tasks, not one task each.
  virtual void SetAnswerer(Answerer answerer) = 0;

  // Runs `work` in a read transaction: it sees every change whose commit is durable and never
  // waits for the writer, its queue or its fsync. It may run on the calling thread (then `done`
  // runs before Read returns). A work that writes (NeedsWriter), or that read an account a
  // commit not yet durable changed, is run again as Execute runs it. The default is Execute.
  virtual void Read(Work work, Done done) { Execute(std::move(work), std::move(done)); }

  // Runs `work` and waits for it; rethrows its error. For the admin command line and tests.
  void ExecuteSync(const Work& work);
};

// Opens the store a URL names, running the schema migrations:
//  - "sqlite:///abs/path.db", "sqlite:relative.db" or a plain path: SQLite (WAL, synchronous=FULL);
//  - "postgresql://..." or "postgres://...": PostgreSQL via libpq (the URL is libpq's);
//  - empty: SQLite at DATA_DIR/solvane.db.
// Anything else (another scheme, libpq's key=value form, control characters) is refused.
// Throws StoreError with a clear message that shows no credential.
std::unique_ptr<Store> OpenStore(const std::string& url, const std::string& data_dir,
                                 const StoreOptions& options = {});

// The SQLite file a URL names (same rules as OpenStore), or nothing for PostgreSQL. Throws
// StoreError for anything that is neither.
std::optional<std::string> SqlitePathOf(const std::string& url, const std::string& data_dir);

// Consistent online copy of a SQLite database into `target` (which must not exist yet), while
// servers keep writing. Throws StoreError.
void BackupSqlite(const std::string& db_path, const std::string& target);
// Replaces the SQLite database at `db_path` (made when missing) with the backup `source`, after
// checking that `source` is an intact Solvane database this server can read. Servers on the
// database must be stopped first. Throws StoreError saying what is wrong.
void RestoreSqlite(const std::string& db_path, const std::string& source);

// The URL with its password and every query value that may be a credential replaced by "***"
// (also for libpq key=value text: password values), for logs.
std::string RedactUrl(const std::string& url);
// `message` with every credential of `url` (as written or percent-decoded, and the URL itself)
// replaced, for error texts that may echo the URL (libpq does).
std::string ScrubSecrets(std::string message, const std::string& url);
// Throws StoreError (showing no secret) when `url` is not a readable postgresql:// URL.
void CheckPostgresUrl(const std::string& url);

}  // namespace server
