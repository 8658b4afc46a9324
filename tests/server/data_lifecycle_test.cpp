// The data lifecycle on SQLite and PostgreSQL: finding accounts by a device id prefix, erasing a
// device (privacy request) and what its next login gets, the analytics retention purge; and the
// admin command line for them, with its per-command help and SQLite restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/app/server_app.h"
#include "server/ledger/gem_ledger.h"
#include "server/support/engine_fixture.h"
#include "server/support/http_client.h"
#include "server/support/json.h"
#include "server/support/server_process.h"
#include "server/support/sync.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

using server::GemLedger;

// Calls GemLedger directly on both engines to erase, search and purge, then does similar work from
// outside through the admin command line on a SQLite folder. The helpers wait in Sync for the
// callback's result, so each step sees what the one before it stored. Ages are made by moving a
// fake clock, not by waiting. The admin tests start from a database created by a short server run
// in SetUp, and they stop any server before the tool opens the same folder.
server::LoginOutcome Login(GemLedger& ledger, const std::string& device) {
  server::LoginInput in;
  in.device_id = device;
  return Sync<server::LoginOutcome>([&](auto d) { ledger.Login(in, d); });
}

// Stores one event and checks that it was accepted. Batch ids count per device, so two devices can
// both use "b1". A failed ASSERT here leaves only this helper, and the calling test goes on.
void RecordEvent(GemLedger& ledger, const std::string& device, const std::string& batch) {
  server::EventBatch b;
  b.device_id = device;
  b.batch_id = batch;
  server::AnalyticsEvent e;
  e.name = "AppStart";
  e.kind = "track";
  e.properties_json = "{}";
  b.events.push_back(e);
  ASSERT_EQ(Sync<server::EventsOutcome>([&](auto d) { ledger.RecordEvents(b, d); }).accepted, 1);
}

class Lifecycle : public EngineTest {};

TEST_P(Lifecycle, ErasingADeviceLeavesNothingAndItsNextLoginGetsNoSecondWelcome) {
  auto store = Open();
  FakeClock clock;
  GemLedger ledger(*store, {}, clock.AsClock());
  ASSERT_EQ(Login(ledger, "dev-erase").account.user.gem, 20);
  Sync<server::GrantOutcome>([&](auto d) { ledger.Grant("dev-erase", 5, d); });
  RecordEvent(ledger, "dev-erase", "b1");
  // The second device has the same balance and batch id, so an erase that went by anything but the
  // device id would show up in its data.
  ASSERT_EQ(Login(ledger, "dev-keep").account.user.gem, 20);
  RecordEvent(ledger, "dev-keep", "b1");

  auto erased = Sync<server::EraseOutcome>([&](auto d) { ledger.Erase("dev-erase", d); });
  ASSERT_TRUE(erased.ok()) << erased.message;
  EXPECT_TRUE(erased.erased.account);
  EXPECT_EQ(erased.erased.ledger_entries, 2);  // welcome, grant
  EXPECT_EQ(erased.erased.events, 1);
  EXPECT_EQ(Sync<server::ShowOutcome>([&](auto d) { ledger.Show("dev-erase", d); }).code, 404);
  EXPECT_TRUE(Sync<server::EventsOutcome>([&](auto d) { ledger.ReadEvents("dev-erase", 100, d); }).events.empty());
  // Nothing is kept under the id itself; only its hash stays in the erased list.
  store->ExecuteSync([](server::Txn& t) {
    EXPECT_TRUE(t.FindUsersByPrefix("dev-erase", 10).empty());
    EXPECT_FALSE(t.WasErased("dev-erase"));
  });
  // The other device is untouched.
  EXPECT_EQ(Sync<server::EventsOutcome>([&](auto d) { ledger.ReadEvents("dev-keep", 100, d); }).events.size(), 1u);
  EXPECT_EQ(Sync<server::ShowOutcome>([&](auto d) { ledger.Show("dev-keep", d); }).account.user.gem, 20);

  // Logging in again makes a new, empty account: no second welcome.
  server::LoginOutcome again = Login(ledger, "dev-erase");
  // The two flags are separate: the account is new, but the erased list withholds the welcome, so
  // the balance is 0 and the ledger has no entry.
  EXPECT_TRUE(again.created);
  EXPECT_FALSE(again.welcomed);
  EXPECT_EQ(again.account.user.gem, 0);
  auto ledger_rows = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-erase", 100, d); });
  EXPECT_TRUE(ledger_rows.entries.empty());
  // An operator's grant to an erased id does not welcome it either.
  auto erased_twice = Sync<server::EraseOutcome>([&](auto d) { ledger.Erase("dev-erase", d); });
  // The login above made an account again, so there is something to erase a second time.
  EXPECT_TRUE(erased_twice.ok());
  // The grant makes the account itself. With a welcome the balance would be 20 + 3 = 23; 3 shows
  // that it was withheld.
  EXPECT_EQ(Sync<server::GrantOutcome>([&](auto d) { ledger.Grant("dev-erase", 3, d); }).user.gem, 3);

  // A device of which nothing is kept is a clear 404.
  EXPECT_EQ(Sync<server::EraseOutcome>([&](auto d) { ledger.Erase("dev-never", d); }).code, 404);
}

