/*
 * Connects the advert mediation layer to the app for rewarded videos and interstitials. Init
 * installs the notification handlers and settings, then starts a task that supplies the house
 * adverts and makes the first load requests. The show methods display an advert that is ready, or
 * else request one for a later attempt. The handlers log each outcome, publish rewarded results as
 * messages and request the next advert. A flag keeps interstitials apart: it is cleared when one
 * is displayed and set again by a timer that starts when it is hidden.
 */
#include "client/services/ad_manager.h"

#include <memory>

#include "client/core/app_config.h"
#include "client/core/app_hooks.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/new_timer_manager.h"
#include "client/core/util.h"
#include "client/data/pref_keys.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "engine/prefs/prefs.h"

namespace solvane {


namespace {

engine::AdMediation& Sdk() { return engine::AdMediation::Instance(); }

void Log(LogEventType type, LogParams params = {}) { LogEventManager::Instance().LogNormalEvent(type, std::move(params)); }


// The stand-in's notifications reach the manager only while it exists (a restart tears it
// down before the advert window goes away).
template <typename... A>
std::function<void(const std::string&, A...)> Forward(void (ADManager::*handler)(const std::string&, A...)) {
  return [handler](const std::string& unit, A... args) {
    if (ADManager::Exists()) (ADManager::Instance().*handler)(unit, args...);
  };
}

}  // namespace

void ADManager::Init() {
  const AppConfig& cfg = AppConfig::Current();
  // The unit names are copied here, so changing them in the configuration later does not affect
  // requests until Init runs again.
  adUnitId = cfg.RewardedAdUnitId;
  interstitialUnitID = cfg.InterstitialAdUnitId;

  // The handlers are installed before the task below makes the first request, so the outcome of
  // that request finds them in place.
  engine::AdCallbacks rewarded;
  rewarded.loaded = Forward(&ADManager::OnRewardedAdLoadedEvent);
  rewarded.loadFailed = Forward(&ADManager::OnRewardedAdLoadFailedEvent);
  rewarded.displayed = Forward(&ADManager::OnRewardedAdDisplayedEvent);
  rewarded.displayFailed = Forward(&ADManager::OnRewardedAdFailedToDisplayEvent);
  rewarded.revenuePaid = Forward(&ADManager::OnRewardedAdRevenuePaidEvent);
  rewarded.receivedReward = Forward(&ADManager::OnRewardedAdReceivedRewardEvent);
  rewarded.hidden = Forward(&ADManager::OnRewardedAdHiddenEvent);
  Sdk().SetCallbacks(engine::AdFormat::Rewarded, std::move(rewarded));

  // No reward handler is set for this format; interstitials pay nothing.
  engine::AdCallbacks interstitial;
  interstitial.loaded = Forward(&ADManager::OnInterstitialLoadedEvent);
  interstitial.loadFailed = Forward(&ADManager::OnInterstitialAdLoadFailedEvent);
  interstitial.displayed = Forward(&ADManager::OnInterstitialAdDisplayedEvent);
  interstitial.displayFailed = Forward(&ADManager::OnInterstitialAdFailedToDisplayEvent);
  interstitial.revenuePaid = Forward(&ADManager::OnInterstitialAdRevenuePaidEvent);
  interstitial.hidden = Forward(&ADManager::OnInterstitialAdHiddenEvent);
  Sdk().SetCallbacks(engine::AdFormat::Interstitial, std::move(interstitial));

  engine::AdMediationSettings settings;
  settings.fillRate = cfg.AdFillRate;
  settings.loadDelaySeconds = cfg.AdLoadDelaySeconds;
  settings.rewardedSeconds = cfg.AdRewardedSeconds;
  settings.interstitialSeconds = cfg.AdInterstitialSeconds;
  Sdk().Configure(settings);
  engine::Spawn(LoadHouseAdsThenRequest(), "house adverts");
}

// Runs apart from Init, which does not wait for it. The adverts are handed over before the first
// requests so that those requests have a list to fill from.
engine::Task<void> ADManager::LoadHouseAdsThenRequest() {
  std::optional<std::string> text = co_await LoadManager::Instance().LoadTextAsync("HouseAds");
  std::vector<engine::HouseAd> ads;
  std::string error;
  if (!text) DebugUtil::LogError("HouseAds: the house-advert list is missing; no adverts will fill");
  else if (!ReadHouseAdsJson(*text, ads, error)) DebugUtil::LogError("HouseAds: " + error);
  // Done even after a logged error, so a missing or malformed list does not stop the requests that
  // follow.
  Sdk().SetHouseAds(std::move(ads));
  // The manager may have been torn down while the list was loading, so it is looked up afresh
  // after the wait.
  if (!Exists()) co_return;
  ADManager& self = Instance();
  self.LoadRewardedAd();
  self.RequestInterstitial();
}

// Sends the placement of the latest ShowRewardedVideo call with the message, so a listener such as
// the shop can ignore videos asked for elsewhere.
void ADManager::SendRewardSubject(EMessageSubject subject) {
  MsgEventCenter::Instance().Send(subject, MsgParams{_rewardPlacement});
}

void ADManager::LoadRewardedAd() { Sdk().LoadRewardedAd(adUnitId); }
void ADManager::RequestInterstitial() { Sdk().LoadInterstitial(interstitialUnitID); }

bool ADManager::IsRewardedVideoReady() const { return Sdk().IsRewardedAdReady(adUnitId); }

void ADManager::ShowRewardedVideo(const std::string& placement) {
  // Stored before the readiness check because the not-available message sent below carries it too.
  _rewardPlacement = placement;
  Log(LogEventType::RewardRequest);
  if (IsRewardedVideoReady()) {
    Sdk().ShowRewardedAd(adUnitId);
    return;
  }
  // A video that arrives from this request is not shown by itself; the player has to ask again.
  LoadRewardedAd();
  SendRewardSubject(EMessageSubject::AdRewardNotAvailable);
  Log(LogEventType::RewardNotReady, {{"error", "not available"}});
}

// No stored key gives std::nullopt, which IsShowInterstitialAd takes as no interstitials at all,
// not as no waiting time.
std::optional<std::string> ADManager::CanShowInterstitialTime() const {
  engine::Prefs& prefs = engine::Prefs::Instance();
  if (!prefs.HasKey(PrefKeys::CanShowInterstitialTime)) return std::nullopt;
  return prefs.GetString(PrefKeys::CanShowInterstitialTime);
}

void ADManager::SetCanShowInterstitialTime(const std::string& time) {
  engine::Prefs& prefs = engine::Prefs::Instance();
  prefs.SetString(PrefKeys::CanShowInterstitialTime, time);
  prefs.Save();
}

// Decides whether a chat visit may bring an interstitial. A missing time ends it quietly and an
// unreadable one with a warning. IntoChatPageNum must also be above 1, so a count of 1 shows
// nothing and 2 passes.
void ADManager::IsShowInterstitialAd() {
  std::optional<std::string> text = CanShowInterstitialTime();
  if (!text) return;
  std::optional<engine::DateTime> earliest = Util::ParseLocalTime(*text);
  if (!earliest) {
    DebugUtil::LogWarning("KeyName_CanShowInterstitialTime is not a date-time: " + *text);
    return;
  }
  if (engine::WallClock::UtcDateTime() > *earliest && IntoChatPageNum > 1) LoadInterstitial();
}

// Despite its name this shows an interstitial that is ready, and only otherwise requests one.
// While the pause flag is false it returns before logging, so blocked attempts do not appear as
// requests.
void ADManager::LoadInterstitial() {
  if (!_isShowInterstitialAd) return;
  Log(LogEventType::InterstitialRequest);
  if (Sdk().IsInterstitialReady(interstitialUnitID)) {
    Sdk().ShowInterstitial(interstitialUnitID);
    return;
  }
  Log(LogEventType::InterstitialNotReady);
  RequestInterstitial();
}

// Offers a rewarded video to a player whose gem balance is exactly 0, if the allowance is not used
// up and a video is ready.
void ADManager::IsShowRewardAdPopUI() {
  if (_isShowAdPopUI) return;
  if (UserInfoManager::Instance().RewardADCount <= 0) return;
  if (UserInfoManager::Instance().Gem() != 0) return;
  if (!IsRewardedVideoReady()) return;
  if (!Hooks().OpenRewardAdPopUI) return;
  // Set only after every condition has passed, so a refused call leaves later calls free to try;
  // once set, further calls return at the top.
  _isShowAdPopUI = true;
  Hooks().OpenRewardAdPopUI();
}

// ---------------------------------------------------------------- rewarded notifications

void ADManager::OnRewardedAdLoadedEvent(const std::string& unit) {
  Log(LogEventType::RewardReady);
  PrefetchCreative(unit);
}

void ADManager::OnRewardedAdLoadFailedEvent(const std::string&, const std::string& error) {
  Log(LogEventType::RewardFailed, {{"error", error}});
  LoadRewardedAd();
}

void ADManager::OnRewardedAdDisplayedEvent(const std::string&) {
  SendRewardSubject(EMessageSubject::AdRewardStart);
  Log(LogEventType::RewardShow);
}

void ADManager::OnRewardedAdFailedToDisplayEvent(const std::string&, const std::string& error) {
  // The listener gets the same message as when no video was ready, so a shop waiting on this video
  // closes its waiting window.
  SendRewardSubject(EMessageSubject::AdRewardNotAvailable);
  Log(LogEventType::RewardFailed, {{"error", error}});
  LoadRewardedAd();
}

// The gems are paid by whoever listens for AdRewardComplete. The reward passed in by the mediation
// layer is not used, so it has no influence on the amount.
void ADManager::OnRewardedAdReceivedRewardEvent(const std::string&, const engine::AdReward&) {
  SendRewardSubject(EMessageSubject::AdRewardComplete);
  Log(LogEventType::RewardComplete);
  LoadRewardedAd();
}

// Also covers a video closed before its reward, for which the reward handler requested no
// successor.
void ADManager::OnRewardedAdHiddenEvent(const std::string&) { LoadRewardedAd(); }

void ADManager::OnRewardedAdRevenuePaidEvent(const std::string&, double revenue) {
  Log(LogEventType::RewardImpression, {{"revenue", revenue}});
}

// ---------------------------------------------------------------- interstitial notifications

void ADManager::OnInterstitialLoadedEvent(const std::string& unit) {
  Log(LogEventType::InterstitialReady);
  PrefetchCreative(unit);
}

void ADManager::OnInterstitialAdLoadFailedEvent(const std::string&, const std::string& error) {
  Log(LogEventType::InterstitialFailed, {{"error", error}});
  RequestInterstitial();
}

void ADManager::OnInterstitialAdDisplayedEvent(const std::string&) {
  // Cleared on display and not when the show is requested, so an interstitial that fails to
  // display starts no pause.
  _isShowInterstitialAd = false;
  Log(LogEventType::InterstitialShow);
}

void ADManager::OnInterstitialAdFailedToDisplayEvent(const std::string&, const std::string& error) {
  Log(LogEventType::InterstitialFailed, {{"error", error}});
  RequestInterstitial();
}

void ADManager::OnInterstitialAdHiddenEvent(const std::string&) {
  // The pause counts from the moment the advert is closed, so the time it was on screen is not
  // part of it.
  StartInterstitialPause();
  RequestInterstitial();
}

void ADManager::OnInterstitialAdRevenuePaidEvent(const std::string&, double revenue) {
  Log(LogEventType::InterstitialImpression, {{"revenue", revenue}});
}

// Returns null while the picture is still loading or after its load failed, so callers must handle
// having no texture.
engine::TexturePtr ADManager::CachedCreative(const std::string& picture) const {
  auto it = _creatives.find(picture);
  return it == _creatives.end() ? nullptr : it->second;
}

// Fetches the picture of the advert that has just loaded, ahead of its display. Pictures already
// held are skipped, but the cache is filled only when a fetch ends, so two loads close together
// can fetch the same one twice; the later result replaces the earlier.
void ADManager::PrefetchCreative(const std::string& unit) {
  std::string picture = Sdk().ReadyAd(unit).picture;
  if (picture.empty() || _creatives.count(picture)) return;
  engine::Spawn(FetchCreative(std::move(picture)), "advert picture");
}

// Takes the name by value because the task outlives the call that spawned it, and a reference
// could dangle across the wait.
engine::Task<void> ADManager::FetchCreative(std::string picture) {
  engine::TexturePtr texture = co_await LoadManager::Instance().LoadPictureAsync(picture);
  // A failed load is not stored, so the next advert with the same picture tries again.
  if (texture && Exists()) Instance()._creatives[picture] = std::move(texture);
}

void ADManager::StartInterstitialPause() {
  auto timer = std::make_shared<GameTimer>();
  timer->TaskId = kInterstitialTimerId;
  timer->Duration = kInterstitialPauseSeconds;
  timer->RepeatInterval = 0.5f;
  timer->IgnoreGameTimeScale = true;
  timer->ATimeOver = [] {
    // The timer can outlast the manager, so the callback captures nothing and checks that an
    // instance exists before lifting the pause.
    if (ADManager::Exists()) ADManager::Instance()._isShowInterstitialAd = true;
  };
  NewTimerManager::Instance().RegisterTimer(timer);
}

}  // namespace solvane
