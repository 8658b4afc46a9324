// Identity, remote configuration and login.
#include <gmock/gmock.h>

#include <mutex>

#include "client/core/app_reset.h"
#include "client/data/pref_keys.h"
#include "client/services/http_manager.h"
#include "client/services/user_info_manager.h"
#include "services_fixture.h"

using namespace solvane;
using namespace services_test;
using ::testing::HasSubstr;

namespace {

// Runs the user-info service against a loopback server inside the test, whose routes supply the
// configuration file and the login reply. Tests swap a route to change what the backend says and
// read Seen() to check what was asked of it.
class UserInfoTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    HttpManager::Instance().SetBaseUrl(server.Url(""));
    HttpManager::Instance().SetConfigUrl(server.Url("/cfg/config.json"));
    server.Route("/cfg/config.json", [](const auto&) {
      // With 999 for each platform the record counts as valid whichever one the test runs as.
      return Json(R"({"happy":true,"version_ios":999,"version_android":999,"version_old_android":999})");
    });
  }
  static UserInfoManager& info() { return UserInfoManager::Instance(); }
  static void SetLocalGem(int gem) { UserDataManager::LocalData().CurrencyData.Gem = gem; }
  // Counts since the test began, so a caller compares the figures from before and after a step.
  size_t ConfigRequests() const {
    size_t n = 0;
    for (const auto& r : server.Seen()) n += r.path == "/cfg/config.json";
    return n;
  }
  void LoginReplies(std::string body) {
    // The body is captured by value because the handler is used after this call has returned. A
    // second call replaces the reply, which the failed-login test relies on.
    server.Route("/api/v1/users/login", [body](const auto&) { return Json(body); });
  }
  LoopbackHttpServer server;
};

TEST_F(UserInfoTest, ConfigurationIsRequestedOnlyOutsideChinaWithASim) {
  struct Case {
    const char* language;
    const char* sim;
    bool requested;
  };
  // Either half can refuse: English with a "hk", "cn" or missing SIM is turned down, and so is
  // Chinese with a "us" or "gb" SIM. The case of the country code does not matter.
  const Case cases[] = {
      {"English", "us", true},  {"English", "US", true},           {"English", "hk", false},
      {"English", "", false},   {"ChineseSimplified", "us", false}, {"Chinese", "us", false},
      {"ChineseTraditional", "gb", false}, {"English", "cn", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + "/" + c.sim);
    engine::DeviceSettings device;
    device.languageName = c.language;
    device.simCountry = c.sim;
    engine::Device::Configure(device);
    records.clear();
    // The request count is not reset between cases, so the difference tells whether this case sent
    // one.
    size_t before = ConfigRequests();
    ASSERT_TRUE(PumpUntilDone(info().RequestConfig()));
    EXPECT_EQ(ConfigRequests() - before, c.requested ? 1u : 0u);
    ASSERT_FALSE(Events("StartRequestConfig").empty());
    auto sim = Events("GetSimInfo");
    ASSERT_EQ(sim.size(), 1u);
    std::string lower = c.sim;
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(TextOf(sim[0], "simInfo"), lower);
    auto skipped = Events("NotRequestConfig");
    EXPECT_EQ(skipped.size(), c.requested ? 0u : 1u);
    if (!c.requested) {
      EXPECT_EQ(TextOf(skipped[0], "reason"), "china or hk or no sim info");
      // The two cases before the first refusal left the flag true, so this also shows that a
      // skipped request clears it.
      EXPECT_FALSE(info().IsConfigValid);
    } else {
      EXPECT_EQ(Events("RequestConfigSuccess").size(), 1u);
      EXPECT_TRUE(info().IsConfigValid);
    }
  }
}

