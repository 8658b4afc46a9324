// The daily-reward window: offered by the main screen after a login that says the reward is
// available, claimed once, and reported to the real server as the daily reward.
#include <gmock/gmock.h>

#include <sstream>

#include "client/economy/reward_manager.h"
#include "client/economy/ui/daily_reward_view_ui_ctl.h"
#include "client/services/gem_report_outbox.h"
#include "client/services/http_manager.h"
#include "client/services/user_info_manager.h"
#include "client/services/server_process.h"
#include "economy_ui_fixture.h"
#include "engine/ui/canvas_group.h"

using namespace solvane;
using namespace economy_test;

namespace {

class DailyRewardTest : public EconomyUiTest {
 protected:
  void OpenMainScreen() { UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar); }
};

TEST_F(DailyRewardTest, OfferedOnlyWhileTheLoginSaysSoAndFadesIn) {
  OpenMainScreen();
  auto* tab = UiManager::Instance().GetOpenedWindow<MainTopTabCtl>();
  // The flag is still false here, so the call opens nothing.
  tab->OfferDailyReward();
  EXPECT_EQ(UiManager::Instance().Find("DailyRewardViewUi"), nullptr);
  RewardManager::Instance().CanClaimDailyReward = true;
  tab->OfferDailyReward();
  ASSERT_TRUE(Shown("DailyRewardViewUi"));
  auto* fade = Find("DailyRewardViewUi/FadeGroup")->GetComponent<engine::CanvasGroup>();
  EXPECT_FLOAT_EQ(fade->alpha, 0.0f);
  // The window opens fully transparent; 0.4 s of frames are enough to finish the fade.
  Run(0.4);
  EXPECT_FLOAT_EQ(fade->alpha, 1.0f);
  ASSERT_TRUE(Click("DailyRewardViewUi/RegularButton"));
  // The window is gone right after the click, with no frame in between.
  EXPECT_EQ(UiManager::Instance().Find("DailyRewardViewUi"), nullptr);
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 5);
  EXPECT_FALSE(RewardManager::Instance().CanClaimDailyReward);
  EXPECT_FALSE(engine::Prefs::Instance().GetString("LastRewardTime").empty());
}

// A first-ever reward is greeted as the first; once one was claimed, the next day's offer
// welcomes the player back.
TEST_F(DailyRewardTest, OnlyARewardAfterAnEarlierClaimWelcomesThePlayerBack) {
  OpenMainScreen();
  auto* tab = UiManager::Instance().GetOpenedWindow<MainTopTabCtl>();
  RewardManager::Instance().CanClaimDailyReward = true;
  tab->OfferDailyReward();
  ASSERT_TRUE(Shown("DailyRewardViewUi"));
  EXPECT_EQ(TextAt("DailyRewardViewUi/BodyText"), DailyRewardViewUiCtl::kFirstText);
  EXPECT_EQ(std::string(DailyRewardViewUiCtl::kFirstText).find("Welcome back"), std::string::npos);
  ASSERT_TRUE(Click("DailyRewardViewUi/RegularButton"));
  RewardManager::Instance().CanClaimDailyReward = true;  // the next day's login
  tab->OfferDailyReward();
  ASSERT_TRUE(Shown("DailyRewardViewUi"));
  EXPECT_EQ(TextAt("DailyRewardViewUi/BodyText"), DailyRewardViewUiCtl::kReturningText);
}

