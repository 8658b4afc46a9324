// Advert rewards counted per local day, and the daily claim the windows make.
#include <gmock/gmock.h>

#include "client/data/pref_keys.h"
#include "client/economy/reward_manager.h"
#include "client/services/user_info_manager.h"
#include "client/services/services_fixture.h"

using namespace solvane;
using namespace services_test;

namespace {

class RewardManagerTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Set before SetLocal, which converts local time with this offset.
    engine::WallClock::SetUtcOffsetOverride(60);  // UTC+1: local midnight is 23:00 UTC
    SetLocal({2025, 3, 2, 22, 30, 0});
  }
  static void SetLocal(engine::DateTime local) { engine::WallClock::SetFixed(engine::WallClock::FromLocal(local)); }
  static RewardManager& rewards() { return RewardManager::Instance(); }
  // -1 marks a key that was never written, as distinct from a stored 0.
  static int Stored(const char* date) { return engine::Prefs::Instance().GetInt(std::string("AdRewardCount_") + date, -1); }
};

TEST_F(RewardManagerTest, TheKeyIsTheLocalDate) {
  EXPECT_EQ(RewardManager::GetRewardADSaveKey(), "AdRewardCount_2025-03-02");
  // 0:10 local is 23:10 UTC on 2 March, so a key built from the UTC date would still name the day
  // before.
  SetLocal({2025, 3, 3, 0, 10, 0});
  EXPECT_EQ(RewardManager::GetRewardADSaveKey(), "AdRewardCount_2025-03-03");
}

TEST_F(RewardManagerTest, ThreeAdvertsADayThenTheNextLocalDayStartsAgain) {
  engine::Prefs::Instance().SetInt("AdRewardCount_2025-03-02", 1);  // one earlier today
  // Init reads the stored count, so the key has to be written before it.
  rewards().Init();
  EXPECT_EQ(rewards().TodayAdRewardCount, 1);
  rewards().ClaimAdReward();
  EXPECT_TRUE(rewards().CanGetRewardCount());
  rewards().ClaimAdReward();
  // One stored advert and two claims make 3, the limit for the day.
  EXPECT_FALSE(rewards().CanGetRewardCount());
  EXPECT_FALSE(rewards().CanClaimAdReward());
  EXPECT_EQ(Stored("2025-03-02"), 3);
  // Two gems for each of the two claims; the advert that was only stored as a count adds none.
  EXPECT_EQ(UserInfoManager::Instance().Gem(), 4);
  ASSERT_EQ(Events("GainGem").size(), 2u);
  EXPECT_EQ(TextOf(Events("GainGem")[0], "from"), "AdReward");

  SetLocal({2025, 3, 3, 0, 5, 0});  // the app stayed open over midnight
  // Init is not run again after midnight, so the check itself has to notice the new date.
  EXPECT_TRUE(rewards().CanGetRewardCount());
  rewards().ClaimAdReward();
  EXPECT_EQ(Stored("2025-03-03"), 1) << "yesterday's adverts are not carried into today's key";
  EXPECT_EQ(Stored("2025-03-02"), 3) << "old keys stay";
  EXPECT_EQ(rewards().CurrentAdRewardCount(), 1);
}

TEST_F(RewardManagerTest, AnOfferedDailyClaimPaysOnceAndStoresItsTime) {
  struct Case {
    bool doubled;
    int gems;
  };
  for (const Case& c : {Case{false, 5}, Case{true, 10}}) {
    SCOPED_TRACE(c.doubled);
    // Starting from 0 makes the balance equal to this claim alone.
    UserDataManager::LocalData().CurrencyData.Gem = 0;
    // The claim clears the flag, so each case has to offer the reward again.
    rewards().CanClaimDailyReward = true;
    EXPECT_TRUE(rewards().ClaimOfferedDailyReward(c.doubled));
    EXPECT_FALSE(rewards().ClaimOfferedDailyReward(c.doubled)) << "a second tap claims nothing";
    EXPECT_EQ(UserInfoManager::Instance().Gem(), c.gems);
    EXPECT_FALSE(rewards().CanClaimDailyReward);
  }
  // The time is stored as local time, month first, with a 12-hour clock: 22:30 becomes 10:30:00
  // PM.
  EXPECT_EQ(engine::Prefs::Instance().GetString(PrefKeys::LastRewardTime), "3/2/2025 10:30:00 PM");
  // Two cases, two events: the refused second taps record none.
  ASSERT_EQ(Events("GainGem").size(), 2u);
  EXPECT_EQ(IntOf(Events("GainGem")[1], "value"), 10);
  EXPECT_EQ(TextOf(Events("GainGem")[1], "from"), "DailyReward");
}

}  // namespace