TEST_F(UserInfoTest, ValidityComparesThePlatformsVersion) {
  struct Case {
    const char* platform;
    const char* version;
    // The values are in the order Happy, VersionIOS, VersionAndroid, OldVersionAndroid, Success.
    ServerConfig config;
    bool valid;
  };
  // The app's version is compared with its dots removed: "1.3.5" becomes 135, so a record with 135
  // is valid and one with 134 is not. On Android "1.3.1" becomes 131 and is held against
  // OldVersionAndroid, where 130 falls short even with VersionAndroid at 999.
  const Case cases[] = {
      {"iOS", "1.3.5", {true, 135, 0, 0, true}, true},
      {"iOS", "1.3.5", {true, 134, 999, 999, true}, false},
      {"Android", "1.3.1", {true, 999, 999, 0, true}, false},  // no "version_old_android": never valid
      {"Android", "1.3.1", {true, 0, 0, 131, true}, true},
      {"Android", "1.3.1", {true, 0, 999, 130, true}, false},  // VersionAndroid is not compared
      {"WindowsPlayer", "1.3.1", {true, 999, 0, 131, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.version + " ios " + std::to_string(c.config.VersionIOS) + " old " +
                 std::to_string(c.config.OldVersionAndroid));
    info().SetPlatformForTests(c.platform, c.version);
    // Both flags go back to false because an invalid record leaves Happy alone, and a valid case
    // before it would otherwise show through.
    info().IsConfigValid = false;
    info().Happy = false;
    records.clear();
    info().ApplyConfig(c.config, false);
    EXPECT_EQ(info().IsConfigValid, c.valid);
    EXPECT_EQ(info().Happy, c.valid) << "an invalid record keeps the earlier Happy";
    auto applied = Events("RequestConfigSuccess");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(TextOf(applied[0], "useConfig"), c.valid ? "true" : "false");
    EXPECT_EQ(TextOf(applied[0], "UseCache"), "false");
  }
}

TEST_F(UserInfoTest, AValiditySwitchRebuildsThePoolOnceBeforeHappyChanges) {
  std::vector<bool> happySeenByRebuild;
  // The hook notes Happy at the moment of the rebuild, which proves the order of the two changes
  // as well as the number of rebuilds.
  info().ForceUpdateRolesHook = [&] { happySeenByRebuild.push_back(info().Happy); };
  info().SetPlatformForTests("Android", "1.3.1");

  info().ApplyConfig({true, 0, 0, 131, true}, false);  // false → true
  EXPECT_EQ(happySeenByRebuild, (std::vector<bool>{false})) << "the rebuild sees the previous Happy";
  EXPECT_TRUE(info().Happy);
  info().ApplyConfig({false, 0, 0, 131, true}, false);  // still valid: no rebuild, Happy follows
  EXPECT_EQ(happySeenByRebuild.size(), 1u);
  EXPECT_FALSE(info().Happy);
  // 100 is below the app's 131, so validity is lost. The true in this record is ignored, and Happy
  // keeps the false from the step before.
  info().ApplyConfig({true, 0, 0, 100, true}, false);  // true → false: a rebuild, Happy kept
  EXPECT_EQ(happySeenByRebuild, (std::vector<bool>{false, false}));
  EXPECT_FALSE(info().IsConfigValid);
  EXPECT_FALSE(info().Happy);
  // Validity goes from false to true here as in the first step, but the second argument marks the
  // record as cached, so the count stays at 2.
  info().ApplyConfig({true, 0, 0, 131, true}, true);  // a cached record never rebuilds
  EXPECT_EQ(happySeenByRebuild.size(), 2u);
  EXPECT_TRUE(info().IsConfigValid);
  EXPECT_TRUE(info().Happy);
}

TEST_F(UserInfoTest, AFreshConfigurationIsCachedAndAppliedAtTheNextStart) {
  info().SetPlatformForTests("Android", "1.3.1");
  info().ApplyConfig({true, 5, 6, 131, true}, false);
  EXPECT_EQ(engine::Prefs::Instance().GetString(PrefKeys::ConfigCache),
            R"({"Happy":true,"VersionIOS":5,"VersionAndroid":6,"OldVersionAndroid":131,"Success":true})");

  // Next launch, no SIM (so no fresh request): the cache applies on its own.
  engine::TaskScheduler::Reset();
  // Memory is cleared while the folder stays, so the cache written above is the one source the
  // next launch has.
  ResetAppState();
  engine::Prefs::Open(dir.string());
  StartAnalytics();  // the app's reset shut it down; a launch starts it again
  UserDataManager::Instance();
  RecordBus();
  engine::DeviceSettings noSim;
  noSim.simCountry = "";
  engine::Device::Configure(noSim);
  records.clear();
  // The login is made to fail so that it adds nothing to the outcome; this test is about the
  // configuration.
  server.Route("/api/v1/users/login", [](const auto&) { return Json(R"({"code":500,"message":"down"})"); });
  info().Init();
  // No frame is run between Init and this check, so the cache has to be applied before Init
  // returns.
  auto applied = Events("RequestConfigSuccess");
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(TextOf(applied[0], "UseCache"), "true");
  EXPECT_EQ(TextOf(applied[0], "Happy"), "true");
  EXPECT_TRUE(info().Happy);
  // Init applies the cache first and then tries the request, which is skipped for lack of a SIM.
  EXPECT_EQ(Events("NotRequestConfig").size(), 1u);
  EXPECT_FALSE(info().IsConfigValid) << "the skipped request clears the flag; Happy stays";
  EXPECT_TRUE(info().Happy);
}

TEST_F(UserInfoTest, ACorruptCacheOrAMalformedFileChangesNothing) {
  engine::Prefs::Instance().SetString(PrefKeys::ConfigCache, "{not json");
  // The file is valid JSON but has no version fields, and it is refused as a whole: its "happy"
  // must not get through.
  server.Route("/cfg/config.json", [](const auto&) { return Json(R"({"happy":true})"); });
  server.Route("/api/v1/users/login", [](const auto&) { return Json(R"({"code":500,"message":"down"})"); });
  info().Init();
  EXPECT_TRUE(Logged("cached configuration is ignored"));
  // The cache was refused inside Init, while the file's refusal has to wait for the reply, hence
  // the pump.
  ASSERT_TRUE(Pump([&] { return Logged("remote configuration not applied"); }));
  EXPECT_FALSE(info().IsConfigValid);
  EXPECT_FALSE(info().Happy);
  EXPECT_TRUE(Events("RequestConfigSuccess").empty());
}

TEST_F(UserInfoTest, InitTakesTheIdsAndTheStoredChoices) {
  // Stored before Init, which reads both values into memory.
  engine::Prefs::Instance().SetInt(PrefKeys::IsLiteModel, 1);
  engine::Prefs::Instance().SetInt(PrefKeys::ChattingCount, 41);
  LoginReplies(R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"device-under-test","gem":0}})");
  info().Init();
  EXPECT_EQ(info().DeviceID, "device-under-test");
  EXPECT_EQ(info().DistinctID, engine::Analytics::DistinctId());
  EXPECT_EQ(info().DistinctID.size(), 32u);
  EXPECT_TRUE(info().IsLiteModel());
  EXPECT_EQ(info().ChattingCount, 41);
  // Init returns before the login has reached the server, so frames run until the request is seen.
  ASSERT_TRUE(Pump([&] {
    for (const auto& r : server.Seen()) {
      if (r.path == "/api/v1/users/login") return true;
    }
    return false;
  }));
  for (const auto& r : server.Seen()) {
    if (r.path == "/api/v1/users/login") {
      // The distinct id travels as "ta_id", directly followed by the device id.
      EXPECT_THAT(r.body, HasSubstr(R"("ta_id":")" + engine::Analytics::DistinctId() + R"(","device_id":"device-under-test")"));
    }
  }
}

