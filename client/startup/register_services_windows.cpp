/*
 * Registers the service windows' controllers and fills the hooks through which other code opens
 * them without including their headers.
 */
#include "client/startup/register_services_windows.h"

#include "client/core/app_hooks.h"
#include "client/services/ui/ad_player_ui_ctl.h"
#include "client/services/ui/notification_banner_ui_ctl.h"
#include "client/services/ui/reward_ad_pop_ui_ctl.h"
#include "client/ui/ui_controller_registry.h"

namespace solvane {

void RegisterServicesWindows() {
  UiControllerRegistry::Register<RewardAdPopUICtl>("RewardAdPopUICtl");
  UiControllerRegistry::Register<AdPlayerUiCtl>("AdPlayerUiCtl");
  UiControllerRegistry::Register<NotificationBannerUiCtl>("NotificationBannerUiCtl");
  Hooks().OpenRewardAdPopUI = [] { RewardAdPopUICtl::Open(); };
  InstallAdPresenter();
  // Called for its effect alone: fetching the instance is what gets the watcher going.
  Hooks().AfterPushSchedule = [] { DueNotificationWatcher::Instance(); };
}

}  // namespace solvane
