/*
 * Leads the player from the reward pop-up to a rewarded video in the shop. The button handler
 * closes the pop-up and starts a free-standing task, which paces the remaining steps with delays.
 */
#include "client/services/ui/reward_ad_pop_ui_ctl.h"

#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "client/services/ad_manager.h"
#include "client/services/user_info_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/task/tasks.h"

namespace solvane {

void RewardAdPopUICtl::Open() { UiManager::Instance().OpenPopWindow(kWindowName); }

void RewardAdPopUICtl::OnCreateWindow() {
  UiUtil::AddButtonListener(&node(), "VideoBtn", [this] { VideoBtnOnClick(); });
  UiUtil::AddButtonListener(&node(), "CloseBtn", [] { UiManager::Instance().CloseWindow(kWindowName, true); });
}

void RewardAdPopUICtl::VideoBtnOnClick() {
  UiManager::Instance().CloseWindow(kWindowName, true);
  // Through the window manager: it shows the main screen again if a full-screen chat hid it.
  UiManager::Instance().SelectMainTab(kShopTab);
  // The pop-up was closed with destruction just above, so the task is static and uses no member of
  // it.
  engine::Spawn(LeadToShopVideo(), "reward pop-up to the shop");
}

engine::Task<void> RewardAdPopUICtl::LeadToShopVideo() {
  co_await engine::Delay(kStepSeconds);
  MsgEventCenter::Instance().Send(EMessageSubject::ShopUIScrollIndexPos, MsgParams{kAdOfferIndex});
  co_await engine::Delay(kStepSeconds);
  // Checked after both delays, so the allowance that counts is the one at this moment; at 0 the
  // player simply stays in the shop.
  if (!UserInfoManager::Exists() || UserInfoManager::Instance().RewardADCount <= 0) co_return;
  UiManager::Instance().OpenWindow("WaitingUi", EUiType::PopupTip, EUiLayer::TopGlobal);
  ADManager::Instance().ShowRewardedVideo(ADManager::kShopPlacement);
}

}  // namespace solvane