TEST_F(UserInfoTest, LiteModelSwitchAndChatCountAreStoredAtOnce) {
  info().SaveLiteModelStatus(true);
  info().AddChattingCount();
  info().AddChattingCount();
  // True is recorded as "lite" and false as "pro"; the properties are checked between the two
  // switches, while the flag is still true.
  EXPECT_EQ(TextOf(Events("SwitchAIChatModel").at(0), "model"), "lite");
  EXPECT_EQ(engine::Analytics::UserProperties().at("IsLiteModel"), engine::AnalyticsValue(true));
  info().SaveLiteModelStatus(false);
  EXPECT_EQ(TextOf(Events("SwitchAIChatModel").at(1), "model"), "pro");
  info().SaveLiteModelStatus(true);
  // Durable: a fresh store over the same folder sees the values.
  engine::Prefs::Open(dir.string());
  // The last save was true, which gives 1, and two calls to AddChattingCount from zero give 2.
  EXPECT_EQ(engine::Prefs::Instance().GetInt(PrefKeys::IsLiteModel), 1);
  EXPECT_EQ(engine::Prefs::Instance().GetInt(PrefKeys::ChattingCount), 2);
  // This setter changes memory alone, so the flag now reads false while the store still holds 1.
  info().SetIsLiteModel(false);
  EXPECT_FALSE(info().IsLiteModel());
  EXPECT_EQ(engine::Prefs::Instance().GetInt(PrefKeys::IsLiteModel), 1) << "the plain setter does not store";
}

