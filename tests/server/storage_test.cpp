// The storage layer on SQLite and PostgreSQL: migrations (empty database, previous schema,
// newer schema refused), transactions that fail alone inside a shared commit, event batches.
#include <gtest/gtest.h>

#include <filesystem>

#include <future>
#include <stdexcept>

#include "server/ledger/gem_ledger.h"
#include "server/store/migrations.h"
#include "server/support/engine_fixture.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using server::Store;
using server::StoreOptions;
using server::Txn;

class Storage : public EngineTest {};

TEST_P(Storage, EmptyDatabaseMigratesToTheNewestSchema) {
  auto store = Open();
  EXPECT_EQ(store->SchemaVersion(), server::LatestSchemaVersion());
  store->ExecuteSync([](Txn& t) {
    server::UserRecord u;
    u.uid = "uid-1";
    u.device_id = "dev-1";
    u.gem = 7;
    u.created = 100;
    u.id = t.InsertUser(u);
    t.InsertReport(u.id, "r", 1, 100);
    EXPECT_TRUE(t.HasReport(u.id, "r"));
    EXPECT_TRUE(t.InsertDailyClaim(u.id, 5, 5, 100));
    EXPECT_FALSE(t.InsertDailyClaim(u.id, 5, 5, 100));
  });
  store->Close();
  // Opening again applies nothing new.
  auto again = Open();
  EXPECT_EQ(again->SchemaVersion(), server::LatestSchemaVersion());
  again->ExecuteSync([](Txn& t) { EXPECT_EQ(t.FindUser("dev-1")->gem, 7); });
}

TEST_P(Storage, DatabaseOfThePreviousSchemaIsMigratedKeepingItsData) {
  // Version 2: the schema before minute offsets and install secrets, so the migration of the
  // stored offset is checked too.
  {
    auto old = Open(StoreOptions{1, 16, 2});
    EXPECT_EQ(old->SchemaVersion(), 2);
    old->Close();
  }
  RawSql(
      "INSERT INTO users (uid, device_id, ta_id, gem, tz_offset, app_id, app_version, created, last_login)"
      " VALUES ('uid-old', 'dev-old', 'ta', 42, 2, 'app', '1.2.0', 1000, 1000);"
      "INSERT INTO gem_ledger (user_id, delta, requested, balance, reason, update_type, local_day, created)"
      " VALUES ((SELECT id FROM users WHERE device_id = 'dev-old'), 42, 42, 42, 'welcome', 0, 0, 1000);");

  auto store = Open();
  EXPECT_EQ(store->SchemaVersion(), server::LatestSchemaVersion());
  FakeClock clock;
  server::GemLedger ledger(*store, {}, clock.AsClock());
  auto change = Sync<server::GemChangeOutcome>(
      [&](auto done) { ledger.ApplyChange({"dev-old", -2, 0, "after-upgrade"}, done); });
  ASSERT_TRUE(change.ok()) << change.message;
  EXPECT_EQ(*change.balance, 40);
  auto l = Sync<server::LedgerOutcome>([&](auto done) { ledger.ReadLedger("dev-old", 10, done); });
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].reason, "welcome");
  EXPECT_EQ(l.entries[0].report_id, "");
  EXPECT_EQ(l.entries[1].report_id, "after-upgrade");
  EXPECT_EQ(l.user.uid, "uid-old");
  EXPECT_EQ(l.user.tz_offset, 2);
  EXPECT_EQ(l.user.tz_minutes, 120) << "local days keep being counted with the stored offset";
  EXPECT_TRUE(l.user.secret_hash.empty()) << "an account of an older app has no install secret";
}

