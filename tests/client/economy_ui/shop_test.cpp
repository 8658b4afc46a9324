// The shop window: the daily bonus follows the login's flag, the advert bonus pays only the
// shop's own videos, scrolling to an entry, the back button, and the tab bar's shop badge.
#include <gmock/gmock.h>

#include <cctype>
#include <functional>
#include <map>

#include "client/core/app_config.h"
#include "client/economy/reward_manager.h"
#include "client/economy/ui/shop_ui_ctl.h"
#include "client/services/ad_manager.h"
#include "client/services/user_info_manager.h"
#include "economy_ui_fixture.h"
#include "engine/ui/scroll_view.h"

using namespace solvane;
using namespace economy_test;
using ::testing::Contains;
using ::testing::Not;

namespace {

class ShopTest : public EconomyUiTest {
 protected:
  static int Gems() { return UserInfoManager::Instance().Gem(); }
  // Publishes an advert outcome straight on the bus, so the shop's reaction can be tested without
  // loading or playing a video.
  static void SendAd(EMessageSubject s, const std::string& placement) {
    MsgEventCenter::Instance().Send(s, MsgParams{placement});
  }
};

// Both cases run in one app, so the events counted at the end cover all four taps: only the first
// tap of the first case may have paid.
TEST_F(ShopTest, DailyBonusIsClaimableExactlyWhileTheLoginSaysSo) {
  struct Case {
    bool loginSaysAvailable;
    bool interactable;
    int gemsAfterTwoTaps;
  };
  for (const Case& c : {Case{true, true, 5}, Case{false, false, 0}}) {
    SCOPED_TRACE(c.loginSaysAvailable);
    // Starting from 0 makes the balance equal to the gain. The flag is set before the shop opens
    // because the button's state is checked straight after opening.
    UserDataManager::LocalData().CurrencyData.Gem = 0;
    RewardManager::Instance().CanClaimDailyReward = c.loginSaysAvailable;
    ShopUiCtl::Open(false);
    EXPECT_EQ(TextAt("ShopUi/DailyBonusSlot/GemValueText"), "5");
    EXPECT_EQ(ButtonAt("ShopUi/DailyBonusSlot/BuyBtn")->IsInteractable(), c.interactable);
    // The results of the taps are ignored on purpose. With the flag set, the first tap pays 5 and
    // disables the button, so the second is refused; without it both are refused and the balance
    // stays 0.
    Click("ShopUi/DailyBonusSlot/BuyBtn");
    Click("ShopUi/DailyBonusSlot/BuyBtn");
    EXPECT_EQ(Gems(), c.gemsAfterTwoTaps);
    EXPECT_FALSE(RewardManager::Instance().CanClaimDailyReward);
    EXPECT_FALSE(ButtonAt("ShopUi/DailyBonusSlot/BuyBtn")->IsInteractable());
    UiManager::Instance().CloseWindow("ShopUi", true);
  }
  ASSERT_EQ(Events("GainGem").size(), 1u);
  EXPECT_EQ(Prop(Events("GainGem")[0], "from"), "DailyReward");
  EXPECT_THAT(sent, Contains("RefreshMainBottomTabRedDot"));
}

// Each heading is said once: no two shown texts of the shop read the same (case aside).
TEST_F(ShopTest, NoTextIsShownTwice) {
  ShopUiCtl::Open(false);
  std::map<std::string, std::string> seen;  // lower-cased text -> node name
  // Held in a std::function because the lambda calls itself for the children. An inactive node
  // ends the descent, so texts in hidden slots may repeat shown ones.
  std::function<void(engine::Node&)> walk = [&](engine::Node& n) {
    if (!n.activeInHierarchy()) return;
    // Texts of one or two characters and those starting with a digit, such as gem amounts and
    // counts, may legitimately repeat and are skipped.
    if (auto* t = n.GetComponent<engine::Text>(); t && t->text.size() > 2 && !std::isdigit(static_cast<unsigned char>(t->text[0]))) {
      std::string key = t->text;
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // On a repeat, emplace keeps the first entry, so the failure message can name both nodes.
      auto [it, fresh] = seen.emplace(key, n.name());
      EXPECT_TRUE(fresh) << "\"" << t->text << "\" in " << n.name() << " and " << it->second;
    }
    for (const auto& c : n.children()) walk(*c);
  };
  walk(*Find("ShopUi"));
  // Guards against an empty pass: if the walk found hardly any text, the check for repeats would
  // prove nothing.
  EXPECT_GT(seen.size(), 8u);
}

TEST_F(ShopTest, ACompletedShopAdvertPaysTwoGemsAndUsesTheLastAllowance) {
  UserInfoManager::Instance().RewardADCount = 1;
  ShopUiCtl::Open(false);
  EXPECT_EQ(TextAt("ShopUi/FreeBonusSlot/ADCountText"), "1");
  EXPECT_TRUE(ButtonAt("ShopUi/FreeBonusSlot/BuyBtn")->IsInteractable());

  // The placement decides who pays. The report for "Seeds" leaves the balance at 0, while the same
  // report for the shop's placement adds 2 gems and takes the allowance from 1 to 0, which
  // disables the button.
  SendAd(EMessageSubject::AdRewardComplete, "Seeds");  // another window's video
  EXPECT_EQ(Gems(), 0);
  SendAd(EMessageSubject::AdRewardComplete, ADManager::kShopPlacement);
  EXPECT_EQ(Gems(), 2);
  EXPECT_EQ(UserInfoManager::Instance().RewardADCount, 0);
  EXPECT_EQ(TextAt("ShopUi/FreeBonusSlot/ADCountText"), "0");
  EXPECT_FALSE(ButtonAt("ShopUi/FreeBonusSlot/BuyBtn")->IsInteractable());
  EXPECT_EQ(RewardManager::Instance().CurrentAdRewardCount(), 1);
  // The preference key ends in the local day, so this line depends on the clock fixed by the
  // fixture.
  EXPECT_EQ(engine::Prefs::Instance().GetInt("AdRewardCount_2026-03-02"), 1);
}

TEST_F(ShopTest, AnAdvertNotAvailableGrantsNothingAndSaysSo) {
  // An allowance of 2 keeps the button enabled, so the refusal comes from the missing video.
  // ADManager's Init is not called in this test, unlike in the test that watches an advert.
  UserInfoManager::Instance().RewardADCount = 2;
  ShopUiCtl::Open(false);
  ASSERT_TRUE(Click("ShopUi/FreeBonusSlot/BuyBtn"));  // nothing loaded yet: not ready
  EXPECT_THAT(sent, Contains("AdRewardNotAvailable Shop"));
  EXPECT_FALSE(Shown("WaitingUi"));
  EXPECT_TRUE(Shown("HintUi"));
  engine::Node* hint = Find("HintUi");
  bool hinted = false;
  // The whole hint window is searched for the exact sentence, so the test does not depend on which
  // node of the layout shows it.
  hint->VisitDepthFirst([&](const engine::Node& n) {
    if (auto* t = n.GetComponent<engine::Text>(); t && t->text == "Ad not ready yet. Try again later.") hinted = true;
    return true;
  });
  EXPECT_TRUE(hinted);
  EXPECT_EQ(Gems(), 0);
  EXPECT_EQ(UserInfoManager::Instance().RewardADCount, 2);
  ASSERT_EQ(Events("RewardNotReady").size(), 1u);
  EXPECT_EQ(Prop(Events("RewardNotReady")[0], "error"), "not available");
}

TEST_F(ShopTest, ScrollingToAnEntryUsesItsHeightAboveTheContentBottom) {
  ShopUiCtl::Open(false);
  Frame();
  auto* scroll = Find("ShopUi/ShopScroll")->GetComponent<engine::ScrollView>();
  engine::Node* content = scroll->Content();
  // Checked before Child(7) is used. The next line ties the index to the slot: the pop-up's way to
  // the shop also sends 7, so inserting an entry above this one means changing both.
  ASSERT_GT(content->ChildCount(), 7u);
  EXPECT_EQ(content->Child(7)->name(), "FreeBonusSlot");
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4) << "the shop opens at its top";
  MsgEventCenter::Instance().Send(EMessageSubject::ShopUIScrollIndexPos, MsgParams{7});
  // A position of 1 is the top and 0 the bottom. An entry at y 600 in content 2000 high gives 600
  // / 2000 = 0.3, and the absolute value gives the same for -600.
  const float expected = std::fabs(content->Child(7)->LocalPosition().y) / content->Size().y;
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), expected, 1e-4);
  MsgEventCenter::Instance().Send(EMessageSubject::ShopUIScrollIndexPos, MsgParams{99});  // ignored
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), expected, 1e-4);
}