TEST_F(UserInfoTest, LoginAdoptsTheServersFigures) {
  // A local 80 against the server's 120 makes the direction visible: the server's figure wins, and
  // the event carries both.
  SetLocalGem(80);
  LoginReplies(R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":120,"could_claim_daily_reward":true,"ad":{"current_could_watch_ad_count":3}}})");
  std::vector<bool> claimable;
  int offers = 0;
  info().CanClaimDailyRewardHook = [&](bool b) { claimable.push_back(b); };
  info().DailyRewardOfferHook = [&] { ++offers; };
  ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
  EXPECT_EQ(info().Gem(), 120);
  auto updates = Events("GemUpdate");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(IntOf(updates[0], "old"), 80);
  EXPECT_EQ(IntOf(updates[0], "current"), 120);
  EXPECT_EQ(info().RewardADCount, 3);
  // The claim hook has already run when the login task ends, whereas the offer hook may need
  // further frames and is pumped for below.
  EXPECT_EQ(claimable, (std::vector<bool>{true}));
  EXPECT_EQ(engine::Analytics::UserProperties().at("Gem"), engine::AnalyticsValue(120));
  // The new balance must be in the stored user data too, not just in memory.
  EXPECT_THAT(engine::Prefs::Instance().GetString(PrefKeys::LocalDataChatting), HasSubstr(R"("Gem":120)"));
  ASSERT_TRUE(Pump([&] { return offers == 1; })) << "the daily-reward offer runs on the main thread";
  EXPECT_TRUE(Events("LoginGemError").empty());
}

