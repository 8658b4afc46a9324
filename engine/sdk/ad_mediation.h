#pragma once
// The ad-mediation stand-in: rewarded and interstitial adverts served from our own house
// adverts (pictures of the content package), with loads that take time and sometimes find
// nothing, so "not ready" happens for real.
//
// One advert unit (an id) holds at most one advert: Load starts a request unless the unit is
// loading, ready or showing; after `loadDelaySeconds` of engine time the request fills with
// probability `fillRate` (a random house advert) or fails with "No fill" (also when there are
// no house adverts). Consecutive failures of a unit stretch its next load's delay (doubling,
// at most 30 s), as a real network backs off.
//
// Show hands a ready advert to the presenter (the app's full-screen advert window), which
// shows the picture with a countdown and a close button and calls back:
//   CountdownFinished(showId)  the advert ran to its end (a rewarded advert pays here);
//   Close(showId)              the player closed it (the unit is empty again).
// Ids of finished showings are ignored, so a late call from a stale window changes nothing.
//
// Notifications per format, all on the main thread, each carrying the unit id: loaded, load
// failed (error), displayed, display failed (error), revenue paid (house adverts earn
// `revenuePerImpression`, 0 by default, reported on display), reward received (rewarded
// only, once per showing), hidden. Before AdMediationSdk is initialised a load fails with
// "SDK not initialized". Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/task/scheduler.h"

namespace engine {

enum class AdFormat { Rewarded, Interstitial };

struct HouseAd {
  std::string picture;  // package address of the picture
  std::string caption;  // a line shown under it
};

struct AdMediationSettings {
  double fillRate = 1.0;           // 0..1: the chance a load finds an advert
  double loadDelaySeconds = 1.0;   // engine seconds a load takes
  double rewardedSeconds = 15.0;   // the countdown of a rewarded advert
  double interstitialSeconds = 5.0;
  double revenuePerImpression = 0.0;
};

struct AdReward {
  std::string label = "reward";
  int amount = 1;
};

// What the presenter is asked to show.
struct AdShowing {
  uint64_t showId = 0;
  std::string adUnitId;
  AdFormat format = AdFormat::Rewarded;
  HouseAd ad;
  double seconds = 0;  // the countdown
};

struct AdCallbacks {
  std::function<void(const std::string& unit)> loaded;
  std::function<void(const std::string& unit, const std::string& error)> loadFailed;
  std::function<void(const std::string& unit)> displayed;
  std::function<void(const std::string& unit, const std::string& error)> displayFailed;
  std::function<void(const std::string& unit, double revenue)> revenuePaid;
  std::function<void(const std::string& unit, const AdReward& reward)> receivedReward;
  std::function<void(const std::string& unit)> hidden;
};

class AdMediation {
 public:
  // Shows an advert; false when it cannot (the showing then fails with "presenter failed").
  using Presenter = std::function<bool(const AdShowing&)>;

  static AdMediation& Instance();

  void Configure(AdMediationSettings settings) { _settings = settings; }
  const AdMediationSettings& Settings() const { return _settings; }
  void SetHouseAds(std::vector<HouseAd> ads) { _houseAds = std::move(ads); }
  const std::vector<HouseAd>& HouseAds() const { return _houseAds; }
  void SetPresenter(Presenter presenter) { _presenter = std::move(presenter); }
  void SetCallbacks(AdFormat format, AdCallbacks callbacks);

  void LoadRewardedAd(const std::string& unit) { Load(unit, AdFormat::Rewarded); }
  void LoadInterstitial(const std::string& unit) { Load(unit, AdFormat::Interstitial); }
  bool IsRewardedAdReady(const std::string& unit) const { return IsReady(unit); }
  bool IsInterstitialReady(const std::string& unit) const { return IsReady(unit); }
  void ShowRewardedAd(const std::string& unit) { Show(unit, AdFormat::Rewarded); }
  void ShowInterstitial(const std::string& unit) { Show(unit, AdFormat::Interstitial); }

  void CountdownFinished(uint64_t showId);
  void Close(uint64_t showId);

  // The house advert a ready unit holds (its picture can be fetched ahead of the showing);
  // empty when the unit is not ready.
  HouseAd ReadyAd(const std::string& unit) const;
  // The showing on screen now (showId 0 when none).
  AdShowing CurrentShowing() const;
  bool IsLoading(const std::string& unit) const;
  // Load requests started since Reset (tests and diagnostics).
  int LoadRequests() const { return _loadRequests; }

  // Back to defaults: no adverts, no callbacks, no presenter; pending loads stopped.
  void Reset();

 private:
  enum class UnitState { Empty, Loading, Ready, Showing };
  struct Unit {
    AdFormat format = AdFormat::Rewarded;
    UnitState state = UnitState::Empty;
    HouseAd ad;
    int failures = 0;
    TaskHandle load;
  };

  void Load(const std::string& unit, AdFormat format);
  bool IsReady(const std::string& unit) const;
  void Show(const std::string& unit, AdFormat format);
  Task<void> LoadTask(std::string unit, double delay);
  const AdCallbacks& CallbacksOf(AdFormat format) const;

  AdMediationSettings _settings;
  std::vector<HouseAd> _houseAds;
  Presenter _presenter;
  AdCallbacks _rewarded, _interstitial;
  std::map<std::string, Unit> _units;
  AdShowing _showing;
  bool _rewardPaid = false;
  uint64_t _nextShowId = 0;
  int _loadRequests = 0;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);  // owner of pending load tasks
};

}  // namespace engine
