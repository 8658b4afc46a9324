// Reads off the write path: a returning login, an account listing and the health check read
// on a read connection (SQLite) or as a transaction that locks nothing (PostgreSQL), so they
// answer while the writer is held; a read never shows a change before its commit is durable;
// the ledger stays exact with reads and writes of one account at once; ledger ids survive the
// schema change that dropped the SQLite counter and are never used twice.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "server/ledger/gem_ledger.h"
#include "server/store/migrations.h"
#include "server/support/engine_fixture.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;
using server::GemChangeOutcome;
using server::LoginOutcome;
using server::ShowOutcome;
using server::Txn;

// Long enough for any loaded machine; only a read stuck behind the writer ever reaches it.
constexpr auto kStuck = 60s;

server::LoginInput LoginOf(const std::string& device) {
  server::LoginInput in;
  in.device_id = device;
  in.ta_id = "ta-" + device;
  in.tz_offset = 1;
  in.app_version = "1.3.1";
  return in;
}

template <typename T>
bool Ready(std::future<T>& f, std::chrono::seconds within = kStuck) {
  return f.wait_for(within) == std::future_status::ready;
}

class ReadPath : public EngineTest {};

TEST_P(ReadPath, ReturningLoginsAndHealthChecksAnswerWhileAWriteHoldsTheAccount) {
  auto store = Open(server::StoreOptions{2, 256, -1});
  FakeClock clock;
  server::EconomyRules rules;
  rules.welcome_gems = 50;
  server::GemLedger ledger(*store, rules, clock.AsClock());
  ASSERT_TRUE(Sync<LoginOutcome>([&](auto d) { ledger.Login(LoginOf("dev-held"), d); }).ok());

  // A write takes the account (SQLite: the writer; PostgreSQL: the row lock) and stays inside
  // its transaction until released.
  std::promise<void> release, entered;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::exception_ptr> held_done;
  store->Execute(
      [&entered, released, first = std::make_shared<bool>(true)](Txn& t) {
        ASSERT_TRUE(t.FindUser("dev-held"));
        if (std::exchange(*first, false)) entered.set_value();
        released.wait();
      },
      [&held_done](std::exception_ptr e) { held_done.set_value(e); });
  entered.get_future().wait();

  std::promise<LoginOutcome> login;
  auto login_done = login.get_future();
  ledger.Login(LoginOf("dev-held"), [&login](LoginOutcome o) { login.set_value(std::move(o)); });
  std::promise<std::exception_ptr> ping;
  auto ping_done = ping.get_future();
  store->Read([](Txn& t) { t.Ping(); }, [&ping](std::exception_ptr e) { ping.set_value(e); });
  std::promise<ShowOutcome> shown;
  auto shown_done = shown.get_future();
  ledger.Show("dev-held", [&shown](ShowOutcome o) { shown.set_value(std::move(o)); });
  // A spend queued meanwhile waits for the write before it.
  std::promise<GemChangeOutcome> spend;
  auto spend_done = spend.get_future();
  ledger.ApplyChange({"dev-held", -3, 0, ""}, [&spend](GemChangeOutcome o) { spend.set_value(std::move(o)); });

  const bool login_answered = Ready(login_done);
  const bool ping_answered = Ready(ping_done);
  const bool show_answered = Ready(shown_done);
  release.set_value();
  ASSERT_TRUE(login_answered) << "the login waited for the write";
  ASSERT_TRUE(ping_answered) << "the health check waited for the write";
  ASSERT_TRUE(show_answered) << "the account listing waited for the write";
  LoginOutcome l = login_done.get();
  ASSERT_TRUE(l.ok()) << l.message;
  EXPECT_FALSE(l.created);
  EXPECT_EQ(l.account.user.gem, 50);
  EXPECT_EQ(ping_done.get(), nullptr);
  EXPECT_EQ(shown_done.get().account.user.gem, 50);
  EXPECT_EQ(held_done.get_future().get(), nullptr);
  GemChangeOutcome s = spend_done.get();
  ASSERT_TRUE(s.ok()) << s.message;
  EXPECT_EQ(*s.balance, 47);
}

