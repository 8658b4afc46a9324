#pragma once
// The shop ("ShopUi", a normal window; the main screen's third tab): the daily bonus, the
// advert bonus and, while it is offered, the promoted app, in the scroll view "ShopScroll".
// The rules live in ShopManager; this window shows them and forwards taps.
//
// Children: "BackBtn" (shown only when opened from a gem shortage: Open(true)), the slots
// "DailyBonusSlot", "FreeBonusSlot" and "LumivarSlot", each with "GemValueText" and
// "BuyBtn" (the advert slot also "ADCountText", the daily slot "StateText"), and
// "ShopScroll" with its "Content". The eighth child of "Content" (index 7) is the advert
// slot, the entry the reward pop-up scrolls to.
//
// Created once and kept: the back button hides it, the tab bar shows and hides it. Its
// event-bus subscriptions (AdRewardComplete, AdRewardNotAvailable, AdRewardStart,
// ShopUIScrollIndexPos, and RefreshGem to follow claims and logins made elsewhere) stay
// until it is destroyed. Advert outcomes are handled only for videos asked for the shop
// (placement "Shop"): a not-available video closes "WaitingUi" and shows "Ad not ready yet.
// Try again later."; a completed one closes it and pays the advert bonus.
#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"

namespace solvane {

class ShopUiCtl : public UiController {
 public:
  static constexpr const char* kWindowName = "ShopUi";
  static constexpr const char* kNotReadyHint = "Ad not ready yet. Try again later.";

  // Opens (or raises) "ShopUi" as a normal window with or without its back button.
  static void Open(bool showBack);

  bool ShowBack = false;

  void OnCreateWindow() override;
  // [bool showBack] (absent: false).
  void OnOpenWindow(const UiArgs& objs) override;
  void OnReloadWindow() override;
  void OnCloseWindow(bool destroy) override;

  void UpdateBackButton();
  void RefreshSlots();
  void OnClickDailyBonus();
  void OnClickAdBonus();
  void OnClickLumivar();
  void OnClickBack();
  // Sets the scroll's vertical normalised position to |local y of child i of "Content"| ÷
  // the height of "Content" (nothing for an index outside the children).
  void ScrollToIndex(int index);

 private:
  void SetUpDailyBonus();
  void SetUpAdBonus();
  void SetUpLumivarSlot(bool opening);
  void AdRewardNotAvailableResponse(const MsgParams& p);
  void AdRewardStartResponse(const MsgParams& p);
  void AdRewardCompleteResponse(const MsgParams& p);
  void ScrollIndexResponse(const MsgParams& p);
  void RefreshGemResponse(const MsgParams& p);

  MsgSubscriptions _subs;
};

}  // namespace solvane