TEST_F(ShopTest, TheBackButtonShowsOnlyWhenOpenedFromAShortage) {
  ShopUiCtl::Open(true);
  EXPECT_TRUE(Find("ShopUi/BackBtn")->activeInHierarchy());
  ASSERT_TRUE(Click("ShopUi/BackBtn"));
  EXPECT_FALSE(Shown("ShopUi"));
  // The window opened next may be this same object, so the back button shown now must be hidden
  // again when the shop is reached through its tab.
  ASSERT_NE(UiManager::Instance().Find("ShopUi"), nullptr) << "closed by hiding, kept for reuse";
  UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar);
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{2});
  EXPECT_TRUE(Shown("ShopUi"));
  EXPECT_FALSE(Find("ShopUi/BackBtn")->activeInHierarchy()) << "the shop tab shows no back button";
}

TEST_F(ShopTest, ThePromotedAppSlotShowsOnlyWhileFlaggedAndPaysOnce) {
  ShopUiCtl::Open(false);
  EXPECT_FALSE(Find("ShopUi/LumivarSlot")->activeSelf());
  EXPECT_TRUE(Events("LumivarAdShow").empty());
  // The flag is set while the shop is already open, and opening it again applies it. One show
  // event after two openings proves that the first, with the slot hidden, reported nothing.
  ADManager::Instance().ShouldShowLumivarShopReward = true;
  ShopUiCtl::Open(false);
  ASSERT_TRUE(Find("ShopUi/LumivarSlot")->activeInHierarchy());
  ASSERT_EQ(Events("LumivarAdShow").size(), 1u);
  ASSERT_TRUE(Click("ShopUi/LumivarSlot/BuyBtn"));
  EXPECT_EQ(Gems(), 2);
  // The click clears the flag as well as paying, which hides the slot and leaves no button for a
  // second payment.
  EXPECT_FALSE(ADManager::Instance().ShouldShowLumivarShopReward);
  EXPECT_FALSE(Find("ShopUi/LumivarSlot")->activeSelf());
  EXPECT_THAT(engine::SystemUrl::Opened(), Contains(AppConfig::Current().PromotedAppUrl));
  ASSERT_EQ(Events("LumivarAdClick").size(), 1u);
  EXPECT_EQ(Prop(Events("LumivarAdClick")[0], "type"), "reward");
}

