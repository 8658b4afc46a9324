#include "client/economy/shop_manager.h"

#include <nlohmann/json.hpp>

#include "client/core/load_manager.h"

namespace solvane {

bool ReadJson(std::string_view text, PremiumConfig& out, std::string& error) {
  try {
    auto j = nlohmann::json::parse(text);
    if (!j.is_object()) {
      error = "PremiumConfig is not a JSON object";
      return false;
    }
    auto take = [&](const char* key, auto& field) {
      auto it = j.find(key);
      if (it != j.end() && !it->is_null()) field = it->get<std::decay_t<decltype(field)>>();
    };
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

engine::Task<void> ShopManager::LoadShopGoodsAsync() {
  PremiumConfigs = co_await LoadManager::Instance().LoadDataModelFromJson<PremiumConfig>("PremiumConfig");
}

}  // namespace solvane
