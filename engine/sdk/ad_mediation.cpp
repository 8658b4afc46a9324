/*
 * Runs each advert unit through the states Empty, Loading, Ready, Showing and back to Empty. Load
 * marks the unit and spawns LoadTask, which waits and then fills the unit or sends it back to
 * Empty; Show hands a ready advert to the presenter, and Close ends the showing. All units share
 * the single _showing record, so one advert is on screen at a time. State is changed before a
 * callback runs, because handlers may call straight back into this class.
 */
#include "engine/sdk/ad_mediation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/sdk/social_sdk.h"
#include "engine/task/awaitables.h"

namespace engine {

namespace {
constexpr double kMaxBackOffSeconds = 30.0;

// Does nothing for an unset callback.
template <typename Fn, typename... A>
void Notify(const Fn& fn, A&&... args) {
  if (!fn) return;
  Fn copy = fn;  // a handler may replace the callbacks
  copy(std::forward<A>(args)...);
}
}  // namespace

AdMediation& AdMediation::Instance() {
  static AdMediation instance;
  return instance;
}

void AdMediation::SetCallbacks(AdFormat format, AdCallbacks callbacks) {
  (format == AdFormat::Rewarded ? _rewarded : _interstitial) = std::move(callbacks);
}

// The reference points at the live member, which SetCallbacks may overwrite; Notify's copy is what
// keeps a running handler intact.
const AdCallbacks& AdMediation::CallbacksOf(AdFormat format) const {
  return format == AdFormat::Rewarded ? _rewarded : _interstitial;
}

void AdMediation::Load(const std::string& unitId, AdFormat format) {
  if (!AdMediationSdk::Instance().IsInitialized()) {
    Notify(CallbacksOf(format).loadFailed, unitId, std::string("SDK not initialized"));
    return;
  }
  // The first load of an id creates its entry here, starting as Empty with no failures.
  Unit& unit = _units[unitId];
  // A load whose task was stopped from outside (the scheduler was reset) is over.
  if (unit.state == UnitState::Loading && (unit.load.IsStopped() || unit.load.IsDone())) unit.state = UnitState::Empty;
  if (unit.state != UnitState::Empty) return;
  unit.format = format;
  unit.state = UnitState::Loading;
  ++_loadRequests;
  double delay = std::max(0.0, _settings.loadDelaySeconds);
  // With a 1 s load delay, one failure gives 1 s, two give 2 s and five give 16 s; six or more
  // give 32 s, cut to 30 s. The 0.5 s floor makes the pause grow even when the configured delay is
  // 0.
  if (unit.failures > 0) {
    double backOff = std::max(delay, 0.5) * std::pow(2.0, std::min(unit.failures, 6) - 1);
    delay = std::min(std::max(delay, backOff), kMaxBackOffSeconds);
  }
  unit.load = SpawnBound(std::weak_ptr<void>(_alive), LoadTask(unitId, delay), "advert load");
}

Task<void> AdMediation::LoadTask(std::string unitId, double delay) {
  co_await Delay(delay);
  // The unit is looked up again after the wait, since Reset may have erased it meanwhile; a
  // reference taken before the wait could dangle.
  auto it = _units.find(unitId);
  if (it == _units.end() || it->second.state != UnitState::Loading) co_return;
  Unit& unit = it->second;
  const bool filled = !_houseAds.empty() && Random::Value() < _settings.fillRate;
  if (filled) {
    unit.ad = _houseAds[static_cast<size_t>(Random::Range(0, static_cast<int>(_houseAds.size())))];
    unit.state = UnitState::Ready;
    // Clearing the count makes the back-off depend on consecutive failures.
    unit.failures = 0;
    Notify(CallbacksOf(unit.format).loaded, unitId);
  } else {
    // The unit is already Empty when the handler hears of the failure, so it may call Load at once
    // and gets the longer delay.
    unit.state = UnitState::Empty;
    ++unit.failures;
    Notify(CallbacksOf(unit.format).loadFailed, unitId, std::string("No fill"));
  }
}

bool AdMediation::IsReady(const std::string& unitId) const {
  auto it = _units.find(unitId);
  return it != _units.end() && it->second.state == UnitState::Ready;
}

bool AdMediation::IsLoading(const std::string& unitId) const {
  auto it = _units.find(unitId);
  return it != _units.end() && it->second.state == UnitState::Loading;
}

void AdMediation::Show(const std::string& unitId, AdFormat format) {
  auto it = _units.find(unitId);
  if (it == _units.end() || it->second.state != UnitState::Ready) {
    Notify(CallbacksOf(format).displayFailed, unitId, std::string("Ad not ready"));
    return;
  }
  if (_showing.showId != 0) {
    Notify(CallbacksOf(format).displayFailed, unitId, std::string("another advert is showing"));
    return;
  }
  Unit& unit = it->second;
  AdShowing showing;
  // The id is taken before the presenter runs, and _showing is set too, so the presenter's window
  // can already use it for CountdownFinished and Close.
  showing.showId = ++_nextShowId;
  showing.adUnitId = unitId;
  showing.format = unit.format;
  showing.ad = unit.ad;
  showing.seconds = unit.format == AdFormat::Rewarded ? _settings.rewardedSeconds : _settings.interstitialSeconds;
  unit.state = UnitState::Showing;
  _showing = showing;
  _rewardPaid = false;
  bool shown = false;
  if (_presenter) {
    // A copy is called, so the presenter may replace itself through SetPresenter while it runs.
    Presenter presenter = _presenter;
    try {
      shown = presenter(showing);
    } catch (const std::exception& e) {
      Log::Error("advert presenter threw: {}", e.what());
    }
  }
  if (!shown) {
    _showing = {};
    // Searched afresh because the presenter may have called Reset, which would leave the earlier
    // iterator and reference dangling.
    if (auto again = _units.find(unitId); again != _units.end()) again->second.state = UnitState::Empty;
    Notify(CallbacksOf(showing.format).displayFailed, unitId, std::string("presenter failed"));
    return;
  }
  Notify(CallbacksOf(showing.format).displayed, unitId);
  Notify(CallbacksOf(showing.format).revenuePaid, unitId, _settings.revenuePerImpression);
}

void AdMediation::CountdownFinished(uint64_t showId) {
  // An idle _showing has id 0, so without the first test a call with 0 would match when nothing is
  // on screen.
  if (showId == 0 || showId != _showing.showId) return;
  if (_showing.format != AdFormat::Rewarded || _rewardPaid) return;
  // Set before the handler runs, so a nested call for the same showing does not pay twice.
  _rewardPaid = true;
  Notify(_rewarded.receivedReward, _showing.adUnitId, AdReward{});
}

void AdMediation::Close(uint64_t showId) {
  if (showId == 0 || showId != _showing.showId) return;
  // Copied because _showing is cleared before the hidden handler runs; that handler can then load
  // the unit or show another ready one.
  AdShowing ended = _showing;
  _showing = {};
  if (auto it = _units.find(ended.adUnitId); it != _units.end()) it->second.state = UnitState::Empty;
  Notify(CallbacksOf(ended.format).hidden, ended.adUnitId);
}

HouseAd AdMediation::ReadyAd(const std::string& unitId) const {
  auto it = _units.find(unitId);
  return it != _units.end() && it->second.state == UnitState::Ready ? it->second.ad : HouseAd{};
}

AdShowing AdMediation::CurrentShowing() const { return _showing; }

// _nextShowId keeps counting, so a window left over from before the reset cannot match a later
// showing. Replacing _alive expires the weak owner that earlier load tasks were bound to.
void AdMediation::Reset() {
  for (auto& [id, unit] : _units) unit.load.Stop();
  _units.clear();
  _settings = {};
  _houseAds.clear();
  _presenter = nullptr;
  _rewarded = {};
  _interstitial = {};
  _showing = {};
  _rewardPaid = false;
  _loadRequests = 0;
  _alive = std::make_shared<int>(0);
}

}  // namespace engine
