/*
 * Connects the service windows to the code that opens them, by registering controllers under their
 * class names and filling in callbacks. It has to run before any of these windows is requested.
 */
#include "client/services/ui/register_windows.h"

#include "client/services/ad_manager.h"
#include "client/services/push_manager.h"
#include "client/services/ui/ad_player_ui_ctl.h"
#include "client/services/ui/notification_banner_ui_ctl.h"
#include "client/services/ui/reward_ad_pop_ui_ctl.h"
#include "client/ui/ui_controller_registry.h"

namespace solvane {

void RegisterServicesWindows() {
  UiControllerRegistry::Register<RewardAdPopUICtl>("RewardAdPopUICtl");
  UiControllerRegistry::Register<AdPlayerUiCtl>("AdPlayerUiCtl");
  UiControllerRegistry::Register<NotificationBannerUiCtl>("NotificationBannerUiCtl");
  ADManager::OpenRewardAdPopUI = [] { RewardAdPopUICtl::Open(); };
  InstallAdPresenter();
  // Instance() is called only for its effect of starting the watcher.
  PushManager::AfterSchedule = [] { DueNotificationWatcher::Instance(); };
}

}  // namespace solvane