TEST_P(ReadPath, TheLedgerStaysExactWithReadsAndWritesOfOneAccountAtOnce) {
  auto store = Open();
  server::EconomyRules rules;
  rules.welcome_gems = 1000;
  server::GemLedger ledger(*store, rules);
  ASSERT_TRUE(Sync<LoginOutcome>([&](auto d) { ledger.Login(LoginOf("dev-busy"), d); }).ok());

  constexpr int kPerThread = 100;
  std::mutex mutex;
  std::vector<int64_t> spent_to;  // the balance each spend left
  std::vector<int64_t> seen;      // the balances logins and listings showed
  int failures = 0;
  auto client = [&] {
    for (int i = 0; i < kPerThread; ++i) {
      auto s = Sync<GemChangeOutcome>([&](auto d) { ledger.ApplyChange({"dev-busy", -1, 0, ""}, d); });
      auto l = Sync<LoginOutcome>([&](auto d) { ledger.Login(LoginOf("dev-busy"), d); });
      auto v = Sync<ShowOutcome>([&](auto d) { ledger.Show("dev-busy", d); });
      std::lock_guard lock(mutex);
      if (!s.ok() || !l.ok() || !v.ok()) ++failures;
      if (s.balance) spent_to.push_back(*s.balance);
      seen.push_back(l.account.user.gem);
      seen.push_back(v.account.user.gem);
    }
  };
  std::thread a(client), b(client);
  a.join();
  b.join();
  ASSERT_EQ(failures, 0);

  // Every spend left its own balance: none was lost or applied twice.
  std::set<int64_t> distinct(spent_to.begin(), spent_to.end());
  EXPECT_EQ(distinct.size(), size_t{2 * kPerThread});
  EXPECT_EQ(*distinct.begin(), 1000 - 2 * kPerThread);
  EXPECT_EQ(*distinct.rbegin(), 999);
  for (int64_t g : seen) {
    EXPECT_GE(g, 1000 - 2 * kPerThread);
    EXPECT_LE(g, 1000);
  }
  auto ledger_rows = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-busy", 1000, d); });
  ASSERT_EQ(ledger_rows.entries.size(), size_t{2 * kPerThread + 1});
  EXPECT_EQ(ledger_rows.user.gem, 1000 - 2 * kPerThread);
  for (size_t i = 1; i < ledger_rows.entries.size(); ++i) {
    const auto& prev = ledger_rows.entries[i - 1];
    const auto& e = ledger_rows.entries[i];
    EXPECT_GT(e.id, prev.id);
    EXPECT_EQ(e.balance, prev.balance + e.delta) << "entry " << e.id;
  }
}

TEST_P(ReadPath, AReturningLoginRecordsItsTimeOnceAMinuteAndAnyChangeAtOnce) {
  // One connection: the recorded login time is committed before the next work runs.
  auto store = Open(server::StoreOptions{1, 256, -1});
  FakeClock clock;
  server::GemLedger ledger(*store, {}, clock.AsClock());
  const int64_t t0 = clock.now();
  ASSERT_TRUE(Sync<LoginOutcome>([&](auto d) { ledger.Login(LoginOf("dev-time"), d); }).ok());
  auto last_login = [&] {
    store->ExecuteSync([](Txn&) {});  // after the recorded time, if any, committed
    return Sync<ShowOutcome>([&](auto d) { ledger.Show("dev-time", d); }).account.user.last_login;
  };

  clock.Advance(30);
  ASSERT_TRUE(Sync<LoginOutcome>([&](auto d) { ledger.Login(LoginOf("dev-time"), d); }).ok());
  EXPECT_EQ(last_login(), t0) << "within the minute nothing is written";

  clock.Advance(60);
  ASSERT_TRUE(Sync<LoginOutcome>([&](auto d) { ledger.Login(LoginOf("dev-time"), d); }).ok());
  EXPECT_EQ(last_login(), t0 + 90);

  clock.Advance(5);
  server::LoginInput update = LoginOf("dev-time");
  update.app_version = "1.4.0";
  ASSERT_TRUE(Sync<LoginOutcome>([&](auto d) { ledger.Login(update, d); }).ok());
  auto shown = Sync<ShowOutcome>([&](auto d) { ledger.Show("dev-time", d); });
  EXPECT_EQ(shown.account.user.app_version, "1.4.0");
  EXPECT_EQ(shown.account.user.last_login, t0 + 95);
}

TEST_P(ReadPath, LedgerIdsOfAnErasedDeviceAreNeverUsedAgain) {
  auto store = Open();
  server::GemLedger ledger(*store, {});
  for (const char* d : {"dev-keep", "dev-gone"}) {
    ASSERT_TRUE(Sync<LoginOutcome>([&](auto done) { ledger.Login(LoginOf(d), done); }).ok());
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Sync<GemChangeOutcome>([&](auto d) { ledger.ApplyChange({"dev-gone", -1, 0, ""}, d); }).ok());
  }
  auto gone = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-gone", 100, d); });
  ASSERT_FALSE(gone.entries.empty());
  const int64_t newest_gone = gone.entries.back().id;
  ASSERT_TRUE(Sync<server::EraseOutcome>([&](auto d) { ledger.Erase("dev-gone", d); }).ok());

  ASSERT_TRUE(Sync<GemChangeOutcome>([&](auto d) { ledger.ApplyChange({"dev-keep", -1, 0, ""}, d); }).ok());
  auto kept = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-keep", 100, d); });
  EXPECT_GT(kept.entries.back().id, newest_gone);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReadPath, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

// Holds the sync thread before its next fsync while closed: commits are in the WAL (and visible
// to read connections) but not yet durable.
class SyncGate {
 public:
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    cv_.notify_all();
  }
  // Called before every fsync.
  void Pass() {
    std::unique_lock lock(mutex_);
    if (!closed_) return;
    ++waiting_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !closed_; });
    --waiting_;
  }
  void AwaitHeldSync() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return waiting_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool closed_ = false;
  int waiting_ = 0;
};

