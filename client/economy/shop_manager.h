#pragma once
// The shop: loads the shop configuration at start-up (start-up reads its update-check
// settings) and holds the rules of the shop's three free offers, so the shop window only
// shows and forwards. Plain singleton, main thread.
//
// Daily bonus: follows RewardManager::CanClaimDailyReward (set by the login, cleared by any
// claim, here or in the daily-reward window), so the shop never offers gems the server
// would refuse; without a login (offline) it is unavailable.
// Advert bonus: startable while the server still allows adverts today (RewardADCount > 0);
// a watched advert pays RewardManager::ClaimAdReward and uses one of the allowance.
// Promoted app: offered while ADManager::ShouldShowLumivarShopReward is set.
#include "client/core/singleton.h"
#include "client/economy/premium_config.h"
#include "engine/task/task.h"

namespace solvane {

class ShopManager : public SingletonClass<ShopManager> {
 public:
  static constexpr int kPromotedAppReward = 2;

  void Init() override {}
  // Loads "PremiumConfig" (missing or malformed: the defaults, so no version check runs).
  engine::Task<void> LoadShopGoodsAsync();
  PremiumConfig PremiumConfigs;

  bool DailyBonusAvailable() const;
  // Claims the regular daily reward when available and publishes RefreshMainBottomTabRedDot.
  // False when nothing was claimed.
  bool ClaimDailyBonus();

  bool AdBonusAvailable() const;
  // Pays a watched advert: ClaimAdReward (2 gems, counted for today), one less advert
  // allowed today (never below 0), and RefreshMainBottomTabRedDot.
  void PayAdBonus();

  bool PromotedAppAvailable() const;
  // Opens the promoted app's store page (AppConfig::PromotedAppUrl), logs LumivarAdClick
  // {"type": "reward"}, clears the flag and gains 2 gems ("LumivarShopReward", reported).
  // False (nothing happens) while the slot is not offered.
  bool ClaimPromotedApp();
};

}  // namespace solvane
