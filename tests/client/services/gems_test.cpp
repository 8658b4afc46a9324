// The gem rules (events, order, clamping) and the reports to the server through the outbox.
#include <gmock/gmock.h>

#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "client/core/app_reset.h"
#include "client/data/pref_keys.h"
#include "client/core/debug_util.h"
#include "client/services/gem_report_outbox.h"
#include "client/services/http_manager.h"
#include "client/services/user_info_manager.h"
#include "engine/core/store_notices.h"
#include "services_fixture.h"

using namespace solvane;
using namespace services_test;
using ::testing::HasSubstr;
using Subject = EMessageSubject;

namespace {

// A backend that keeps a balance and applies each report id once, like the real one.
class FakeLedger {
 public:
  // The route keeps this object's address, so no report may reach the server after the ledger is
  // gone. The mutex guards the members because the handler may run on another thread than the test
  // reading them.
  explicit FakeLedger(LoopbackHttpServer& server, int balance) : _balance(balance) {
    server.Route("/api/v1/users", [this](const LoopbackHttpServer::Request& r) { return Apply(r); });
  }
  // The next `n` reports are answered with this reply instead (after being applied when
  // `apply` is set: a reply lost on the way back).
  void Override(int n, Reply reply, bool apply) {
    // Replaces an earlier override, including whatever was left of its count.
    std::lock_guard l(_mutex);
    _overrides = n;
    _override = std::move(reply);
    _applyOverridden = apply;
  }
  int Balance() const {
    std::lock_guard l(_mutex);
    return _balance;
  }
  std::vector<std::string> Bodies() const {
    std::lock_guard l(_mutex);
    return _bodies;
  }
  // Counts distinct report ids, so a repeated delivery does not raise it.
  int Applied() const {
    std::lock_guard l(_mutex);
    return static_cast<int>(_applied.size());
  }

 private:
  Reply Apply(const LoopbackHttpServer::Request& r) {
    std::lock_guard l(_mutex);
    // Stored before any decision, so Bodies also holds refused, repeated and overridden reports.
    _bodies.push_back(r.body);
    auto j = nlohmann::json::parse(r.body);
    std::string id = j.value("report_id", "");
    bool refuse = j.value("gem", 0) == 7;  // this ledger refuses gains of 7
    // Determined before `apply` inserts the id; otherwise a first delivery would be answered as a
    // duplicate of itself.
    bool duplicate = _applied.count(id) > 0;
    auto apply = [&] {
      if (!duplicate && !refuse) {
        // The balance stops at 0: with 3 gems, a report of -5 leaves 0 and not -2.
        _balance = std::max(0, _balance + j["gem"].get<int>());
        _applied.insert(id);
      }
    };
    // An override comes before the normal answer. With `_applyOverridden` the balance changes
    // although the client is told of a failure, so its retry arrives with a known id and must
    // change nothing.
    if (_overrides > 0) {
      --_overrides;
      if (_applyOverridden) apply();
      return _override;
    }
    // The refusal still carries the unchanged balance, which the client can adopt. The id is not
    // remembered, since nothing was applied.
    if (refuse) {
      return Json(R"({"code":403,"message":"a gain of 7 gems is not one the app can earn","data":{"gem":)" +
                  std::to_string(_balance) + "}}");
    }
    apply();
    return Json(R"({"code":200,"message":"ok","data":{"gem":)" + std::to_string(_balance) + R"(,"duplicate":)" +
                (duplicate ? "true" : "false") + "}}");
  }

  mutable std::mutex _mutex;
  int _balance;
  std::set<std::string> _applied;
  std::vector<std::string> _bodies;
  int _overrides = 0;
  Reply _override;
  bool _applyOverridden = false;
};

class GemsTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // With the real clock frozen, the pause before a retry does not end until a test advances the
    // clock or ends the pause in another way.
    engine::RealClock::Freeze(100);
    HttpManager::Instance().SetBaseUrl(server.Url(""));
  }
  static UserInfoManager& info() { return UserInfoManager::Instance(); }
  static GemReportOutbox& outbox() { return GemReportOutbox::Instance(); }
  // Writes the balance straight into the user document, so no message or GemUpdate event precedes
  // what the test itself does, as there would be with SetGem.
  static void SetLocalGem(int gem) { UserDataManager::LocalData().CurrencyData.Gem = gem; }
  void Offline() {
    // The port is one that nothing listens on, so requests fail on this machine without any
    // outside network.
    HttpManager::Instance().SetBaseUrl("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()));
  }
  void Online() { HttpManager::Instance().SetBaseUrl(server.Url("")); }
  // Both conditions are needed: during a retry pause nothing is being sent, yet reports are still
  // waiting. With the clock frozen, this times out if a delivery has failed, so such tests wait
  // for Sending alone.
  bool Settled() { return Pump([&] { return outbox().Pending().empty() && !outbox().Sending(); }); }
  // The balances the app moved through, in order, which shows a passing wrong figure that the
  // final balance would hide.
  std::vector<int> GemUpdatesTo() const {
    std::vector<int> out;
    for (const auto& e : Events("GemUpdate")) out.push_back(static_cast<int>(IntOf(e, "current")));
    return out;
  }

  LoopbackHttpServer server;
};

