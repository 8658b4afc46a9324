#pragma once
// The main screen: the four-tab bar ("Seed", "Chats", "Shop", "Setting"), each opening its
// page as a normal window, with the chats and shop badges and the daily-reward offer.
//
// Badge sources live in other subsystems; they plug in here at start-up so this window does
// not depend on them: ChatsBadgeCount (locked photos of matched characters), ShopBadgeOn
// (a rewarded advert can still be claimed today), CanClaimDailyReward and ShowShopPage
// (opens the shop page without its back button).
#include <functional>

#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"
#include "client/ui/ui_tab_bar.h"

namespace solvane {

class MainTopTabCtl : public UiController {
 public:
  static std::function<int()> ChatsBadgeCount;
  static std::function<bool()> ShopBadgeOn;
  static std::function<bool()> CanClaimDailyReward;
  static std::function<void()> ShowShopPage;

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