TEST_P(Lifecycle, FindTakesThePrefixLiterally) {
  auto store = Open();
  FakeClock clock;
  GemLedger ledger(*store, {}, clock.AsClock());
  // "%" and "_" are wildcards in an SQL LIKE pattern, and "xab5" contains the prefix but does not
  // begin with it.
  for (const char* device : {"ab%1", "ab_2", "abc3", "abd4", "xab5"}) Login(ledger, device);
  auto found = [&](const std::string& prefix, int limit = 20) {
    std::vector<std::string> ids;
    auto o = Sync<server::FindOutcome>([&](auto d) { ledger.FindAccounts(prefix, limit, d); });
    for (const auto& u : o.users) ids.push_back(u.device_id);
    return ids;
  };
  // The expected order is byte order, "%" before "_" before letters, and it must be the same on
  // both engines.
  EXPECT_EQ(found("ab"), (std::vector<std::string>{"ab%1", "ab_2", "abc3", "abd4"}));
  // Taken as a pattern, "ab%" would match all four accounts that begin with "ab", and so would
  // "ab_" below.
  EXPECT_EQ(found("ab%"), (std::vector<std::string>{"ab%1"}));
  EXPECT_EQ(found("ab_"), (std::vector<std::string>{"ab_2"}));
  // The limit applies after sorting, so it keeps the first two ids.
  EXPECT_EQ(found("ab", 2), (std::vector<std::string>{"ab%1", "ab_2"}));
  EXPECT_TRUE(found("zz").empty());
}

