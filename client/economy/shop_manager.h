#pragma once
// Loads the shop configuration at start-up. The shop window's behaviour lives with the shop
// screen; this holds what start-up needs: the update-check settings.
#include "client/core/singleton.h"
#include "client/economy/premium_config.h"
#include "engine/task/task.h"

namespace solvane {

class ShopManager : public SingletonClass<ShopManager> {
 public:
  void Init() override {}
  // Loads "PremiumConfig" (missing or malformed: the defaults, so no version check runs).
  engine::Task<void> LoadShopGoodsAsync();
  PremiumConfig PremiumConfigs;
};

}  // namespace solvane
