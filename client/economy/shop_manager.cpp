/*
 * Applies the rules of the free offers on top of state owned by other managers: each availability
 * check reads a flag or count there, and each claim changes it. Gems are paid through
 * RewardManager or UserInfoManager. The two bonus claims then publish the red-dot event last, so
 * that listeners see the updated state.
 */
#include "client/economy/shop_manager.h"

#include <climits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/core/app_config.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/economy/reward_manager.h"
#include "client/services/ad_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "engine/platform/system_url.h"

namespace solvane {

// Members that are absent or null keep what the record already holds. Fields are filled one by
// one, so when a later one has the wrong type, the function returns false with the earlier ones
// already changed.
bool ReadJson(std::string_view text, PremiumConfig& out, std::string& error) {
  try {
    auto j = nlohmann::json::parse(text);
    if (!j.is_object()) {
      error = "PremiumConfig is not a JSON object";
      return false;
    }
    // Converts to the field's own type; a value that cannot be converted throws and ends in the
    // handler below.
    auto take = [&](const char* key, auto& field) {
      auto it = j.find(key);
      if (it != j.end() && !it->is_null()) field = it->get<std::decay_t<decltype(field)>>();
    };
    // A number outside int's range has no int value (converting it is undefined): an error.
    if (auto it = j.find("CheckUpdate"); it != j.end() && it->is_number() &&
                                          !(it->get<double>() >= INT_MIN && it->get<double>() <= INT_MAX))
      throw std::out_of_range("PremiumConfig: CheckUpdate is out of range");
    take("CheckUpdate", out.CheckUpdate);
    take("CheckUpdateUrl_iOS", out.CheckUpdateUrl_iOS);
    take("UpgradeUrl_iOS", out.UpgradeUrl_iOS);
    take("CheckUpdateUrl_Android", out.CheckUpdateUrl_Android);
    take("UpgradeUrl_Android", out.UpgradeUrl_Android);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

// Until this task completes, PremiumConfigs holds its defaults, with CheckUpdate at 0.
engine::Task<void> ShopManager::LoadShopGoodsAsync() {
  PremiumConfigs = co_await LoadManager::Instance().LoadDataModelFromJson<PremiumConfig>("PremiumConfig");
}

bool ShopManager::DailyBonusAvailable() const { return RewardManager::Instance().CanClaimDailyReward; }

bool ShopManager::ClaimDailyBonus() {
  // The shop never asks for the doubled amount. The flag is shared with the daily-reward window,
  // so a claim there makes this return false.
  if (!RewardManager::Instance().ClaimOfferedDailyReward(false)) return false;
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMainBottomTabRedDot);
  return true;
}

bool ShopManager::AdBonusAvailable() const { return UserInfoManager::Instance().RewardADCount > 0; }

// Moves two separate counters: ClaimAdReward raises the device's count for today, while the
// allowance in UserInfoManager goes down by one.
void ShopManager::PayAdBonus() {
  RewardManager::Instance().ClaimAdReward();
  // A reference, so the decrement changes the manager's own figure.
  int& left = UserInfoManager::Instance().RewardADCount;
  if (left > 0) --left;
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMainBottomTabRedDot);
}

bool ShopManager::PromotedAppAvailable() const { return ADManager::Instance().ShouldShowLumivarShopReward; }

bool ShopManager::ClaimPromotedApp() {
  if (!PromotedAppAvailable()) return false;
  const std::string& url = AppConfig::Current().PromotedAppUrl;
  // An empty address skips the open call. Either failure only logs a warning, and the claim goes
  // on.
  if (url.empty() || !engine::SystemUrl::Open(url)) DebugUtil::LogWarning("the promoted app's page could not be opened: " + url);
  LogEventManager::Instance().LogNormalEvent(LogEventType::LumivarAdClick, {{"type", "reward"}});
  // Cleared ahead of the payment, so a second call is turned away by the availability check at the
  // top.
  ADManager::Instance().ShouldShowLumivarShopReward = false;
  UserInfoManager::Instance().GetGem(kPromotedAppReward, "LumivarShopReward", true);
  return true;
}

}  // namespace solvane
