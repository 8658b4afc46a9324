/*
 * Shows the state of the shop's offers and turns taps into calls on ShopManager and ADManager. The
 * SetUp methods re-read the managers each time, so the window keeps no copy of what is available;
 * opening, reloading, claims and RefreshGem messages all lead back to them. An advert tap is
 * answered later through the event bus: the tap opens "WaitingUi", and a start, not-available or
 * complete message closes it.
 */
#include "client/economy/ui/shop_ui_ctl.h"

#include <cmath>
#include <string>

#include "client/core/ui_util.h"
#include "client/economy/reward_manager.h"
#include "client/economy/shop_manager.h"
#include "client/services/ad_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_view.h"

namespace solvane {

namespace {

// ADManager sends the placement of its latest rewarded request as parameter 0, so the outcome of a
// video asked for by another screen is ignored here.
bool ForShop(const MsgParams& p) { return Param<std::string>(p, 0).value_or("") == ADManager::kShopPlacement; }

// Destroyed rather than hidden: the advert window opens above it, and a hidden window left
// in the stack would be shown again when the advert window closes.
void CloseWaiting() {
  if (UiManager::Instance().Find("WaitingUi")) UiManager::Instance().CloseWindow("WaitingUi", true);
}

void SetInteractable(engine::Node* root, const std::string& path, bool on) {
  engine::Node* n = root ? root->Find(path) : nullptr;
  if (!n) return;
  if (auto* button = n->GetComponent<engine::Button>()) button->SetInteractable(on);
}

}  // namespace

void ShopUiCtl::Open(bool showBack) {
  UiBase* window = UiManager::Instance().OpenNormalWindow(kWindowName, nullptr, UiArgs{showBack});
  if (auto* shop = dynamic_cast<ShopUiCtl*>(window)) {
    // The flag is also set directly, so the back button is right whether or not this call led to
    // OnOpenWindow. The cast gives null, and nothing is touched, when no ShopUiCtl came back.
    shop->ShowBack = showBack;
    shop->UpdateBackButton();
  }
}

void ShopUiCtl::OnCreateWindow() {
  UiUtil::AddButtonListener(&node(), "BackBtn", [this] { OnClickBack(); });
  UiUtil::AddButtonListener(&node(), "DailyBonusSlot/BuyBtn", [this] { OnClickDailyBonus(); });
  UiUtil::AddButtonListener(&node(), "FreeBonusSlot/BuyBtn", [this] { OnClickAdBonus(); });
  UiUtil::AddButtonListener(&node(), "LumivarSlot/BuyBtn", [this] { OnClickLumivar(); });
  _subs.Add(EMessageSubject::AdRewardComplete, this, &ShopUiCtl::AdRewardCompleteResponse);
  _subs.Add(EMessageSubject::AdRewardNotAvailable, this, &ShopUiCtl::AdRewardNotAvailableResponse);
  _subs.Add(EMessageSubject::AdRewardStart, this, &ShopUiCtl::AdRewardStartResponse);
  _subs.Add(EMessageSubject::ShopUIScrollIndexPos, this, &ShopUiCtl::ScrollIndexResponse);
  _subs.Add(EMessageSubject::RefreshGem, this, &ShopUiCtl::RefreshGemResponse);
  SetUpDailyBonus();
  SetUpAdBonus();
  // Passing false fills the slot without logging a show event; OnOpenWindow passes true, so
  // creating and then opening the window logs it once.
  SetUpLumivarSlot(false);
  // The content hangs from the viewport's bottom; the shop opens at its top.
  if (engine::Node* scrollNode = node().Find("ShopScroll"))
    if (auto* scroll = scrollNode->GetComponent<engine::ScrollView>()) scroll->SetVerticalNormalizedPosition(1.0f);
}

void ShopUiCtl::OnOpenWindow(const UiArgs& objs) {
  ShowBack = false;
  if (!objs.empty())
    if (auto* b = std::any_cast<bool>(&objs[0])) ShowBack = *b;
  // Applied after the argument is read; the pointer form of any_cast gives null for another type
  // instead of throwing, which leaves ShowBack false.
  UpdateBackButton();
  SetUpDailyBonus();
  SetUpAdBonus();
  SetUpLumivarSlot(true);
}

void ShopUiCtl::OnReloadWindow() { RefreshSlots(); }

void ShopUiCtl::OnCloseWindow(bool destroy) {
  // A shop that is only hidden stays subscribed, so a video that completes meanwhile is still
  // paid.
  if (destroy) _subs.RemoveAll();
}

void ShopUiCtl::UpdateBackButton() { UiUtil::SetActive(&node(), "BackBtn", ShowBack); }

void ShopUiCtl::OnClickBack() { UiManager::Instance().CloseWindow(kWindowName, false); }

// The promoted-app slot is left out: it is set up only on creation and opening, and hidden by a
// successful claim.
void ShopUiCtl::RefreshSlots() {
  SetUpDailyBonus();
  SetUpAdBonus();
}

void ShopUiCtl::SetUpDailyBonus() {
  engine::Node* slot = node().Find("DailyBonusSlot");
  if (!slot) return;
  UiUtil::SetText(slot, "GemValueText", RewardManager::Instance().DailyReward);
  const bool available = ShopManager::Instance().DailyBonusAvailable();
  SetInteractable(slot, "BuyBtn", available);
  UiUtil::SetText(slot, "BuyBtn/Label", available ? "Claim" : "Claimed");
  UiUtil::SetText(slot, "StateText", available ? "Ready to claim today." : "Come back tomorrow.");
}

void ShopUiCtl::SetUpAdBonus() {
  engine::Node* slot = node().Find("FreeBonusSlot");
  if (!slot) return;
  UiUtil::SetText(slot, "GemValueText", RewardManager::Instance().ADReward);
  UiUtil::SetText(slot, "ADCountText", UserInfoManager::Instance().RewardADCount);
  SetInteractable(slot, "BuyBtn", ShopManager::Instance().AdBonusAvailable());
}

void ShopUiCtl::SetUpLumivarSlot(bool opening) {
  const bool shown = ShopManager::Instance().PromotedAppAvailable();
  UiUtil::SetActive(&node(), "LumivarSlot", shown);
  if (engine::Node* slot = node().Find("LumivarSlot")) UiUtil::SetText(slot, "GemValueText", ShopManager::kPromotedAppReward);
  // Logged once per opening, and only when the slot is really shown.
  if (shown && opening) LogEventManager::Instance().LogNormalEvent(LogEventType::LumivarAdShow, {{"type", "reward"}});
}

void ShopUiCtl::OnClickDailyBonus() {
  ShopManager::Instance().ClaimDailyBonus();
  // Reads the state back from ShopManager, so the slot shows what the claim actually led to.
  SetUpDailyBonus();
}

void ShopUiCtl::OnClickAdBonus() {
  if (!ShopManager::Instance().AdBonusAvailable()) return;
  // Must come before the request: ShowRewardedVideo can send AdRewardNotAvailable before it
  // returns, and a waiting window opened after that would have nothing to close it.
  UiManager::Instance().OpenWindow("WaitingUi", EUiType::PopupTip, EUiLayer::TopGlobal);
  ADManager::Instance().ShowRewardedVideo(ADManager::kShopPlacement);
}

void ShopUiCtl::OnClickLumivar() {
  if (ShopManager::Instance().ClaimPromotedApp()) UiUtil::SetActive(&node(), "LumivarSlot", false);
}

void ShopUiCtl::AdRewardNotAvailableResponse(const MsgParams& p) {
  if (!ForShop(p)) return;
  CloseWaiting();
  HintUiCtl::Open(kNotReadyHint);
}

// Unlike the other two advert responses this one does not check the placement; any rewarded video
// that starts ends the wait.
void ShopUiCtl::AdRewardStartResponse(const MsgParams&) { CloseWaiting(); }

void ShopUiCtl::AdRewardCompleteResponse(const MsgParams& p) {
  if (!ForShop(p)) return;
  CloseWaiting();
  // This is where the bonus is paid, so it depends on the complete message alone, not on the video
  // having been started or closed. The slot is set up afterwards to show the new advert count.
  ShopManager::Instance().PayAdBonus();
  SetUpAdBonus();
}

void ShopUiCtl::ScrollIndexResponse(const MsgParams& p) {
  if (auto index = Param<int>(p, 0)) ScrollToIndex(*index);
}

void ShopUiCtl::RefreshGemResponse(const MsgParams&) { RefreshSlots(); }

void ShopUiCtl::ScrollToIndex(int index) {
  engine::Node* scrollNode = node().Find("ShopScroll");
  auto* scroll = scrollNode ? scrollNode->GetComponent<engine::ScrollView>() : nullptr;
  engine::Node* content = scroll ? scroll->Content() : nullptr;
  // An empty "Content" is refused here too, since index 0 already equals its child count.
  if (!content || index < 0 || static_cast<size_t>(index) >= content->ChildCount()) return;
  const float height = content->Size().y;
  if (height <= 0) return;
  // The absolute value makes the sign of y irrelevant: with a content height of 1200, a child at y
  // -300 or 300 gives 300 / 1200 = 0.25, where 1 is the top. The height check above prevents a
  // division by zero.
  scroll->SetVerticalNormalizedPosition(std::fabs(content->Child(static_cast<size_t>(index))->LocalPosition().y) / height);
}

}  // namespace solvane