TEST_F(GemsTest, SpendingPublishesInOrderAndNeverGoesBelowZero) {
  SetLocalGem(10);
  EXPECT_FALSE(info().UseGem(11, false));
  EXPECT_TRUE(sent.empty()) << "a spend the balance does not cover publishes nothing";
  EXPECT_TRUE(Events("GemUpdate").empty());
  EXPECT_EQ(info().Gem(), 10);

  EXPECT_TRUE(info().UseGem(10, false));
  EXPECT_EQ(info().Gem(), 0);
  // The order is part of the contract: a RefreshGem with true, the chat's currency, then a
  // RefreshGem with false, at which the gem counter shows the balance at once.
  EXPECT_EQ(sent, (std::vector<Sent>{{Subject::RefreshGem, {true}},
                                      {Subject::RefreshChattingCurrency, {true, true}},
                                      {Subject::RefreshGem, {false}}}));
  auto update = Events("GemUpdate");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(IntOf(update[0], "old"), 10);
  EXPECT_EQ(IntOf(update[0], "current"), 0);
  EXPECT_EQ(engine::Analytics::UserProperties().at("Gem"), engine::AnalyticsValue(0));
  // The new balance must already be in the stored document when UseGem returns, not just in
  // memory.
  EXPECT_THAT(engine::Prefs::Instance().GetString(PrefKeys::LocalDataChatting), HasSubstr(R"("Gem":0)"));
  EXPECT_TRUE(server.Seen().empty()) << "no report without noticeServer";
}

TEST_F(GemsTest, GainingLogsThenAssignsThenPublishesAgain) {
  SetLocalGem(10);
  info().GetGem(7, "FavorFull", false);
  EXPECT_EQ(info().Gem(), 17);
  auto names = EventNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "GainGem");
  EXPECT_EQ(names[1], "GemUpdate");
  auto gain = Events("GainGem");
  EXPECT_EQ(TextOf(gain[0], "from"), "FavorFull");
  EXPECT_EQ(IntOf(gain[0], "value"), 7);
  // A gain publishes the same pair twice and, unlike a spend, ends without a RefreshGem carrying
  // false.
  EXPECT_EQ(sent, (std::vector<Sent>{{Subject::RefreshGem, {true}},
                                      {Subject::RefreshChattingCurrency, {true, true}},
                                      {Subject::RefreshGem, {true}},
                                      {Subject::RefreshChattingCurrency, {true, true}}}));
}

TEST_F(GemsTest, AssignmentsClamp) {
  struct Case {
    int local;
    int assigned;
    int stored;
  };
  for (Case c : {Case{5, -3, 0}, Case{5, 0, 0}, Case{0, 2147483647, 2147483647}}) {
    SetLocalGem(c.local);
    info().SetGem(c.assigned);
    EXPECT_EQ(info().Gem(), c.stored);
  }
  // Only 47 gems fit below the largest int, so adding 100 in plain int arithmetic would overflow.
  // The gain has to stop at the limit.
  SetLocalGem(2147483600);
  info().GetGem(100, "LevelUp", false);
  EXPECT_EQ(info().Gem(), 2147483647) << "no overflow";
  EXPECT_TRUE(info().CheckGem(2147483647));
}

