/*
 * Builds the main tab bar and keeps its badges up to date. Other code steers it through messages:
 * one selects a tab by index, two others make it read the badge hooks again. Tabs are known by
 * position throughout, so the order given in InitTabs is a contract with the senders and with
 * RefreshRedDot.
 */
#include "client/ui/main_top_tab_ctl.h"

#include "client/core/app_hooks.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/text.h"

namespace solvane {


void MainTopTabCtl::OnCreateWindow() {
  // The tabs must exist before the first refresh, because RefreshRedDot returns early without a
  // bar.
  InitTabs();
  _subs.Add(EMessageSubject::SetMainBottomTab, this, &MainTopTabCtl::SelectResponse);
  _subs.Add(EMessageSubject::RefreshMainBottomTabRedDot, this, &MainTopTabCtl::RefreshRedDotResponse);
  _subs.Add(EMessageSubject::RefreshMatchedRoles, this, &MainTopTabCtl::RefreshRedDotResponse);
  // Sent after subscribing, so this window's own handler is among the receivers and the badges get
  // their first values.
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMainBottomTabRedDot);
}

void MainTopTabCtl::OnCloseWindow(bool destroy) {
  if (destroy) _subs.RemoveAll();
}

void MainTopTabCtl::InitTabs() {
  engine::Node* content = node().Find("TabsContent");
  if (!content) return;
  auto* bar = content->GetOrAddComponent<UiTabBar>();
  _tabBar = bar->HandleAs<UiTabBar>();
  // The tab actions run long after this function returns. Capturing ui by reference is fine for
  // that, as it refers to the manager instance and not to a local object.
  auto& ui = UiManager::Instance();
  // Chats must stay at index 1 and Shop at index 2, where RefreshRedDot looks for them.
  bar->Init({
      {"Seed", "card",
       [&ui] {
         ui.OpenNormalWindow("SeedsUi");
         MsgEventCenter::Instance().Send(EMessageSubject::RefreshSeedGuide);
       }},
      {"Chats", "chat", [&ui] { ui.OpenNormalWindow("MessageListUi"); }},
      {"Shop", "shop",
       [&ui] {
         if (Hooks().ShowShopPage) Hooks().ShowShopPage();
         else ui.OpenNormalWindow("ShopUi");
       }},
      {"Setting", "setting", [&ui] { ui.OpenNormalWindow("MySettingUI"); }},
  });
}

void MainTopTabCtl::SelectResponse(const MsgParams& param) {
  // A message without an int, or one arriving when the bar is gone, does nothing.
  if (auto index = Param<int>(param, 0))
    if (UiTabBar* bar = _tabBar.get()) bar->SelectTab(*index);
}

void MainTopTabCtl::RefreshRedDotResponse(const MsgParams&) { RefreshRedDot(); }

void MainTopTabCtl::RefreshRedDot() {
  UiTabBar* bar = _tabBar.get();
  if (!bar) return;
  auto tabs = bar->Tabs();
  if (tabs.size() > 1) SetRedDot(tabs[1]->node().Find("RedDot"), CheckMsgListRedDot());
  // The shop badge has no real count: on becomes 1 and shows the text "1", while off or an unset
  // hook becomes 0 and hides the dot.
  if (tabs.size() > 2) SetRedDot(tabs[2]->node().Find("RedDot"), Hooks().ShopBadgeOn && Hooks().ShopBadgeOn() ? 1 : 0);
}

int MainTopTabCtl::CheckMsgListRedDot() { return Hooks().ChatsBadgeCount ? Hooks().ChatsBadgeCount() : 0; }

void MainTopTabCtl::SetRedDot(engine::Node* redDot, int count) {
  // Zero and negative counts become an empty text, which the other overload takes as hide; 12
  // becomes "12".
  SetRedDot(redDot, count <= 0 ? std::string() : std::to_string(count));
}

void MainTopTabCtl::SetRedDot(engine::Node* redDot, const std::string& text) {
  if (!redDot) return;
  redDot->SetActive(!text.empty());
  if (!text.empty())
    if (engine::Node* t = redDot->Find("RedDotText"))
      if (auto* txt = t->GetComponent<engine::Text>()) txt->SetText(text);
}

void MainTopTabCtl::OfferDailyReward() {
  if (Hooks().CanClaimDailyReward && Hooks().CanClaimDailyReward()) UiManager::Instance().OpenPopWindow("DailyRewardViewUi");
}

}  // namespace solvane
