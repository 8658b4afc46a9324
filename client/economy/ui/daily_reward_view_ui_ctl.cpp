/*
 * Labels the two claim buttons from RewardManager's current reward, chooses the greeting and fades
 * the window in. Both buttons lead to Claim, which leaves the decision whether gems are due to
 * RewardManager and then closes the window.
 */
#include "client/economy/ui/daily_reward_view_ui_ctl.h"

#include <string>

#include "client/core/ui_util.h"
#include "client/data/pref_keys.h"
#include "client/economy/reward_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"

namespace solvane {

void DailyRewardViewUiCtl::Open() { UiManager::Instance().OpenPopWindow(kWindowName); }

void DailyRewardViewUiCtl::OnCreateWindow() {
  UiUtil::AddButtonListener(&node(), "RegularButton", [this] { OnClickRegular(); });
  UiUtil::AddButtonListener(&node(), "DoubleButton", [this] { OnClickDouble(); });
  const int gems = RewardManager::Instance().DailyReward;
  UiUtil::SetText(&node(), "RegularButton/Label", "Claim " + std::to_string(gems));
  UiUtil::SetText(&node(), "DoubleButton/Label", "Claim " + std::to_string(2 * gems));
}

void DailyRewardViewUiCtl::OnOpenWindow(const UiArgs&) {
  // Any stored text counts as an earlier claim; its date is not examined.
  const bool claimedBefore = !engine::Prefs::Instance().GetString(PrefKeys::LastRewardTime).empty();
  UiUtil::SetText(&node(), "BodyText", claimedBefore ? kReturningText : kFirstText);
  engine::Node* fade = node().Find("FadeGroup");
  auto* group = fade ? fade->GetComponent<engine::CanvasGroup>() : node().GetComponent<engine::CanvasGroup>();
  // A "FadeGroup" without a CanvasGroup does not fall back to the window's own; the pop-up then
  // appears without a fade.
  if (!group) return;
  group->alpha = 0;
  engine::FadeTo(group, 1.0f, kFadeSeconds);
}

void DailyRewardViewUiCtl::Claim(bool doubled) {
  // The result is ignored, so the window closes even when nothing was claimed.
  RewardManager::Instance().ClaimOfferedDailyReward(doubled);
  UiManager::Instance().CloseWindow(kWindowName, true);
}

}  // namespace solvane