class SqliteReads : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SqliteReads, AReadNeverShowsAChangeBeforeItIsDurableAndOthersDoNotWaitForTheSync) {
  SyncGate gate;
  server::StoreOptions options;
  options.before_sync = [&gate] { gate.Pass(); };
  auto store = server::OpenStore("sqlite:" + dir_.File("reads.db"), dir_.path(), options);
  FakeClock clock;
  server::EconomyRules rules;
  rules.welcome_gems = 20;
  server::GemLedger ledger(*store, rules, clock.AsClock());
  for (const char* d : {"dev-a", "dev-b"}) {
    ASSERT_TRUE(Sync<LoginOutcome>([&](auto done) { ledger.Login(LoginOf(d), done); }).ok());
  }

  gate.Close();
  std::promise<GemChangeOutcome> spend;
  auto spend_done = spend.get_future();
  ledger.ApplyChange({"dev-a", -5, 0, ""}, [&spend](GemChangeOutcome o) { spend.set_value(std::move(o)); });
  gate.AwaitHeldSync();  // the spend is committed, its fsync held

  std::promise<LoginOutcome> login_a, login_b;
  auto a_done = login_a.get_future(), b_done = login_b.get_future();
  ledger.Login(LoginOf("dev-a"), [&login_a](LoginOutcome o) { login_a.set_value(std::move(o)); });
  ledger.Login(LoginOf("dev-b"), [&login_b](LoginOutcome o) { login_b.set_value(std::move(o)); });
  std::promise<std::exception_ptr> ping;
  auto ping_done = ping.get_future();
  store->Read([](Txn& t) { t.Ping(); }, [&ping](std::exception_ptr e) { ping.set_value(e); });

  const bool b_answered = Ready(b_done);
  const bool ping_answered = Ready(ping_done);
  // dev-a's login can only be answered after a sync, and the sync is held.
  const bool a_early = Ready(a_done, 0s);
  const bool spend_early = Ready(spend_done, 0s);
  gate.Open();
  EXPECT_TRUE(b_answered) << "a login of another account waited for the fsync";
  EXPECT_TRUE(ping_answered) << "the health check waited for the fsync";
  EXPECT_FALSE(a_early) << "a login showed a spend before it was durable";
  EXPECT_FALSE(spend_early);
  EXPECT_EQ(b_done.get().account.user.gem, 20);
  EXPECT_EQ(*spend_done.get().balance, 15);
  EXPECT_EQ(a_done.get().account.user.gem, 15);
}

TEST_F(SqliteReads, LedgerIdsOfAnOlderDatabaseAreKeptAndTheCounterIsNotReusedBelow) {
  const std::string db_path = dir_.File("old.db");
  server::OpenStore("sqlite:" + db_path, dir_.path(), server::StoreOptions{1, 16, 4})->Close();
  auto raw = [&](const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(db_path.c_str(), &db);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(msg);
  };
  // Entries 1..3 under the old counter; the newest one is gone again (as after an erase), so
  // the counter (3) is above the largest id (2).
  raw("INSERT INTO users (uid, device_id, gem, created) VALUES ('u-old', 'dev-old', 8, 1);"
      "INSERT INTO gem_ledger (user_id, delta, requested, balance, reason, local_day, created, report_id)"
      " VALUES (1, 10, 10, 10, 'welcome', 0, 1, ''), (1, -2, -2, 8, 'spend', 0, 2, 'r-1'),"
      " (1, -1, -1, 7, 'spend', 0, 3, '');"
      "DELETE FROM gem_ledger WHERE id = 3;");

  auto store = server::OpenStore("sqlite:" + db_path, dir_.path());
  EXPECT_EQ(store->SchemaVersion(), server::LatestSchemaVersion());
  server::GemLedger ledger(*store, {});
  auto before = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-old", 10, d); });
  ASSERT_EQ(before.entries.size(), 2u);
  EXPECT_EQ(before.entries[0].id, 1);
  EXPECT_EQ(before.entries[0].reason, "welcome");
  EXPECT_EQ(before.entries[1].id, 2);
  EXPECT_EQ(before.entries[1].balance, 8);
  EXPECT_EQ(before.entries[1].report_id, "r-1");

  ASSERT_TRUE(Sync<GemChangeOutcome>([&](auto d) { ledger.ApplyChange({"dev-old", -1, 0, ""}, d); }).ok());
  auto after = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-old", 10, d); });
  ASSERT_EQ(after.entries.size(), 3u);
  EXPECT_EQ(after.entries[2].id, 4) << "id 3 was used once and stays used";
  store->Close();
  store.reset();
  // No counter row is written for the ledger any more (it was a page of every change).
  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_sequence WHERE name = 'gem_ledger'", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(s, 0), 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

}  // namespace
}  // namespace server_test
