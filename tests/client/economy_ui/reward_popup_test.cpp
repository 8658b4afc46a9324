// The reward pop-up's way to the shop: it switches to the shop tab, scrolls to the advert
// offer and starts a video for the shop only while the server still allows adverts.
#include <gmock/gmock.h>

#include "client/services/ad_manager.h"
#include "client/services/user_info_manager.h"
#include "economy_ui_fixture.h"

using namespace solvane;
using namespace economy_test;
using ::testing::Contains;

namespace {

class RewardPopUpTest : public EconomyUiTest {
 protected:
  void SetUp() override {
    EconomyUiTest::SetUp();
    AppConfig::Current().AdLoadDelaySeconds = 0.2;
    AppConfig::Current().AdRewardedSeconds = 3;
    ADManager::Instance().Init();
    Run(0.5);
  }
};

TEST_F(RewardPopUpTest, TheVideoButtonLeadsToTheShopAndStartsAVideoOnlyWithAnAllowance) {
  for (int allowance : {0, 2}) {
    SCOPED_TRACE(allowance);
    sent.clear();
    UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar);
    UserInfoManager::Instance().RewardADCount = allowance;
    UiManager::Instance().OpenPopWindow("RewardAdPopUI");
    ASSERT_TRUE(Click("RewardAdPopUI/VideoBtn"));
    EXPECT_EQ(UiManager::Instance().Find("RewardAdPopUI"), nullptr);
    EXPECT_TRUE(Shown("ShopUi"));
    Run(0.7);
    EXPECT_THAT(sent, Contains("ShopUIScrollIndexPos 7"));
    EXPECT_EQ(Shown("AdPlayerUi"), allowance > 0);
    if (allowance > 0) {
      Run(4);
      ASSERT_TRUE(Click("AdPlayerUi/CloseBtn"));
      EXPECT_EQ(UserInfoManager::Instance().Gem(), 2) << "the shop pays the pop-up's video";
    }
  }
  EXPECT_EQ(Events("RewardRequest").size(), 1u);
}

}  // namespace
