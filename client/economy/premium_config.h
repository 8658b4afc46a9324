#pragma once
// The shop settings record "PremiumConfig": the start-up version check reads its update-check
// fields (CheckUpdate 1 = check; the "_iOS" addresses are used on every platform).
#include <string>
#include <string_view>

namespace solvane {

struct PremiumConfig {
  int CheckUpdate = 0;
  std::string CheckUpdateUrl_iOS;
  std::string UpgradeUrl_iOS;
  std::string CheckUpdateUrl_Android;
  std::string UpgradeUrl_Android;
};

bool ReadJson(std::string_view text, PremiumConfig& out, std::string& error);

}  // namespace solvane
