// Gem reports, the login and analytics against the real solvane-server (skipped when it has
// not been built).
#include <gmock/gmock.h>

#include <sstream>

#include "client/core/app_reset.h"
#include "client/services/gem_report_outbox.h"
#include "client/services/http_manager.h"
#include "client/services/user_info_manager.h"
#include "server_process.h"
#include "services_fixture.h"

using namespace solvane;
using namespace services_test;
using ::testing::HasSubstr;

namespace {

// One parsed row of the admin ledger print-out, holding the change, its reason, the update type
// and the report id, taken from columns 3, 6, 7 and 8 counted from zero.
struct LedgerRow {
  int delta = 0;
  std::string reason;
  int updateType = 0;
  std::string reportId;
};

class RealServerTest : public ServicesTest {
 protected:
  void SetUp() override {
    // The skip returns before the base set-up has opened anything. TearDown still runs after a
    // skip, which is why it makes the same check first.
    if (!ServerBuilt()) GTEST_SKIP() << "solvane-server is not built";
    ServicesTest::SetUp();
    server = std::make_unique<RealServer>((dir / "server").string());
    ASSERT_TRUE(server->Started()) << "the server did not print its listening line";
    HttpManager::Instance().SetBaseUrl(server->Url());
  }
  void TearDown() override {
    if (!ServerBuilt()) return;
    // The server outlives the base tear-down, so it is still running while the app's world closes.
    ServicesTest::TearDown();
    server.reset();
  }
  static UserInfoManager& info() { return UserInfoManager::Instance(); }
  static GemReportOutbox& outbox() { return GemReportOutbox::Instance(); }
  // An empty list alone is not enough, because a send may still be under way. False means that 10
  // seconds passed first.
  bool Settled() { return Pump([&] { return outbox().Pending().empty() && !outbox().Sending(); }); }

  void LogIn() {
    ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
    // The finished task does not tell success from failure; a GemUpdate record does, since a
    // failed login leaves none.
    ASSERT_FALSE(Events("GemUpdate").empty()) << "the login did not succeed";
  }
  // The device's ledger on the server, oldest first, and its balance.
  std::vector<LedgerRow> Ledger(int* gem) const {
    // `gem` is written just when a balance line turns up, so the tests start it at -1 to make a
    // missing line show.
    std::istringstream in(server->Admin({"ledger", info().DeviceID}));
    std::vector<LedgerRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      // The prefix test picks out the balance line: "gem: 26" is cut after five characters and
      // gives 26.
      if (line.rfind("gem: ", 0) == 0) {
        *gem = std::stoi(line.substr(5));
        continue;
      }
      std::vector<std::string> f;
      std::istringstream cols(line);
      for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
      // Shorter lines are not ledger rows, and the check keeps f[8] in range.
      if (f.size() < 9) continue;
      rows.push_back({std::stoi(f[3]), f[6], std::stoi(f[7]), f[8]});
    }
    return rows;
  }
  // A restart of the app on the same data folder.
  void Restart() {
    // What the app knows afterwards can only come from the data folder. Analytics and the bus
    // recorder are started again because the reset ends them, and the ids are set by hand because
    // Init, which normally takes them, is not called here.
    engine::TaskScheduler::Reset();
    ResetAppState();
    engine::Prefs::Open(dir.string());
    StartAnalytics();
    UserDataManager::Instance();
    ASSERT_TRUE(UserDataManager::LoadLocalData());
    RecordBus();
    info().DeviceID = engine::Analytics::DeviceId();
    info().DistinctID = engine::Analytics::DistinctId();
  }

  std::unique_ptr<RealServer> server;
};