TEST_F(GemsTest, ReportsCarryTheUpdateTypeAndAReportIdAfterTheDocumentedKeys) {
  FakeLedger ledger(server, 100);
  SetLocalGem(100);
  info().DeviceID = "dev-7";
  // The two flags after the reporting one choose the update type: true, false gives 1 and false,
  // true gives 2. Left at their defaults, as in the FavorFull gain below, they leave the key out.
  // Settling after each step keeps one report in flight at a time.
  info().GetGem(5, "DailyReward", true, true, false);
  ASSERT_TRUE(Settled());
  info().GetGem(2, "AdReward", true, false, true);
  ASSERT_TRUE(Settled());
  info().UseGem(15, true);
  ASSERT_TRUE(Settled());
  info().GetGem(2, "FavorFull", true);
  ASSERT_TRUE(Settled());
  info().GetGem(10, "LevelUp", false);  // not reported
  auto bodies = ledger.Bodies();
  ASSERT_EQ(bodies.size(), 4u);
  // Anchored at both ends, so an added key or a changed key order fails as well as a wrong value.
  const char* expected[] = {
      R"(^\{"gem":5,"device_id":"dev-7","update_type":1,"report_id":"[0-9a-f]{32}"\}$)",
      R"(^\{"gem":2,"device_id":"dev-7","update_type":2,"report_id":"[0-9a-f]{32}"\}$)",
      R"(^\{"gem":-15,"device_id":"dev-7","report_id":"[0-9a-f]{32}"\}$)",
      R"(^\{"gem":2,"device_id":"dev-7","report_id":"[0-9a-f]{32}"\}$)",
  };
  for (size_t i = 0; i < 4; ++i) EXPECT_THAT(bodies[i], ::testing::ContainsRegex(expected[i])) << bodies[i];
  EXPECT_EQ(server.Seen()[0].method, "PUT");
  // The server gets 100 + 5 + 2 - 15 + 2 = 94. The local figure is 104 because the last gain of 10
  // was not reported, and no later reply brings the server's balance over it.
  EXPECT_EQ(ledger.Balance(), 94);
  EXPECT_EQ(info().Gem(), 104);
}

TEST_F(GemsTest, CommonConsumeIsFireAndForgetThroughTheOutbox) {
  FakeLedger ledger(server, 50);
  // Called on the HTTP layer directly, without a local spend: the report alone takes the ledger
  // from 50 to 47.
  HttpManager::Instance().CommonConsume(-3, "dev-1", false, false);
  EXPECT_EQ(outbox().Pending().size(), 1u) << "stored before anything is sent";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(ledger.Balance(), 47);
}

TEST_F(GemsTest, TheSpendAndItsReportAreStoredTogether) {
  // No frame runs between the spend and the check, so both values must have been written inside
  // UseGem: 40 - 15 = 25, and a waiting report of -15.
  Offline();
  SetLocalGem(40);
  info().UseGem(15, true);
  // A second store over the same file sees what a killed process would leave.
  auto disk = engine::Prefs::OpenFolder(dir.string());
  EXPECT_THAT(disk->GetString(PrefKeys::LocalDataChatting), HasSubstr(R"("Gem":25)"));
  EXPECT_THAT(disk->GetString(GemReportOutbox::kPrefKey), HasSubstr(R"("gem":-15)"));
}

TEST_F(GemsTest, UndeliveredReportsWaitInOrderSurviveARestartAndAreAppliedOnce) {
  FakeLedger ledger(server, 30);
  SetLocalGem(30);
  Offline();
  info().UseGem(10, true);
  info().GetGem(2, "FavorFull", true);
  info().UseGem(4, true);
  // Waits for the failed attempt to end, not for an empty outbox, which cannot come about offline.
  // The three reports sum to -10 + 2 - 4 = -12.
  ASSERT_TRUE(Pump([&] { return !outbox().Sending(); }));
  EXPECT_EQ(outbox().Pending().size(), 3u);
  EXPECT_EQ(outbox().PendingDelta(), -12);
  EXPECT_TRUE(Logged("not delivered"));

  // Restart: the outbox is read back from the store.
  engine::TaskScheduler::Reset();
  ResetAppState();
  engine::Prefs::Open(dir.string());
  UserDataManager::Instance();
  ASSERT_TRUE(UserDataManager::LoadLocalData());
  RecordBus();
  EXPECT_EQ(info().Gem(), 18);
  ASSERT_EQ(outbox().Pending().size(), 3u);

  // The first answer is lost after the server applied it; the retry sends the same id.
  Online();
  ledger.Override(1, Reply{503, "Service Unavailable", {}, "", 0, true, 0, 0}, true);
  // Starts sending now, since no new gem change comes along to set the outbox off.
  outbox().Kick();
  ASSERT_TRUE(Pump([&] { return !outbox().Sending(); }));
  EXPECT_EQ(outbox().Pending().size(), 3u);
  // Moves the frozen clock just past the first retry pause, with 0.1 s to spare.
  engine::RealClock::Advance(GemReportOutbox::kFirstRetrySeconds + 0.1);
  ASSERT_TRUE(Settled());
  auto bodies = ledger.Bodies();
  // Three reports and one retry. The lost answer had already taken the ledger from 30 to 20; the
  // retry adds nothing, and +2 and -4 lead to 18, the same as the local figure.
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_EQ(nlohmann::json::parse(bodies[0])["report_id"], nlohmann::json::parse(bodies[1])["report_id"]);
  std::vector<int> order;
  // Starts at 1 because body 0 is the attempt whose answer was lost, repeated with the same id in
  // body 1.
  for (size_t i = 1; i < bodies.size(); ++i) order.push_back(nlohmann::json::parse(bodies[i])["gem"].get<int>());
  EXPECT_EQ(order, (std::vector<int>{-10, 2, -4}));
  EXPECT_EQ(ledger.Applied(), 3);
  EXPECT_EQ(ledger.Balance(), 18);
  EXPECT_EQ(info().Gem(), 18);
}

