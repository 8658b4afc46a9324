/*
 * Starts the outside SDKs, fetches the install attribution with timed retries, and passes pause
 * and focus changes on. InitializeSDK must run before TryGetAttributtion, since it starts the
 * attribution service that is queried there. Results and focus losses leave through Hooks(), which
 * keeps this class independent of the logging and push managers; an empty hook is skipped.
 */
#include "client/startup/game_manager.h"

#include "client/core/app_config.h"
#include "client/core/app_hooks.h"
#include "client/core/debug_util.h"
#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/attribution.h"
#include "engine/sdk/crash_reporter.h"
#include "engine/sdk/field_reports.h"
#include "engine/sdk/social_sdk.h"
#include "engine/task/tasks.h"
#include "protocol/backend_api.h"

namespace solvane {


void GameManager::InitializeSDK() {
  const AppConfig& cfg = AppConfig::Current();
  // Analytics: ids, the local queue and shipping to the receiver (the backend by default).
  engine::AnalyticsSettings settings;
  // Without a receiver of its own, analytics uses the backend. The path is appended as it is, so
  // BackendBaseUrl must end with a slash.
  settings.receiverUrl = cfg.AnalyticsReceiverUrl.empty() ? cfg.BackendBaseUrl + "api/v1/events" : cfg.AnalyticsReceiverUrl;
  settings.headers.push_back({std::string(protocol::kAppIdHeader), cfg.AppId});
  settings.deviceIdOverride = cfg.DeviceIdOverride;
  // Analytics comes first because the attribution below reads its distinct id and old crash
  // reports travel through its queue.
  engine::Analytics::Init(settings);
  // Attribution: the distinct id as a session parameter; no tracking permission here.
  auto& attribution = engine::Attribution::Instance();
  attribution.Start(cfg.AttributionAppToken);
  attribution.AddSessionCallbackParameter("distinct_id", engine::Analytics::DistinctId());
  attribution.RequestTrackingAuthorization();
  // App services with crash reporting.
  engine::CrashReporter::Install(engine::DataFolder::Path());
  // Crashes of earlier runs go to the server once, through the analytics queue.
  engine::FieldReports::SendPendingCrashes(engine::CrashReporter::LogPath());
  // Ad mediation: key and initialisation.
  auto& ads = engine::AdMediationSdk::Instance();
  ads.SetSdkKey(cfg.AdMediationSdkKey);
  ads.Initialize();
}

void GameManager::TryGetAttributtion() {
  if (auto a = engine::Attribution::Instance().Query()) {
    auto store = [](const char* property, const std::string& value) {
      // Empty fields are skipped, so they do not overwrite a property with an empty value.
      if (!value.empty() && Hooks().SetUserProperty) Hooks().SetUserProperty(property, value);
    };
    store("KestrelNetwork", a->network);
    store("KestrelAdID", a->adid);
    store("KestrelAdGroup", a->adgroup);
    store("KestrelCampaign", a->campaign);
    _pendingRetry.Stop();
    return;
  }
  // The count rises with each scheduled retry and is not reset. The first query plus 10 retries
  // makes 11 queries, the last about 50 seconds after the first.
  if (retryCount >= MAX_RETRIES) {
    engine::Log::Warning("Max retries reached for getting attribution. Stopping further attempts.");
    return;
  }
  ++retryCount;
  _pendingRetry.Stop();
  // The handle is passed as an argument, so it lives in the coroutine itself. After the delay it
  // gives null if the manager is gone, and the retry ends quietly.
  _pendingRetry = engine::Spawn([](engine::Handle<GameManager> self) -> engine::Task<void> {
    co_await engine::Delay(5.0);
    if (GameManager* gm = self.get()) gm->TryGetAttributtion();
  }(HandleAs<GameManager>()));
}

// The action is moved into the task and no handle is returned, so a caller cannot cancel it.
// Whatever it captures must still be valid when the delay ends.
void GameManager::DelayAction(std::function<void()> action, float time) {
  engine::Spawn([](std::function<void()> fn, float t) -> engine::Task<void> {
    co_await engine::Delay(t);
    if (fn) fn();
  }(std::move(action), time));
}

void GameManager::OnApplicationPause(bool paused) {
  if (!paused) {
    // On resume, a social SDK that is not ready is initialised first and activated from the
    // callback, so activation follows initialisation.
    auto& social = engine::SocialSdk::Instance();
    if (social.IsInitialized()) social.ActivateApp();
    else social.Init(engine::DataFolder::Path(), [] { engine::SocialSdk::Instance().ActivateApp(); });
  }
  DebugUtil::Log(std::string("应用暂停：pausestatus - ") + (paused ? "True" : "False"));
}

void GameManager::OnApplicationFocus(bool focused) {
  // Counts changes in both directions: losing focus and getting it back adds 2.
  ++OnFocusTime;
  DebugUtil::Log(std::string("焦点变化：focus - ") + (focused ? "True" : "False"));
  if (!focused && Hooks().OnFocusLost) Hooks().OnFocusLost();
}

}  // namespace solvane
