#pragma once
// The platform services' windows — "RewardAdPopUI", the advert window "AdPlayerUi" and the
// notification banner "NotificationBannerUi" — and their hooks: ADManager opens the reward
// pop-up, the ad-mediation stand-in presents through the advert window, and PushManager
// starts the watcher that shows due notifications. Part of RegisterEconomyWindows.
namespace solvane {

void RegisterServicesWindows();

}  // namespace solvane
