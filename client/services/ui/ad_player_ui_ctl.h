#pragma once
// The full-screen advert window ("AdPlayerUi"): presents one showing of the ad-mediation
// stand-in — the house advert's picture and caption, a visible countdown and a close button.
//
// Opened by the stand-in's presenter (InstallAdPresenter) with [engine::AdShowing]. The
// countdown runs in engine seconds: when it reaches 0 the stand-in is told the advert ran to
// its end (a rewarded advert pays then). A rewarded advert can be closed at any time
// (closing early forfeits the reward, as the countdown text says); an interstitial's close
// button appears when its countdown ends. The countdown reads "Reward in N s" / "Reward
// granted" for a rewarded advert and "Close in N s" for an interstitial, whose pill goes
// when its close button comes. Closing — by the button or because the window is
// destroyed for any other reason — tells the stand-in once, so it never stays "showing".
#include <cstdint>

#include "client/ui/ui_base.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/task/scheduler.h"

namespace solvane {

class AdPlayerUiCtl : public UiController {
 public:
  static constexpr const char* kWindowName = "AdPlayerUi";

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;

  void OnClickClose();
  const engine::AdShowing& Showing() const { return _showing; }
  int RemainingSeconds() const { return _remaining; }

 protected:
  void OnDestroy() override;

 private:
  engine::Task<void> LoadPicture(std::string address);
  engine::Task<void> Countdown();
  void ShowCountdown();
  void EndShowing();

  engine::AdShowing _showing;
  int _remaining = 0;
  bool _ended = true;
  engine::TaskHandle _countdown;
};

// Makes AdPlayerUi the stand-in's presenter (opened in the Effect layer).
void InstallAdPresenter();

}  // namespace solvane
