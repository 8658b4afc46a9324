#pragma once
// Advertising: one rewarded video and one interstitial kept loaded through the ad-mediation
// stand-in (engine/sdk/ad_mediation.h), every step reported to analytics, rewarded videos
// announced on the event bus, interstitials paced. Plain singleton, main thread.
//
// Rewarded videos: ShowRewardedVideo shows a ready video or, when none is ready, requests
// one, sends AdRewardNotAvailable and logs RewardNotReady. The window that asked pays the
// reward on AdRewardComplete; AdRewardStart and AdRewardNotAvailable let it close its
// waiting overlay. After every terminal notification (reward, hidden, failure) a new video
// is requested. The three subjects carry one string, the placement the video was asked for
// ("Shop" for the shop and the reward pop-up, whatever other callers pass), so each window
// pays and reports only the videos it asked for.
//
// House adverts: Init configures the stand-in from the app configuration (fill rate, load
// delay, countdowns) and loads the package's "HouseAds" list before the first requests.
//
// Interstitials (IsShowInterstitialAd, called by the AI chat each time it opens, after it
// raised IntoChatPageNum): shown only when the UTC time is past "KeyName_CanShowInterstitialTime"
// (4 hours after the first launch; absent or unreadable: never), on the second and later
// openings of a process, and not while one is showing or within 60 s (real time, timer
// "TaskId_Interstitial_ShowTimer") after the previous one closed.
//
// The reward pop-up (IsShowRewardAdPopUI, called when the player leaves the AI chat with its
// back button) opens "RewardAdPopUI" once per process, when the server still allows
// adverts today, the balance is exactly 0 and a video is ready.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/message_subject.h"
#include "client/core/singleton.h"
#include "engine/render/texture.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/task/task.h"

namespace solvane {

class ADManager : public SingletonClass<ADManager> {
 public:
  static constexpr const char* kInterstitialTimerId = "TaskId_Interstitial_ShowTimer";
  static constexpr float kInterstitialPauseSeconds = 60.0f;

  std::string adUnitId;            // rewarded video unit (configuration)
  std::string interstitialUnitID;  // interstitial unit (configuration)
  int IntoChatPageNum = 0;         // AI chat openings in this process
  // The promoted-app slot of the shop and the banner of the message list; nothing sets
  // them, and those screens clear them after a click.
  bool ShouldShowLumivarShopReward = false;
  bool ShouldShowLumivarMsgBanner = false;

  // Reads the unit ids from the app configuration, registers the notification handlers with
  // the stand-in and requests one video and one interstitial.
  void Init() override;

  static constexpr const char* kShopPlacement = "Shop";

  void ShowRewardedVideo(const std::string& placement = {});
  // The placement of the video asked for last.
  const std::string& RewardPlacement() const { return _rewardPlacement; }
  bool IsRewardedVideoReady() const;
  void IsShowInterstitialAd();
  void LoadInterstitial();
  void IsShowRewardAdPopUI();

  // The earliest interstitial time (UTC "yyyy-MM-dd HH:mm:ss"); nullopt when never written.
  std::optional<std::string> CanShowInterstitialTime() const;
  void SetCanShowInterstitialTime(const std::string& time);

  bool InterstitialAllowedNow() const { return _isShowInterstitialAd; }
  // The picture of a loaded house advert, fetched when its advert loaded so the advert window
  // shows it at once; nullptr when it has not arrived (the window then loads it itself).
  engine::TexturePtr CachedCreative(const std::string& picture) const;
  bool AdPopUIShown() const { return _isShowAdPopUI; }

  // Notification handlers (public so the stand-in's callbacks and tests reach them).
  void OnRewardedAdLoadedEvent(const std::string& unit);
  void OnRewardedAdLoadFailedEvent(const std::string& unit, const std::string& error);
  void OnRewardedAdDisplayedEvent(const std::string& unit);
  void OnRewardedAdRevenuePaidEvent(const std::string& unit, double revenue);
  void OnRewardedAdHiddenEvent(const std::string& unit);
  void OnRewardedAdFailedToDisplayEvent(const std::string& unit, const std::string& error);
  void OnRewardedAdReceivedRewardEvent(const std::string& unit, const engine::AdReward& reward);
  void OnInterstitialAdRevenuePaidEvent(const std::string& unit, double revenue);
  void OnInterstitialLoadedEvent(const std::string& unit);
  void OnInterstitialAdLoadFailedEvent(const std::string& unit, const std::string& error);
  void OnInterstitialAdDisplayedEvent(const std::string& unit);
  void OnInterstitialAdHiddenEvent(const std::string& unit);
  void OnInterstitialAdFailedToDisplayEvent(const std::string& unit, const std::string& error);

 private:
  friend class SingletonClass<ADManager>;
  ADManager() = default;

  engine::Task<void> LoadHouseAdsThenRequest();
  void LoadRewardedAd();
  void SendRewardSubject(EMessageSubject subject);
  void PrefetchCreative(const std::string& unit);
  static engine::Task<void> FetchCreative(std::string picture);
  void RequestInterstitial();
  void StartInterstitialPause();

  bool _isShowInterstitialAd = true;
  bool _isShowAdPopUI = false;
  std::string _rewardPlacement;
  std::map<std::string, engine::TexturePtr> _creatives;  // by picture address
};

// Reads the package's house-advert list: [{"Picture": address, "Caption": text}, …]. Entries
// without a picture are skipped and logged. False (with `error`) when the text is not a list.
bool ReadHouseAdsJson(std::string_view text, std::vector<engine::HouseAd>& out, std::string& error);

}  // namespace solvane