TEST_P(Storage, DatabaseNewerThanTheServerIsRefused) {
  Open()->Close();
  RawSql("INSERT INTO schema_migrations (version, applied_at) VALUES (99, 0)");
  try {
    Open();
    FAIL() << "opened a database of schema version 99";
  } catch (const server::StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
}

TEST_P(Storage, AFailingWorkIsRolledBackAloneWhileOthersCommit) {
  auto store = Open();
  store->ExecuteSync([](Txn& t) {
    server::UserRecord u;
    u.uid = "uid-x";
    u.device_id = "dev-x";
    u.created = 1;
    t.InsertUser(u);
  });
  // Queue several works at once so the SQLite engine commits them together.
  std::vector<std::promise<std::exception_ptr>> done(5);
  for (int i = 0; i < 5; ++i) {
    store->Execute(
        [i](Txn& t) {
          auto u = *t.FindUser("dev-x");
          u.gem += 1;
          t.UpdateUser(u);
          if (i == 2) throw std::runtime_error("work 2 fails after writing");
        },
        [&done, i](std::exception_ptr e) { done[i].set_value(e); });
  }
  for (int i = 0; i < 5; ++i) {
    std::exception_ptr e = done[i].get_future().get();
    EXPECT_EQ(e != nullptr, i == 2) << i;
  }
  store->ExecuteSync([](Txn& t) { EXPECT_EQ(t.FindUser("dev-x")->gem, 4); });
}

TEST_P(Storage, AnEventBatchIsStoredOnce) {
  auto store = Open();
  FakeClock clock;
  server::GemLedger ledger(*store, {}, clock.AsClock());
  server::EventBatch batch;
  batch.device_id = "dev-ev";
  batch.batch_id = "b-1";
  for (const char* name : {"AppStart", "GemUpdate"}) {
    server::AnalyticsEvent e;
    e.name = name;
    e.kind = "track";
    e.properties_json = R"({"old":1})";
    batch.events.push_back(e);
  }
  auto first = Sync<server::EventsOutcome>([&](auto d) { ledger.RecordEvents(batch, d); });
  auto again = Sync<server::EventsOutcome>([&](auto d) { ledger.RecordEvents(batch, d); });
  EXPECT_EQ(first.accepted, 2);
  EXPECT_TRUE(again.duplicate);
  auto read = Sync<server::EventsOutcome>([&](auto d) { ledger.ReadEvents("dev-ev", 100, d); });
  ASSERT_EQ(read.events.size(), 2u);
  EXPECT_EQ(read.events[0].name, "AppStart");
  EXPECT_EQ(read.events[1].properties_json, R"({"old":1})");
}

TEST_P(Storage, WorkAfterCloseFailsAtOnce) {
  auto store = Open();
  store->Close();
  EXPECT_THROW(store->ExecuteSync([](Txn&) {}), server::StoreError);
}

INSTANTIATE_TEST_SUITE_P(Engines, Storage, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

TEST(StoreUrl, PasswordsAreRedacted) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"postgresql://solvane:s3cret@db.example:5432/app", "postgresql://solvane:***@db.example:5432/app"},
      {"postgresql://solvane:s3/cret@db.example/app", "postgresql://solvane:***@db.example/app"},
      {"postgresql://solvane:s3@cr@et@db.example/app", "postgresql://solvane:***@db.example/app"},
      {"postgresql://db.example/app?password=s3cret&sslmode=require",
       "postgresql://db.example/app?password=***&sslmode=require"},
      {"postgresql://db.example/app?pass%77ord=s3cret", "postgresql://db.example/app?pass%77ord=***"},
      {"host=db password='s3 cret' dbname=app", "host=db password=*** dbname=app"},
      {"https://models.example/v1?key=s3cret&tenant=s3cret", "https://models.example/v1?key=***&tenant=***"},
      {"http://127.0.0.1:8000/v1", "http://127.0.0.1:8000/v1"},
      {"sqlite:/var/lib/solvane.db", "sqlite:/var/lib/solvane.db"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(server::RedactUrl(in), out);
}

// Every refusal and every failure to connect names what is wrong without the password.
TEST(StoreUrl, BadDatabaseSettingsAreRefusedWithoutShowingASecret) {
  TempDir dir;
  const char* const kBad[] = {
      "host=db.example password=s3cret dbname=app",      // libpq key=value: not a file name
      "user=solvane password=s3cret",
      "mysql://solvane:s3cret@db.example/app",           // unknown scheme
      "postgresql://solvane:s3cret@db.example/app%zz",   // a bad % escape
      "postgresql://solvane:s3%zzcret@db.example/app",
      "postgresql://solvane:s3cret@[::1/app",            // a malformed IPv6 host
      "postgresql://solvane:s3/cret@db.example/app",     // a reserved character in the password
      "postgresql://solvane:s3@cret@127.0.0.1:1/app",
      "postgresql://solvane:s3cret@127.0.0.1:1/app",     // nothing listens there
      "postgresql://solvane:s3%2Fcret@127.0.0.1:1/app",
      "postgresql://127.0.0.1:1/app?password=s3cret",
  };
  for (const char* url : kBad) {
    SCOPED_TRACE(url);
    try {
      server::OpenStore(url, dir.path());
      ADD_FAILURE() << "opened";
    } catch (const server::StoreError& e) {
      std::string what = e.what();
      for (const char* secret : {"s3cret", "s3/cret", "s3%2Fcret", "s3@cret", "s3%zzcret", "cret"}) {
        EXPECT_EQ(what.find(secret), std::string::npos) << what;
      }
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no database file was made";
}

TEST(StoreUrl, UnknownSchemeIsRefused) {
  EXPECT_THROW(server::OpenStore("mysql://x/y", "/tmp"), server::StoreError);
}

}  // namespace
}  // namespace server_test
