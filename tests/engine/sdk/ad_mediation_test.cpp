// The house-advert stand-in: loads that take time and may find nothing, the presenter
// contract (countdown, close), one reward per showing and the back-off of failing loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/social_sdk.h"
#include "engine/task/frame_stepper.h"
#include "engine/task/scheduler.h"

using namespace engine;

namespace {

// Drives the advert singleton with simulated time and records each callback as a line of text. A
// test loads a unit, steps frames until the load ends, shows it, and then plays the presenter's
// part by reporting the countdown and the close with the showId it was given. Comparing the log
// checks both which callbacks came and in what order.
class AdMediationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scheduler, adverts and SDK state are shared by the whole process, so tasks and loads left by
    // an earlier test have to go first.
    TaskScheduler::Reset();
    AdMediation::Instance().Reset();
    AdMediationSdk::Instance().SetSdkKey("test-key");
    // Comes after the key is set, because a load on an SDK that is not initialised fails at once.
    AdMediationSdk::Instance().Initialize();
    // A fixed seed makes random choices repeat from run to run.
    Random::Seed(7);
    AdMediationSettings s;
    s.loadDelaySeconds = 1.0;
    s.rewardedSeconds = 3;
    AdMediation::Instance().Configure(s);
    AdMediation::Instance().SetHouseAds({{"ad_a", "A"}, {"ad_b", "B"}});
    AdCallbacks cb;
    cb.loaded = [this](const std::string& u) { log.push_back("loaded " + u); };
    cb.loadFailed = [this](const std::string& u, const std::string& e) { log.push_back("loadFailed " + u + " " + e); };
    cb.displayed = [this](const std::string& u) { log.push_back("displayed " + u); };
    cb.displayFailed = [this](const std::string& u, const std::string& e) { log.push_back("displayFailed " + u + " " + e); };
    cb.revenuePaid = [this](const std::string& u, double) { log.push_back("revenue " + u); };
    cb.receivedReward = [this](const std::string& u, const AdReward&) { log.push_back("reward " + u); };
    cb.hidden = [this](const std::string& u) { log.push_back("hidden " + u); };
    // Both formats write to the same log, so a reward wrongly paid for an interstitial would show
    // up there.
    AdMediation::Instance().SetCallbacks(AdFormat::Rewarded, cb);
    AdMediation::Instance().SetCallbacks(AdFormat::Interstitial, cb);
    AdMediation::Instance().SetPresenter([this](const AdShowing& s) {
      // Keeps each showing, since its showId is needed later to finish or close it. The return
      // value tells the mediation whether the advert was really put on screen.
      shown.push_back(s);
      return presenterAccepts;
    });
  }
  void TearDown() override {
    // The callbacks capture this fixture, so the mediation is reset before the fixture is
    // destroyed.
    AdMediation::Instance().Reset();
    TaskScheduler::Reset();
  }
  // Steps frames of 0.02 s, 50 to the second, plus one more so that a delay is passed and not just
  // reached. Wait(0.5) runs 26 frames, or 0.52 s.
  void Wait(double seconds) { StepFrames(static_cast<int>(seconds * 50) + 1, 0.02); }

  std::vector<std::string> log;
  std::vector<AdShowing> shown;
  // Tests set this to false to play a presenter that refuses the advert.
  bool presenterAccepts = true;
};

TEST_F(AdMediationTest, LoadTakesItsDelayThenShowsCountsDownAndCloses) {
  auto& ads = AdMediation::Instance();
  ads.LoadRewardedAd("unit");
  EXPECT_TRUE(ads.IsLoading("unit"));
  Wait(0.5);
  EXPECT_FALSE(ads.IsRewardedAdReady("unit")) << "ready before the load delay";
  // Together with the first wait this passes the load delay of 1 s.
  Wait(0.6);
  ASSERT_TRUE(ads.IsRewardedAdReady("unit"));
  ads.ShowRewardedAd("unit");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].seconds, 3);
  EXPECT_FALSE(ads.IsRewardedAdReady("unit")) << "a showing advert is not ready again";
  ads.CountdownFinished(shown[0].showId);
  ads.CountdownFinished(shown[0].showId);  // a second call pays nothing more
  ads.Close(shown[0].showId);
  ads.Close(shown[0].showId);  // stale: ignored
  // Revenue is reported as soon as the advert is displayed, before the reward. The repeated calls
  // have left no second reward or hidden line.
  EXPECT_EQ(log, (std::vector<std::string>{"loaded unit", "displayed unit", "revenue unit", "reward unit", "hidden unit"}));
}