// Runs the same window against a real server process. The login answer comes back through the two
// hooks: one sets the flag, the other asks the main screen to offer the reward.
class DailyRewardServerTest : public DailyRewardTest {
 protected:
  void SetUp() override {
    // The check comes before the base SetUp, so a skipped test sets nothing up. gtest calls
    // TearDown even then, which is why the same check stands there.
    if (!services_test::ServerBuilt()) GTEST_SKIP() << "solvane-server is not built";
    DailyRewardTest::SetUp();
    // Has to follow the base SetUp, which pins the clock; otherwise client and server would
    // disagree on the day.
    engine::WallClock::Reset();  // the server keeps real days
    server = std::make_unique<services_test::RealServer>((dir / "server").string());
    ASSERT_TRUE(server->Started());
    HttpManager::Instance().SetBaseUrl(server->Url());
    auto& user = UserInfoManager::Instance();
    // Ledger() asks the server for this same device id.
    user.DeviceID = engine::Analytics::DeviceId();
    user.DistinctID = engine::Analytics::DistinctId();
    // OfferDailyReward opens nothing while the flag is false, so this hook must take effect before
    // the offer hook.
    user.CanClaimDailyRewardHook = [](bool on) { RewardManager::Instance().CanClaimDailyReward = on; };
    user.DailyRewardOfferHook = [] {
      if (auto* tab = UiManager::Instance().GetOpenedWindow<MainTopTabCtl>()) tab->OfferDailyReward();
    };
  }
  void TearDown() override {
    if (!services_test::ServerBuilt()) return;
    DailyRewardTest::TearDown();
    server.reset();
  }
  // An empty queue is not enough, since a report may still be under way. Gives false when Pump
  // runs out of time.
  bool Settled() {
    auto& outbox = GemReportOutbox::Instance();
    return Pump([&] { return outbox.Pending().empty() && !outbox.Sending(); });
  }
  // (delta, update type) of the device's ledger rows after the welcome grant.
  std::vector<std::pair<int, int>> Ledger() {
    std::istringstream in(server->Admin({"ledger", UserInfoManager::Instance().DeviceID}));
    std::vector<std::pair<int, int>> rows;
    std::string line;
    // Drops the first line; the rows start at the second.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      std::istringstream cols(line);
      for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
      // Tab-separated fields, counted from 0: 3 is the delta, 6 is compared with "welcome" and 7
      // is the update type. Shorter lines are ignored, since f[7] would not exist.
      if (f.size() >= 8 && f[6] != "welcome") rows.emplace_back(std::stoi(f[3]), std::stoi(f[7]));
    }
    return rows;
  }
  std::unique_ptr<services_test::RealServer> server;
};

TEST_F(DailyRewardServerTest, TheDoubleClaimAddsTenReportedAsTheDailyRewardOncePerDay) {
  // The offer hook needs the main screen open when the login is answered; without it the offer is
  // lost.
  OpenMainScreen();
  engine::TaskHandle login = UserInfoManager::Instance().RequestLogin();
  ASSERT_TRUE(Pump([&] { return login.IsDone() && Shown("DailyRewardViewUi"); }));
  // Read after the login, so that whatever the login brings is already included and the difference
  // is the claim alone.
  const int before = UserInfoManager::Instance().Gem();
  ASSERT_TRUE(Click("DailyRewardViewUi/DoubleButton"));
  EXPECT_EQ(UserInfoManager::Instance().Gem(), before + 10);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Ledger(), (std::vector<std::pair<int, int>>{{10, 1}}));
  // The gems were added before the server answered; this second check shows that its answer leaves
  // the balance unchanged.
  EXPECT_EQ(UserInfoManager::Instance().Gem(), before + 10);

  // The next login the same day says the reward is gone: nothing is offered, the shop's
  // bonus is closed, and a claim made anyway is refused by the server and settles back.
  engine::TaskHandle again = UserInfoManager::Instance().RequestLogin();
  ASSERT_TRUE(Pump([&] { return again.IsDone(); }));
  // Gives a late offer some frames in which to appear.
  Run(0.1);
  EXPECT_EQ(UiManager::Instance().Find("DailyRewardViewUi"), nullptr);
  EXPECT_FALSE(RewardManager::Instance().CanClaimDailyReward);
  // Unlike ClaimOfferedDailyReward, this call goes ahead while the flag is false, so the refusal
  // has to come from the server: the balance returns to before + 10 and the ledger gains no row.
  RewardManager::Instance().ClaimDailyReward(false);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(UserInfoManager::Instance().Gem(), before + 10);
  EXPECT_EQ(Ledger().size(), 1u);
}

}  // namespace
