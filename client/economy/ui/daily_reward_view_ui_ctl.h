#pragma once
// The daily-reward pop-up ("DailyRewardViewUi"), offered by the main screen after a login
// that reports the reward available. Its "FadeGroup" fades in over 0.3 s; "RegularButton"
// claims DailyReward (5) and "DoubleButton" twice it (10), each reported to the server as
// the daily reward; either closes (destroys) the window. A claim clears
// RewardManager::CanClaimDailyReward, so a second tap or the shop cannot claim again.
// "BodyText" welcomes a player who has claimed a daily reward before back, and greets a
// first claim as the first.
#include "client/ui/ui_base.h"

namespace solvane {

class DailyRewardViewUiCtl : public UiController {
 public:
  static constexpr const char* kWindowName = "DailyRewardViewUi";
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr const char* kFirstText = "Your first daily gems are here. Come back every day for more!";
  static constexpr const char* kReturningText = "Welcome back! Your free gems for today are ready.";

  static void Open();

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnClickRegular() { Claim(false); }
  void OnClickDouble() { Claim(true); }

 private:
  void Claim(bool doubled);
};

}  // namespace solvane
