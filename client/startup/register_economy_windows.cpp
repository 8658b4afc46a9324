#include "client/startup/register_economy_windows.h"

#include "client/core/app_hooks.h"
#include "client/economy/reward_manager.h"
#include "client/economy/ui/daily_reward_view_ui_ctl.h"
#include "client/economy/ui/shop_ui_ctl.h"
#include "client/startup/register_services_windows.h"
#include "client/settings/ui/my_setting_ui_ctl.h"
#include "client/ui/ui_controller_registry.h"
#include "client/widgets/gem.h"
#include "engine/ui/component_registry.h"

namespace solvane {

namespace {
// A layout nesting "Gem" may list {"type": "Gem", "autoHide": true} on the nested root:
// that configures the widget already there instead of adding a second one.
engine::Component* MakeGem(engine::Node& node, const engine::PropertyReader& p) {
  Gem* gem = node.GetOrAddComponent<Gem>();
  if (p.Has("autoHide")) gem->_autoHide = p.GetBool("autoHide", false);
  return gem;
}
}  // namespace

void RegisterEconomyWindows() {
  engine::ComponentRegistry::Instance().Register("Gem", MakeGem);

  UiControllerRegistry::Register<ShopUiCtl>("ShopUiCtl");
  UiControllerRegistry::Register<DailyRewardViewUiCtl>("DailyRewardViewUiCtl");
  UiControllerRegistry::Register<MySettingUICtl>("MySettingUICtl");

  // The main screen's shop badge, daily-reward offer and shop page.
  Hooks().ShopBadgeOn = [] { return RewardManager::Instance().CanGetRewardCount(); };
  Hooks().CanClaimDailyReward = [] { return RewardManager::Instance().CanClaimDailyReward; };
  Hooks().ShowShopPage = [] { ShopUiCtl::Open(false); };

  // Advertising and notifications reach their windows through these.
  RegisterServicesWindows();
}

}  // namespace solvane