TEST_F(UserInfoTest, ALocalBalanceAbove6000IsReportedBeforeTheLogin) {
  SetLocalGem(6001);
  LoginReplies(R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":6001}})");
  // The handle is kept and no frame is run yet, so what is recorded now was recorded by the call
  // itself.
  engine::TaskHandle h = info().RequestLogin();
  // Recorded inside the call, before any reply could be handled.
  auto errors = Events("LoginGemError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(EventNames().front(), "LoginGemError");
  EXPECT_EQ(IntOf(errors[0], "gem"), 6001);
  EXPECT_EQ(IntOf(errors[0], "local_gem"), 6001);
  EXPECT_EQ(TextOf(errors[0], "device_id"), info().DeviceID);
  ASSERT_TRUE(PumpUntilDone(h));
  EXPECT_EQ(server.Seen().size(), 1u) << "the login is still sent";

  // The limit is exclusive: 6001 is reported and 6000 is not. The reply still says 6001, so the
  // absence of an event also shows that the local balance from before the login is the one
  // compared.
  SetLocalGem(6000);
  records.clear();
  ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
  EXPECT_TRUE(Events("LoginGemError").empty());
}

TEST_F(UserInfoTest, AFailedLoginChangesNothing) {
  struct Case {
    const char* reply;
    const char* line;
  };
  // Three different failures: an error code in the body, a reply without "gem", and a "gem" of
  // -40, below the permitted range. None may touch the balance, the advert allowance or the claim
  // hook.
  const Case cases[] = {
      {R"({"code":500,"message":"database down"})", "登陆失败:database down"},
      {R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d"}})", "登陆失败:login reply data: the key \"gem\" is missing"},
      {R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":-40}})",
       "登陆失败:login reply data.gem: number out of range (0 to 2147483647)"},
  };
  int hookCalls = 0;
  info().CanClaimDailyRewardHook = [&](bool) { ++hookCalls; };
  for (const Case& c : cases) {
    const char* reply = c.reply;
    SCOPED_TRACE(reply);
    SetLocalGem(80);
    info().RewardADCount = 1;
    // Cleared so that the line found below belongs to this case and not to an earlier one.
    logLines.clear();
    LoginReplies(reply);
    ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
    EXPECT_EQ(info().Gem(), 80);
    EXPECT_EQ(info().RewardADCount, 1);
    EXPECT_TRUE(Logged(c.line)) << "the login failure line";
  }
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(Events("GemUpdate").empty());
}

// A login that fails at launch is tried again: after a growing pause, at once on focus, and
// at once when another backend call gets through; the daily offer and the advert allowance
// follow the login that succeeds, and nothing is retried after it.
TEST_F(UserInfoTest, AFailedLoginIsTriedAgainUntilItSucceedsAndTheOffersFollow) {
  // With the clock frozen, a retry pause passes only through Advance, so real time spent in Pump
  // cannot set off a retry.
  engine::RealClock::Freeze(1000);
  // Guards `up` and `logins`, which the route handler and the test body share.
  std::mutex m;
  bool up = false;
  int logins = 0;
  server.Route("/api/v1/users/login", [&](const auto&) {
    std::lock_guard l(m);
    ++logins;
    if (!up) return Json(R"({"code":503,"message":"down"})", 503, "Service Unavailable");
    return Json(R"({"code":200,"message":"ok","data":{"uid":"u","ta_id":"t","device_id":"d","gem":7,"could_claim_daily_reward":true,"ad":{"current_could_watch_ad_count":2}}})");
  });
  // Answers the gem report sent later on; its success is what prompts the last login.
  server.Route("/api/v1/users", [&](const auto&) { return Json(R"({"code":200,"message":"ok","data":{"gem":8}})"); });
  int offers = 0;
  info().DailyRewardOfferHook = [&] { ++offers; };
  auto count = [&] {
    std::lock_guard l(m);
    return logins;
  };
  // Waits until the outcome is settled, with either a retry pending or the login done, before the
  // clock is moved.
  auto settle = [&] { return Pump([&] { return info().LoginRetryWaiting() || info().LoggedIn(); }); };

  ASSERT_TRUE(PumpUntilDone(info().RequestLogin()));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(info().LoggedIn());
  EXPECT_EQ(info().RewardADCount, 0);
  // The timer: nothing before the pause, one attempt after it; the next pause is longer.
  engine::RealClock::Advance(4);
  // A condition that is never true just runs frames for 0.1 s, long enough for an unwanted attempt
  // to show.
  Pump([] { return false; }, 0.1);
  EXPECT_EQ(count(), 1);
  engine::RealClock::Advance(1.5);
  // 4 + 1.5 = 5.5 s have passed, which is beyond the first pause. Waiting for the next retry to be
  // pending as well makes sure the following Advance counts against the new pause.
  ASSERT_TRUE(Pump([&] { return count() == 2 && info().LoginRetryWaiting(); }));
  engine::RealClock::Advance(6);
  Pump([] { return false; }, 0.1);
  EXPECT_EQ(count(), 2) << "the second pause is 10 s";
  // 6 + 4.5 = 10.5 s, just past the second pause of 10 s.
  engine::RealClock::Advance(4.5);
  ASSERT_TRUE(Pump([&] { return count() == 3 && info().LoginRetryWaiting(); }));
  // Focus regained: at once, whatever the pause.
  engine::Lifecycle::NotifyFocus(false);
  // The loss of focus before it makes this a return to the app. The clock has not moved, so the
  // timer cannot be the cause of the fourth attempt.
  engine::Lifecycle::NotifyFocus(true);
  ASSERT_TRUE(Pump([&] { return count() == 4 && info().LoginRetryWaiting(); }));
  // The network is back: a gem report gets through and the login follows at once.
  {
    std::lock_guard l(m);
    up = true;
  }
  info().GetGem(1, "Test", true);
  ASSERT_TRUE(Pump([&] { return info().LoggedIn(); }));
  // The first login, two from the timer, one from focus and one after the gem report make five.
  EXPECT_EQ(count(), 5);
  EXPECT_EQ(info().RewardADCount, 2) << "adverts follow the login";
  ASSERT_TRUE(Pump([&] { return offers == 1; })) << "and the daily offer";
  // Nothing more once logged in.
  engine::RealClock::Advance(600);
  engine::Lifecycle::NotifyFocus(true);
  Pump([] { return false; }, 0.2);
  // Neither 600 s, far longer than the pauses above, nor a return of focus may add a sixth.
  EXPECT_EQ(count(), 5);
  EXPECT_FALSE(info().LoginRetryWaiting());
}

}  // namespace