TEST_F(AdMediationTest, ClosingARewardedAdvertEarlyPaysNothing) {
  auto& ads = AdMediation::Instance();
  ads.LoadRewardedAd("unit");
  Wait(1.1);
  ads.ShowRewardedAd("unit");
  // Uses at(), which throws if the presenter was not called, where plain indexing would read
  // outside the vector.
  ads.Close(shown.at(0).showId);
  ads.CountdownFinished(shown.at(0).showId);  // after the close: stale
  // The countdown arrives after the showing has ended, so its showId no longer matches anything
  // that could be paid.
  EXPECT_EQ(std::count(log.begin(), log.end(), "reward unit"), 0);
}

TEST_F(AdMediationTest, InterstitialsNeverPayARewardEvenWhenWatchedToTheEnd) {
  auto& ads = AdMediation::Instance();
  ads.LoadInterstitial("inter");
  Wait(1.1);
  ads.ShowInterstitial("inter");
  ads.CountdownFinished(shown.at(0).showId);
  ads.Close(shown.at(0).showId);
  EXPECT_EQ(log, (std::vector<std::string>{"loaded inter", "displayed inter", "revenue inter", "hidden inter"}));
}

TEST_F(AdMediationTest, NotReadyOrRefusedShowingsFailToDisplay) {
  auto& ads = AdMediation::Instance();
  // Showing without a load reports a failure through the callback and does not reach the
  // presenter.
  ads.ShowRewardedAd("unit");  // nothing loaded
  presenterAccepts = false;
  ads.LoadRewardedAd("unit");
  Wait(1.1);
  ads.ShowRewardedAd("unit");
  // Neither failure logs a display or revenue: a refused advert earns nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"displayFailed unit Ad not ready", "loaded unit",
                                           "displayFailed unit presenter failed"}));
  // An id of 0 means that nothing is being shown.
  EXPECT_EQ(ads.CurrentShowing().showId, 0u);
  ads.LoadRewardedAd("unit");
  EXPECT_TRUE(ads.IsLoading("unit")) << "a failed showing leaves the unit free for a new load";
}

TEST_F(AdMediationTest, FillRateDecidesAndFailuresBackOff) {
  auto& ads = AdMediation::Instance();
  AdMediationSettings s;
  // At a rate of 0 no load finds an advert, so each attempt fails after its delay.
  s.fillRate = 0;
  s.loadDelaySeconds = 1.0;
  ads.Configure(s);
  ads.LoadRewardedAd("unit");
  Wait(1.1);
  EXPECT_EQ(log.back(), "loadFailed unit No fill");
  ads.LoadRewardedAd("unit");  // second attempt after one failure: still 1 s
  Wait(1.1);
  ads.LoadRewardedAd("unit");  // after two failures: 2 s
  Wait(1.1);
  // The third load needs 2 s and about 1.1 s have passed, so it is still running; the next wait
  // takes it past the end.
  EXPECT_TRUE(ads.IsLoading("unit")) << "the third load should wait longer than the first";
  Wait(1.0);
  EXPECT_FALSE(ads.IsLoading("unit"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "loadFailed unit No fill"), 3);
}

TEST_F(AdMediationTest, NoHouseAdvertsOrNoSdkMeansNoFill) {
  auto& ads = AdMediation::Instance();
  ads.SetHouseAds({});
  ads.LoadRewardedAd("unit");
  // Without house adverts the load still takes its delay before it fails.
  Wait(1.1);
  AdMediationSdk::Instance().SetSdkKey("");
  AdMediationSdk::Instance().Initialize();
  ads.LoadRewardedAd("unit");
  // The second failure is logged without any further wait, so a missing SDK is reported inside the
  // load call itself.
  EXPECT_EQ(log, (std::vector<std::string>{"loadFailed unit No fill", "loadFailed unit SDK not initialized"}));
}

TEST_F(AdMediationTest, ALoadStoppedByASchedulerResetDoesNotBlockTheUnit) {
  auto& ads = AdMediation::Instance();
  ads.LoadRewardedAd("unit");
  // Drops the task that would have ended the load, so its callback does not come.
  TaskScheduler::Reset();
  // The unit must not still count as loading, or this call would be ignored and the unit would
  // stay stuck.
  ads.LoadRewardedAd("unit");
  Wait(1.1);
  EXPECT_TRUE(ads.IsRewardedAdReady("unit"));
}

}  // namespace