TEST_F(GemsTest, RegainingFocusEndsTheRetryPause) {
  FakeLedger ledger(server, 10);
  SetLocalGem(10);
  Offline();
  info().UseGem(1, true);
  ASSERT_TRUE(Pump([&] { return !outbox().Sending(); }));
  Online();
  // The server is reachable again, yet ten frames send nothing: neither frames nor the new address
  // end the pause.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(outbox().Pending().size(), 1u) << "still pausing (the clock is frozen)";
  // Focus has to be lost first, so that the second call is a real return to the app.
  engine::Lifecycle::NotifyFocus(false);
  engine::Lifecycle::NotifyFocus(true);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(ledger.Balance(), 9);
}

TEST_F(GemsTest, ARefusedGrantLeavesTheOutboxAndTheServersBalanceIsAdopted) {
  FakeLedger ledger(server, 20);
  SetLocalGem(20);
  info().GetGem(7, "Cheat", true);
  EXPECT_EQ(info().Gem(), 27);
  // Settling here means that the refused report was removed. Had it been kept for a retry like an
  // undelivered one, it would block the outbox and the wait would time out.
  ASSERT_TRUE(Settled());
  EXPECT_EQ(info().Gem(), 20) << "the screen does not keep gems the server does not hold";
  EXPECT_TRUE(Logged("refused by the server"));
  EXPECT_EQ(GemUpdatesTo(), (std::vector<int>{27, 20}));
}

TEST_F(GemsTest, ABalanceFromTheServerCountsTheReportsStillWaiting) {
  FakeLedger ledger(server, 20);
  SetLocalGem(20);
  // Both spends are made before any frame runs, so the second report is still waiting when the
  // first is answered. The server's 15 plus the waiting -3 is 12, the figure already shown, so no
  // further update is published.
  info().UseGem(5, true);
  info().UseGem(3, true);
  EXPECT_EQ(info().Gem(), 12);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(ledger.Balance(), 12);
  EXPECT_EQ(info().Gem(), 12);
  // The first reply (15) arrived while -3 was still waiting: the local figure never went back up.
  EXPECT_EQ(GemUpdatesTo(), (std::vector<int>{15, 12}));
}

TEST_F(GemsTest, ReportsOfADeviceThatHasNotLoggedInWaitForTheLogin) {
  std::mutex m;
  bool loggedIn = false;
  int balance = 20;
  server.Route("/api/v1/users", [&](const LoopbackHttpServer::Request& r) {
    std::lock_guard l(m);
    // This answer means "not yet", so the report is kept, in contrast to the 403 above, which
    // removes it.
    if (!loggedIn) return Json(R"({"code":404,"message":"unknown device: the device has not logged in","data":null})");
    balance += nlohmann::json::parse(r.body)["gem"].get<int>();
    return Json(R"({"code":200,"message":"ok","data":{"gem":)" + std::to_string(balance) + "}}");
  });
  server.Route("/api/v1/users/login", [&](const auto&) {
    std::lock_guard l(m);
    loggedIn = true;
    return Json(R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":)" +
                std::to_string(balance) + "}}");
  });
  SetLocalGem(0);
  info().GetGem(2, "FavorFull", true);
  ASSERT_TRUE(Pump([&] { return !outbox().Sending(); }));
  EXPECT_EQ(outbox().Pending().size(), 1u) << "kept: the device is not known yet";
  ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
  // Adopting the login's 20 as it stands would lose the 2 gems still waiting in the outbox. Once
  // they are delivered, the server reaches 22 by itself and the local figure must not count them
  // twice.
  EXPECT_EQ(info().Gem(), 22) << "the server's 20 plus the report it has not seen";
  ASSERT_TRUE(Settled());
  std::lock_guard l(m);
  EXPECT_EQ(balance, 22);
  EXPECT_EQ(info().Gem(), 22);
}