TEST_F(RealServerTest, ReportsReachTheServerWithTheirUpdateType) {
  info().DeviceID = engine::Analytics::DeviceId();
  info().DistinctID = engine::Analytics::DistinctId();
  LogIn();
  EXPECT_EQ(info().Gem(), 20) << "a new device starts with the server's welcome gems";
  // The last two flags settle the update type the server sees: true, false gives 1 for the daily
  // reward, false, true gives 2 for the advert, and leaving them out gives 0.
  info().GetGem(5, "DailyReward", true, true, false);
  info().GetGem(2, "AdReward", true, false, true);
  info().GetGem(2, "FavorFull", true);
  info().UseGem(3, true);
  ASSERT_TRUE(Settled());
  int gem = -1;
  auto rows = Ledger(&gem);
  ASSERT_EQ(rows.size(), 5u);  // welcome + four reports
  // Row 0 is the welcome gift, so the reports start at row 1, in the order they were made.
  EXPECT_EQ(rows[1].reason, "daily_reward");
  EXPECT_EQ(rows[1].updateType, 1);
  EXPECT_EQ(rows[2].reason, "ad_reward");
  EXPECT_EQ(rows[2].updateType, 2);
  EXPECT_EQ(rows[3].reason, "gift");
  EXPECT_EQ(rows[3].updateType, 0);
  EXPECT_EQ(rows[4].reason, "spend");
  EXPECT_EQ(rows[4].delta, -3);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_THAT(rows[i].reportId, ::testing::MatchesRegex("[0-9a-f]{32}"));
  // 20 welcome gems + 5 + 2 + 2 - 3 = 26, on the server and on the device alike.
  EXPECT_EQ(gem, 26);
  EXPECT_EQ(info().Gem(), 26);

  // A second daily claim the same day is refused; the screen follows the server.
  info().GetGem(5, "DailyReward", true, true, false);
  // The gain shows at once, 26 + 5 = 31, and is taken back when the server's answer arrives.
  EXPECT_EQ(info().Gem(), 31);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(info().Gem(), 26);
}

TEST_F(RealServerTest, OfflineChangesAreReportedAfterReconnectingExactlyOnce) {
  info().DeviceID = engine::Analytics::DeviceId();
  info().DistinctID = engine::Analytics::DistinctId();
  LogIn();
  ASSERT_EQ(info().Gem(), 20);

  // Offline: a spend and a gain happen, nothing reaches the server.
  HttpManager::Instance().SetBaseUrl("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()));
  ASSERT_TRUE(info().UseGem(4, true));
  info().GetGem(2, "FavorFull", true);
  // Settled() would time out here, since the failed reports stay pending; waiting for the send to
  // end is enough.
  ASSERT_TRUE(Pump([&] { return !outbox().Sending(); }));
  ASSERT_EQ(outbox().Pending().size(), 2u);
  EXPECT_EQ(info().Gem(), 18);
  // A copy of the outbox as stored with both reports unsent, put back further down to imitate lost
  // replies.
  const std::string storedOutbox = engine::Prefs::Instance().GetString(GemReportOutbox::kPrefKey);

  // The app is closed and opened again with the network back: the reports go before the login.
  Restart();
  HttpManager::Instance().SetBaseUrl(server->Url());
  records.clear();
  ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
  ASSERT_TRUE(Settled());
  int gem = -1;
  auto rows = Ledger(&gem);
  // The welcome row and the two offline changes: 20 - 4 + 2 = 18.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].delta, -4);
  EXPECT_EQ(rows[2].delta, 2);
  EXPECT_EQ(gem, 18);
  EXPECT_EQ(info().Gem(), 18);

  // Had the replies been lost, the same reports would go again: the server counts them once.
  engine::Prefs::Instance().SetString(GemReportOutbox::kPrefKey, storedOutbox);
  outbox().Reload();
  ASSERT_EQ(outbox().Pending().size(), 2u);
  outbox().SendNow();
  ASSERT_TRUE(Settled());
  // The repeated reports carry the ids they had before, so the ledger keeps its three rows and the
  // balance stays at 18.
  rows = Ledger(&gem);
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(gem, 18);
  EXPECT_EQ(info().Gem(), 18);
}

TEST_F(RealServerTest, AnalyticsBatchesReachTheReceiver) {
  // The fixture has already started analytics without this receiver, so it is shut down and
  // started again with the server's address.
  engine::Analytics::Shutdown();
  engine::AnalyticsSettings settings;
  settings.receiverUrl = server->Url() + "/api/v1/events";
  settings.autoShip = false;
  // An id of its own keeps the query below to this test's records: one track and one user_set make
  // "events: 2".
  settings.deviceIdOverride = "analytics-device";
  engine::Analytics::Init(settings);
  engine::Analytics::Track("EnterChat", {{"role", "Aiko"}});
  engine::Analytics::UserSet({{"Gem", 12}});
  engine::Analytics::Flush();
  ASSERT_TRUE(Pump([] { return engine::Analytics::PendingCount() == 0 && !engine::Analytics::Shipping(); }));
  std::string events = server->Admin({"events", "analytics-device"});
  EXPECT_THAT(events, HasSubstr("EnterChat"));
  EXPECT_THAT(events, HasSubstr("user_set"));
  EXPECT_THAT(events, HasSubstr("events: 2"));
}

}  // namespace
