#pragma once
// The seeds screen ("SeedsUi"): the stack of seed cards with reject, like, quick-match and
// rewind buttons below it, a guide hint after a pause, and — once the stack is empty — the
// offer of new profiles (one for gems, or ten at once) while characters remain to be
// matched.
//
// Clicked is one flag for the whole screen and its profile pop-up: while a card animation
// runs, every button and drag handler does nothing. It is cleared whenever the screen is
// created or destroyed, so an animation cut short never leaves the screen dead.
#include <string>

#include "client/core/msg_event_center.h"
#include "client/ui/ui_base.h"

namespace solvane {

class SeedSpawner;

class SeedsUiCtl : public UiController {
 public:
  static constexpr int kQuickMatchPrice = 33;
  static constexpr const char* kGuideTimer = "SeedGuide";
  static constexpr const char* kGuideDelayTimer = "123131312";
  static constexpr float kGuideDelay = 0.1f;
  static constexpr float kGuideSeconds = 10;

  static bool Clicked;
  // Sets Clicked and shows the blocking "SeedMask" of the open screen (if any).
  static void ShowMask();
  // Clears Clicked and hides the mask.
  static void HideMask();

  void OnCreateWindow() override;
  void OnCloseWindow(bool destroy) override;
  // The seeds screen is a main screen: its "BackBtn" rewinds, it is no way back.
  std::vector<std::string> BackControlNames() const override { return {}; }
  // Left / Right swipe the top card (pass / like) the way a drag does.
  bool OnWindowKey(const engine::InputEvent& e) override;

  void OnClickDisLike();
  void OnClickLike();
  void OnClickMatch();
  void OnClickLast();
  void OnClickGemRecoverProfile();
  void OnClickGemRestoreProfiles();
  // While a character remains to be matched, asks the advertising service for a rewarded
  // video (placement kAdPlacement). No control of the screen leads here: the screen grants
  // nothing when such a video completes.
  void OnClickAdAddProfile();
  static constexpr const char* kAdPlacement = "Seeds";

  void RefreshBottom();
  void RefreshBottomResponse(const MsgParams& param);
  void RefreshGuideResponse(const MsgParams& param);
  void HideGuideResponse(const MsgParams& param);

  SeedSpawner* Spawner() const;
  bool GuideShown() const;

 private:
  void ShowGuide(bool on);
  void CloseWaiting(const MsgParams& param);
  void AdRewardComplete(const MsgParams& param);
  void SetMaskShown(bool on);

  engine::Handle<SeedSpawner> _spawner;
  MsgSubscriptions _subs;
};

}  // namespace solvane