// The whole path of a watched advert: the shop's button, the house-advert window with its
// countdown, the reward and the badge.
TEST_F(ShopTest, WatchingAHouseAdvertToTheEndPaysTwoGems) {
  // The times are shortened before Init starts the first load. The 3 s here are also the figure
  // from which the countdown below starts.
  AppConfig::Current().AdLoadDelaySeconds = 0.5;
  AppConfig::Current().AdRewardedSeconds = 3;
  ADManager::Instance().Init();
  Run(1.0);  // the house-advert list and the first load
  ASSERT_TRUE(ADManager::Instance().IsRewardedVideoReady());
  UserInfoManager::Instance().RewardADCount = 3;
  ShopUiCtl::Open(false);
  ASSERT_TRUE(Click("ShopUi/FreeBonusSlot/BuyBtn"));
  ASSERT_TRUE(Shown("AdPlayerUi"));
  EXPECT_FALSE(Shown("WaitingUi")) << "the display closes the waiting overlay";
  EXPECT_EQ(TextAt("AdPlayerUi/CountdownText"), "Reward in 3 s");
  EXPECT_TRUE(Find("AdPlayerUi/CloseBtn")->activeInHierarchy());
  // After 1.5 s of the 3 s another 1.5 s remain, shown as 2 because the countdown rounds up. Two
  // more seconds bring the total to 3.5 s, past the end, so the reward is granted before the
  // window is closed.
  Run(1.5);
  EXPECT_EQ(TextAt("AdPlayerUi/CountdownText"), "Reward in 2 s");
  EXPECT_EQ(Gems(), 0);
  Run(2.0);
  EXPECT_EQ(TextAt("AdPlayerUi/CountdownText"), "Reward granted");
  EXPECT_EQ(Gems(), 2);
  ASSERT_TRUE(Click("AdPlayerUi/CloseBtn"));
  Frame();
  EXPECT_EQ(UiManager::Instance().Find("AdPlayerUi"), nullptr);
  EXPECT_FALSE(Shown("WaitingUi")) << "the waiting overlay does not come back after the advert";
  EXPECT_TRUE(Shown("ShopUi"));
  EXPECT_EQ(UserInfoManager::Instance().RewardADCount, 2);
  for (const char* e : {"RewardRequest", "RewardShow", "RewardImpression", "RewardComplete"})
    EXPECT_EQ(Events(e).size(), 1u) << e;
  // One second is longer than the load delay of 0.5 s set above, so the next video has had time to
  // load.
  Run(1.0);
  EXPECT_TRUE(ADManager::Instance().IsRewardedVideoReady()) << "a new video is loaded after each one";
}

TEST_F(ShopTest, ThreeAdvertRewardsTurnTheBadgeOffUntilTheNextLocalDay) {
  RewardManager::Instance().Init();
  UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar);
  // Tab 2 is the shop, the same index that SetMainBottomTab carries. The tab window is looked up
  // at each call and must be open, or the pointer is null.
  auto badge = [] {
    auto* tab = UiManager::Instance().GetOpenedWindow<MainTopTabCtl>();
    return tab->TabBar()->Tabs().at(2)->node().Find("RedDot")->activeSelf();
  };
  ASSERT_TRUE(badge());
  ShopUiCtl::Open(false);
  for (int i = 0; i < 3; ++i) {
    // The badge is still on after 0, 1 and 2 rewards and goes off with the third.
    EXPECT_TRUE(badge()) << "after " << i << " adverts";
    SendAd(EMessageSubject::AdRewardComplete, ADManager::kShopPlacement);
  }
  EXPECT_FALSE(badge());
  engine::WallClock::Advance(std::chrono::hours(12));  // 00:00 on the next day
  // Moving the clock sends no message by itself. The refresh makes the tab bar evaluate the badge
  // again, now against a day without advert rewards.
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMainBottomTabRedDot);
  EXPECT_TRUE(badge());
}

}  // namespace
