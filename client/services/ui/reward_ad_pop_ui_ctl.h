#pragma once
// The reward pop-up ("RewardAdPopUI"): invites a player who ran out of gems to watch a video.
// "VideoBtn" closes the pop-up, switches to the shop tab, after 0.3 s scrolls the shop to its
// advert offer (ShopUIScrollIndexPos 7) and after another 0.3 s, while the server still
// allows adverts today, opens "WaitingUi" (pop-up, TopGlobal) and asks for a rewarded video
// for the shop, which pays for it. "CloseBtn" closes (destroys) the pop-up.
#include "client/ui/ui_base.h"
#include "engine/task/task.h"

namespace solvane {

class RewardAdPopUICtl : public UiController {
 public:
  static constexpr const char* kWindowName = "RewardAdPopUI";
  static constexpr int kShopTab = 2;
  static constexpr int kAdOfferIndex = 7;
  static constexpr double kStepSeconds = 0.3;

  static void Open();

  void OnCreateWindow() override;
  void VideoBtnOnClick();

 private:
  // Runs after the pop-up is gone, so it is not bound to it.
  static engine::Task<void> LeadToShopVideo();
};

}  // namespace solvane
