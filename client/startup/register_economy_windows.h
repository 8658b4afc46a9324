#pragma once
// The economy, advertising and settings windows and the layout component they (and other
// subsystems' layouts) use: the Gem counter, "ShopUi", "DailyRewardViewUi", "RewardAdPopUI",
// the advert window "AdPlayerUi", the notification banner "NotificationBannerUi" and
// "MySettingUI". Also plugs the economy into the main tab bar (shop badge, daily-reward
// offer, shop page), the reward pop-up into ADManager, the advert window into the ad-mediation
// stand-in and the in-app banner into PushManager. Called at start-up (and on every restart),
// before any of these layouts is loaded.
namespace solvane {

void RegisterEconomyWindows();

}  // namespace solvane