TEST_F(GemsTest, AnUnreadableStoredOutboxIsKeptAsideNotSent) {
  // Valid JSON, but the amount is a string, so it cannot be read as a report.
  engine::Prefs::Instance().SetString(GemReportOutbox::kPrefKey, "[{\"gem\":\"x\"}]");
  // Empties the list of notices, so the single one counted below comes from Reload.
  engine::StoreNotices::TakeAll();
  outbox().Reload();
  EXPECT_EQ(engine::StoreNotices::TakeAll().size(), 1u) << "the player is told";
  EXPECT_TRUE(outbox().Pending().empty());
  // The original text survives unchanged under a second key, so nothing is lost when the outbox
  // starts again empty.
  EXPECT_EQ(engine::Prefs::Instance().GetString(std::string(GemReportOutbox::kPrefKey) + "_Unreadable"),
            "[{\"gem\":\"x\"}]");
  EXPECT_TRUE(Logged("unreadable gem reports"));
}

}  // namespace

// The secret the first login issues is kept with the ids and goes with every gem report from
// then on, also after a restart; an older server that never issues one gets no header.
TEST_F(GemsTest, TheInstallSecretFromTheFirstLoginGoesWithGemReportsAcrossARestart) {
  std::mutex m;
  std::vector<std::string> secrets;  // the header of each gem report, in order
  bool issue = false;
  std::vector<std::string> everyLine;
  const engine::LogLevel level = engine::Log::Level();
  const bool logOn = DebugUtil::LogOn;
  // Logging is turned up to its most talkative, because the check at the end that the secret
  // appears in no line would mean little with debug output off. The earlier settings are put back
  // afterwards.
  engine::Log::SetLevel(engine::LogLevel::Debug);
  DebugUtil::LogOn = true;
  // Unlike a sink that filters by level, this one keeps every line. It refers to a local list and
  // so has to be removed before the test returns.
  engine::Log::SetSink([&](engine::LogLevel, std::string_view line) { everyLine.emplace_back(line); });
  server.Route("/api/v1/users", [&](const LoopbackHttpServer::Request& r) {
    std::lock_guard l(m);
    secrets.push_back(r.Header("X-Chat-Secret"));
    return Json(R"({"code":200,"message":"ok","data":{"gem":1}})");
  });
  server.Route("/api/v1/users/login", [&](const auto&) {
    std::lock_guard l(m);
    // The field is left out altogether when nothing is issued, as an older server would answer,
    // instead of being sent empty.
    std::string secret = issue ? R"(,"install_secret":"k7Qx-secret-0001")" : "";
    return Json(R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":5)" + secret + "}}");
  });
  ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));  // an older server: no secret
  info().GetGem(1, "Test", true);
  ASSERT_TRUE(Settled());
  issue = true;
  ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
  EXPECT_EQ(engine::Analytics::InstallSecret(), "k7Qx-secret-0001");
  info().GetGem(1, "Test", true);
  ASSERT_TRUE(Settled());
  // A new run: the secret comes from the stored ids, before any login.
  issue = false;
  // Restarting analytics without a login leaves the stored ids as the source of the secret.
  engine::Analytics::Shutdown();
  StartAnalytics();
  info().GetGem(1, "Test", true);
  ASSERT_TRUE(Settled());
  std::lock_guard l(m);
  // One entry per report: an empty header before any secret was issued, then the secret in the
  // same run, then again after the restart.
  EXPECT_EQ(secrets, (std::vector<std::string>{"", "k7Qx-secret-0001", "k7Qx-secret-0001"}));
  engine::Log::SetSink({});
  engine::Log::SetLevel(level);
  DebugUtil::LogOn = logOn;
  // (Debug builds log every reply: the value is left out of those lines too.)
  for (const auto& line : everyLine) EXPECT_EQ(line.find("k7Qx-secret"), std::string::npos) << "never logged: " << line;
}