TEST_P(Lifecycle, RetentionPurgesOnlyEventsPastTheirTime) {
  auto store = Open();
  FakeClock clock;
  GemLedger ledger(*store, {}, clock.AsClock());
  RecordEvent(ledger, "dev-old", "b-old");
  clock.Advance(100 * 86'400);
  RecordEvent(ledger, "dev-new", "b-new");
  // The cut lies 70 days after the first event: that one is older and goes, while the second,
  // recorded at the present time, stays.
  auto purged = Sync<server::PurgeOutcome>([&](auto d) { ledger.PurgeEvents(clock.now() - 30 * 86'400, d); });
  EXPECT_EQ(purged.events, 1);
  EXPECT_TRUE(Sync<server::EventsOutcome>([&](auto d) { ledger.ReadEvents("dev-old", 10, d); }).events.empty());
  EXPECT_EQ(Sync<server::EventsOutcome>([&](auto d) { ledger.ReadEvents("dev-new", 10, d); }).events.size(), 1u);
}

TEST_P(Lifecycle, PerAddressCountersOfPastDaysArePurged) {
  auto store = Open();
  FakeClock clock;
  GemLedger ledger(*store, {}, clock.AsClock());
  // Days are whole days since the Unix epoch, 86400 seconds each.
  const int64_t today = clock.now() / 86'400;
  store->ExecuteSync([&](server::Txn& t) {
    for (int64_t day : {today - 3, today - 2, today - 1, today}) t.AddToAddressDay("203.0.113.9", day, {1, 1, 0});
  });
  auto purged = Sync<server::PurgeOutcome>([&](auto d) { ledger.PurgeEvents(0, d); });
  // The counters are cut by the clock's day and not by the time passed in, which is 0 here: three
  // and two days ago go, yesterday and today stay.
  EXPECT_EQ(purged.address_days, 2);
  store->ExecuteSync([&](server::Txn& t) {
    // Yesterday and today keep their counts (adding nothing reads them back).
    EXPECT_EQ(t.AddToAddressDay("203.0.113.9", today - 1, {0, 0, 0}).accounts, 1);
    EXPECT_EQ(t.AddToAddressDay("203.0.113.9", today, {0, 0, 0}).accounts, 1);
    // A purged day starts again from 0.
    EXPECT_EQ(t.AddToAddressDay("203.0.113.9", today - 2, {0, 0, 0}).accounts, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Engines, Lifecycle, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

// This is a plain TEST, so it runs under the suite name "Lifecycle", while the parameterised tests
// above run under "Engines/Lifecycle"; that is why the two can use different fixtures.
TEST(Lifecycle, TheServerPurgesEventsPastTheConfiguredDays) {
  TestServer server([](server::ServerConfig& c) { c.events_retention_days = 30; });
  auto client = server.Client();
  ASSERT_EQ(client->Post("/api/v1/events", R"({"device_id":"dev-r","batch_id":"b1","events":[{"name":"A"}]})").status, 200);
  // The event is fresh, so nothing is due yet; 31 days later it is past the 30 configured above.
  EXPECT_EQ(server.app().PurgeExpiredEvents(), 0);
  server.clock().Advance(31 * 86'400);
  EXPECT_EQ(server.app().PurgeExpiredEvents(), 1);
}

// The admin command line on a SQLite data folder.
class AdminLifecycle : public ::testing::Test {
 protected:
  // The admin tool never makes a database: a server run makes it.
  void SetUp() override {
    ServerProcess server({"--listen", "127.0.0.1:0", "--data", data_.path()}, {"SOLVANE_SERVER_ACCESS_LOG=off"});
    ASSERT_TRUE(server.started()) << server.Stderr();
    // The server has to end cleanly before the tool works on the same folder.
    ASSERT_EQ(server.Terminate(), 0);
  }
  // Puts the command and the data folder in front of the arguments. Each call is a separate run of
  // the program, so one call affects the next only through the files in that folder.
  RunResult Admin(std::vector<std::string> args) {
    args.insert(args.begin(), {"admin", "--data", data_.path()});
    return RunProgram(args);
  }
  TempDir data_;
};

TEST_F(AdminLifecycle, EveryCommandHasItsOwnHelp) {
  for (const char* command : {"show", "find", "grant", "ledger", "events", "erase", "backup", "restore"}) {
    RunResult help = Admin({command, "--help"});
    EXPECT_EQ(help.exit_code, 0) << command << ": " << help.err;
    // rfind with position 0 can match only at the very start, so this tests that the help begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind("usage: solvane-server admin", 0), 0u) << help.out;
    EXPECT_NE(help.out.find(std::string(" ") + command + " "), std::string::npos) << help.out;
    EXPECT_EQ(Admin({"help", command}).out, help.out);
  }
  RunResult list = Admin({"--help"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_NE(list.out.find("erase DEVICE_ID"), std::string::npos) << list.out;
  // Exit code 2 means wrong usage, such as an unknown command or a missing argument. A well-formed
  // command that fails, such as showing an unknown device, gives 1.
  EXPECT_EQ(Admin({"frobnicate"}).exit_code, 2);
  EXPECT_EQ(Admin({"erase"}).exit_code, 2);
  EXPECT_EQ(Admin({"help", "frobnicate"}).exit_code, 2);
}

TEST_F(AdminLifecycle, FindGrantWithAReasonEraseAndTheirErrors) {
  ASSERT_EQ(Admin({"grant", "dev-life-1", "5", "refund for the outage"}).exit_code, 0);
  ASSERT_EQ(Admin({"grant", "dev-life-2", "1"}).exit_code, 0);
  RunResult ledger = Admin({"ledger", "dev-life-1"});
  // The tabs on both sides make the whole column match: a given reason is stored after "admin: ",
  // and without one the column is just "admin".
  EXPECT_NE(ledger.out.find("\tadmin: refund for the outage\t"), std::string::npos) << ledger.out;
  EXPECT_NE(Admin({"ledger", "dev-life-2"}).out.find("\tadmin\t"), std::string::npos);
  // A reason with a line break is refused before any gems move: the search below still shows 20 +
  // 5 = 25.
  EXPECT_EQ(Admin({"grant", "dev-life-1", "5", "two\nlines"}).exit_code, 2);

  RunResult found = Admin({"find", "dev-life"});
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_NE(found.out.find("dev-life-1\t25\t"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("accounts: 2\n"), std::string::npos) << found.out;

  RunResult erased = Admin({"erase", "dev-life-1"});
  EXPECT_EQ(erased.exit_code, 0) << erased.err;
  // The two entries are the welcome and the one accepted grant; the refused grant left none.
  EXPECT_NE(erased.out.find("account removed, 2 ledger entries"), std::string::npos) << erased.out;
  EXPECT_EQ(Admin({"show", "dev-life-1"}).exit_code, 1);
  EXPECT_NE(Admin({"find", "dev-life"}).out.find("accounts: 1\n"), std::string::npos);
  RunResult again = Admin({"erase", "dev-life-1"});
  // The command is well formed but finds nothing to erase, so it fails with 1 and not 2.
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("nothing is kept"), std::string::npos) << again.err;
}

TEST_F(AdminLifecycle, FieldReportsAreStoredAndListedWithTheEvents) {
  {
    ServerProcess server({"--listen", "127.0.0.1:0", "--data", data_.path()}, {"SOLVANE_SERVER_ACCESS_LOG=off"});
    ASSERT_TRUE(server.started()) << server.Stderr();
    HttpClient client(server.url());
    HttpResult sent = client.Post(
        "/api/v1/events",
        R"({"device_id":"dev-crash","batch_id":"report-1","events":[{"name":"CrashReport","kind":"report",)"
        R"("properties":{"message":"SIGSEGV","backtrace":"#0 main","app_version":"1.3.1","occurred":"2026-12-31 10:00:00"}}]})");
    EXPECT_EQ(sent.status, 200) << sent.body;
    HttpResult bad = client.Post("/api/v1/events",
                                 R"({"device_id":"dev-crash","batch_id":"report-2","events":[{"name":"X","kind":"bogus"}]})");
    // An unknown kind refuses the batch, so the listing below counts one event and not two.
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(server.Terminate(), 0);
  }
  RunResult events = Admin({"events", "dev-crash"});
  EXPECT_EQ(events.exit_code, 0) << events.err;
  EXPECT_NE(events.out.find("\treport\tCrashReport\t"), std::string::npos) << events.out;
  EXPECT_NE(events.out.find("SIGSEGV"), std::string::npos) << events.out;
  EXPECT_NE(events.out.find("events: 1\n"), std::string::npos) << events.out;
}

TEST_F(AdminLifecycle, RestoreRoundTripsABackupAndRefusesWhatIsNotOne) {
  ASSERT_EQ(Admin({"grant", "dev-backup", "30"}).exit_code, 0);
  TempDir keep;
  ASSERT_EQ(Admin({"backup", keep.File("copy.db")}).exit_code, 0);
  // The balance was 20 + 30 = 50 at the time of the backup and is 0 after this. The restore must
  // bring 50 back and drop the account created below, which the copy does not contain.
  ASSERT_EQ(Admin({"grant", "dev-backup", "-50"}).exit_code, 0);
  ASSERT_EQ(Admin({"grant", "dev-after-backup", "1"}).exit_code, 0);

  RunResult restored = Admin({"restore", keep.File("copy.db")});
  ASSERT_EQ(restored.exit_code, 0) << restored.err;
  EXPECT_NE(Admin({"show", "dev-backup"}).out.find("gem: 50\n"), std::string::npos);
  EXPECT_EQ(Admin({"show", "dev-after-backup"}).exit_code, 1);
  // A server starts on the restored database.
  {
    ServerProcess server({"--listen", "127.0.0.1:0", "--data", data_.path()}, {"SOLVANE_SERVER_ACCESS_LOG=off"});
    ASSERT_TRUE(server.started()) << server.Stderr();
    HttpClient client(server.url());
    // The login finds the restored account and returns its 50 gems; a newly made account would
    // have 20.
    EXPECT_EQ(ParseJson(client.Post("/api/v1/users/login", LoginBody("dev-backup")).body)["data"]["gem"], 50);
    EXPECT_EQ(server.Terminate(), 0);
  }

  std::ofstream(keep.File("junk.db")) << "this is not a database, not even a little";
  RunResult junk = Admin({"restore", keep.File("junk.db")});
  EXPECT_EQ(junk.exit_code, 1);
  EXPECT_NE(junk.err.find("not a Solvane database"), std::string::npos) << junk.err;
  EXPECT_EQ(Admin({"restore", keep.File("missing.db")}).exit_code, 1);
  // An empty path is wrong usage, unlike a path whose file is missing or is not a database.
  EXPECT_EQ(Admin({"restore", ""}).exit_code, 2);
  // The refused restores changed nothing.
  EXPECT_NE(Admin({"show", "dev-backup"}).out.find("gem: 50\n"), std::string::npos);
}

}  // namespace
}  // namespace server_test
