#pragma once
// The main screen: the four-tab bar ("Seed", "Chats", "Shop", "Setting"), each opening its
// page as a normal window, with the chats and shop badges and the daily-reward offer.
//
// Badge sources live in other subsystems; start-up plugs them in as hooks (Hooks() in
// client/core/app_hooks.h) so this window does not depend on them: ChatsBadgeCount (locked
// photos of matched characters), ShopBadgeOn (a rewarded advert can still be claimed today),
// CanClaimDailyReward and ShowShopPage (opens the shop page without its back button).

#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"
#include "client/ui/ui_tab_bar.h"

namespace solvane {

class MainTopTabCtl : public UiController {
 public:

  void OnCreateWindow() override;
  void OnCloseWindow(bool destroy) override;
  void InitTabs();
  void SelectResponse(const MsgParams& param);
  void RefreshRedDotResponse(const MsgParams& param);
  void RefreshRedDot();
  int CheckMsgListRedDot();
  static void SetRedDot(engine::Node* redDot, int redDotCount);
  static void SetRedDot(engine::Node* redDot, const std::string& redDotContent);
  void OfferDailyReward();
  UiTabBar* TabBar() const { return _tabBar.get(); }

 private:
  engine::Handle<UiTabBar> _tabBar;
  MsgSubscriptions _subs;
};

void RegisterCoreWindows();

}  // namespace solvane
