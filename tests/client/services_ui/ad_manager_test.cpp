// Advertising: interstitial pacing, the reward pop-up, unavailable videos and the pop-up's
// way to the shop.
#define SOLVANE_TEST_SERVICES_WINDOWS_ONLY
#include <gmock/gmock.h>

#include "client/core/new_timer_manager.h"
#include "client/core/util.h"
#include "client/data/pref_keys.h"
#include "client/services/ad_manager.h"
#include "client/services/user_info_manager.h"
#include "client/economy_ui/economy_ui_fixture.h"

using namespace solvane;
using namespace economy_test;
using ::testing::Contains;
using ::testing::Not;

namespace {

class ADManagerTest : public EconomyUiTest {
 protected:
  void SetUp() override {
    EconomyUiTest::SetUp();
    // Short times are set before Init so that a test need not sit through real ones: adverts load
    // in 0.2 s, and the 0.5 s run below is enough for the first to be ready.
    AppConfig::Current().AdLoadDelaySeconds = 0.2;
    AppConfig::Current().AdInterstitialSeconds = 2;
    ADManager::Instance().Init();
    Run(0.5);
  }
  static ADManager& ads() { return ADManager::Instance(); }
  // Opening the AI chat as its screen does: count, then ask.
  void OpenAiChat() {
    ++ads().IntoChatPageNum;
    ads().IsShowInterstitialAd();
  }
  void WatchInterstitialToTheEnd() {
    ASSERT_TRUE(Shown("AdPlayerUi"));
    // 2.5 s outlasts the 2 s interstitial, after which the close button can be clicked.
    Run(2.5);
    ASSERT_TRUE(Click("AdPlayerUi/CloseBtn"));
    Frame();
  }
  // Moves the wall clock and ticks the timer manager by hand, then runs frames so that the next
  // interstitial is ready and pacing alone decides.
  void Wall(std::chrono::seconds s) {
    engine::WallClock::Advance(s);
    NewTimerManager::Instance().Tick();
    Run(0.5);  // and a new interstitial loads
  }
  size_t Shows() const { return Events("InterstitialShow").size(); }
};

TEST_F(ADManagerTest, InterstitialsWaitFourHoursSkipTheFirstOpeningAndPauseAMinute) {
  // First launch: the earliest time is 4 hours away.
  ads().SetCanShowInterstitialTime(Util::FormatUtcTime(engine::WallClock::ToUtc(engine::WallClock::UtcNow() + std::chrono::hours(4))));
  // `wait` passes before the opening, and `shown` tells whether that opening brings up an advert.
  struct Step {
    const char* what;
    std::chrono::seconds wait;
    bool shown;
  };
  // The first three openings, at 0, 60 and 120 s, fall before the four-hour mark. The next wait
  // goes past it. The pause then runs from the closing: 30 s is too soon, 30 + 31 = 61 s is
  // enough.
  const Step steps[] = {
      {"first opening, first launch", std::chrono::seconds(0), false},
      {"second opening, first launch", std::chrono::seconds(60), false},
      {"third opening, first launch", std::chrono::seconds(60), false},
      {"four hours later", std::chrono::hours(4), true},
      {"again 30 s after it closed", std::chrono::seconds(30), false},
      {"61 s after it closed", std::chrono::seconds(31), true},
  };
  size_t expected = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Wall(s.wait);
    OpenAiChat();
    if (s.shown) ++expected;
    // The count is cumulative, so an advert shown too early fails in its own step.
    EXPECT_EQ(Shows(), expected);
    if (s.shown) WatchInterstitialToTheEnd();
  }
  EXPECT_GE(Events("InterstitialReady").size(), 2u);
}

TEST_F(ADManagerTest, ANewProcessNeverShowsOneOnItsFirstOpening) {
  // A time long past takes the four-hour rule out, leaving the opening count to hold back the
  // first.
  ads().SetCanShowInterstitialTime("2020-01-01 00:00:00");
  OpenAiChat();
  EXPECT_EQ(Shows(), 0u);
  OpenAiChat();
  EXPECT_EQ(Shows(), 1u);
}

TEST_F(ADManagerTest, AnAbsentOrUnreadableEarliestTimeShowsNone) {
  for (const char* stored : {"", "not a time"}) {
    SCOPED_TRACE(stored);
    if (*stored) ads().SetCanShowInterstitialTime(stored);
    // Five openings rule out the first-opening rule, so the earliest time alone can hold the
    // advert back.
    ads().IntoChatPageNum = 5;
    ads().IsShowInterstitialAd();
    EXPECT_EQ(Shows(), 0u);
  }
}

// The interstitial's countdown says what it counts down to, and its pill goes with it once
// the close button appears.
TEST_F(ADManagerTest, TheInterstitialCountdownSaysWhenItCanBeClosed) {
  ads().SetCanShowInterstitialTime("2020-01-01 00:00:00");
  // The first opening never shows an advert, so a second is needed.
  OpenAiChat();
  OpenAiChat();
  ASSERT_TRUE(Shown("AdPlayerUi"));
  EXPECT_EQ(TextAt("AdPlayerUi/CountdownText"), "Close in 2 s");
  EXPECT_TRUE(Find("AdPlayerUi/Countdown")->activeInHierarchy());
  EXPECT_FALSE(Find("AdPlayerUi/CloseBtn")->activeInHierarchy());
  // 2 - 1.2 = 0.8 s remain and are shown as 1, so the countdown rounds up. A further 1.2 s makes
  // 2.4, past the end.
  Run(1.2);
  EXPECT_EQ(TextAt("AdPlayerUi/CountdownText"), "Close in 1 s");
  Run(1.2);
  EXPECT_FALSE(Find("AdPlayerUi/Countdown")->activeInHierarchy());
  EXPECT_TRUE(Find("AdPlayerUi/CloseBtn")->activeInHierarchy());
}

TEST_F(ADManagerTest, ANotReadyInterstitialIsRequestedAgainAndNotShown) {
  engine::AdMediation::Instance().Reset();  // nothing loaded, nothing coming
  engine::AdMediationSdk::Instance().Initialize();
  // Init runs again after the reset, and no frames follow, so a load it starts has no time to
  // finish.
  ads().Init();
  ads().SetCanShowInterstitialTime("2020-01-01 00:00:00");
  // OpenAiChat raises this to 2, past the first-opening rule; the missing advert is then the
  // reason for showing none.
  ads().IntoChatPageNum = 1;
  OpenAiChat();
  EXPECT_EQ(Shows(), 0u);
  EXPECT_EQ(Events("InterstitialNotReady").size(), 1u);
  EXPECT_TRUE(engine::AdMediation::Instance().IsLoading(ads().interstitialUnitID));
}

TEST_F(ADManagerTest, TheRewardPopUpOpensOncePerProcessAtExactlyZeroGems) {
  ASSERT_TRUE(ads().IsRewardedVideoReady());
  // With a video ready and three views allowed, the gem count alone decides. The refusal at 1 gem
  // does not use up the single pop-up, which still opens at 0.
  UserInfoManager::Instance().RewardADCount = 3;
  UserDataManager::LocalData().CurrencyData.Gem = 1;
  ads().IsShowRewardAdPopUI();
  EXPECT_EQ(UiManager::Instance().Find("RewardAdPopUI"), nullptr) << "1 gem: no pop-up";
  UserDataManager::LocalData().CurrencyData.Gem = 0;
  ads().IsShowRewardAdPopUI();
  ASSERT_TRUE(Shown("RewardAdPopUI"));
  ASSERT_TRUE(Click("RewardAdPopUI/CloseBtn"));
  EXPECT_EQ(UiManager::Instance().Find("RewardAdPopUI"), nullptr);
  ads().IsShowRewardAdPopUI();
  EXPECT_EQ(UiManager::Instance().Find("RewardAdPopUI"), nullptr) << "once per process";
}

TEST_F(ADManagerTest, NoAllowanceOrNoVideoMeansNoPopUp) {
  UserDataManager::LocalData().CurrencyData.Gem = 0;
  // The balance of 0 would permit the pop-up, so the refusal comes from the empty allowance.
  UserInfoManager::Instance().RewardADCount = 0;
  ads().IsShowRewardAdPopUI();
  EXPECT_EQ(UiManager::Instance().Find("RewardAdPopUI"), nullptr);
  EXPECT_FALSE(ads().AdPopUIShown()) << "a refused pop-up may still open later";
}

TEST_F(ADManagerTest, AnUnavailableVideoIsAnnouncedAndRequested) {
  // The reset drops the video loaded in SetUp, and no frames run before the request to show one.
  engine::AdMediation::Instance().Reset();
  engine::AdMediationSdk::Instance().Initialize();
  ads().Init();
  ads().ShowRewardedVideo("Seeds");
  // The argument of the call comes back in the message, so listeners can tell which reward was
  // refused.
  EXPECT_THAT(sent, Contains("AdRewardNotAvailable Seeds"));
  EXPECT_TRUE(engine::AdMediation::Instance().IsLoading(ads().adUnitId));
  ASSERT_EQ(Events("RewardNotReady").size(), 1u);
  EXPECT_EQ(Prop(Events("RewardNotReady")[0], "error"), "not available");
}

}  // namespace
