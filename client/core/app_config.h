#pragma once
// The app's configuration: addresses, SDK identifiers and switches supplied with the build.
// Read once at start from a JSON file (the built-in "Config/AppConfig" resource, or --config
// FILE), then overridden by environment variables (SOLVANE_BACKEND_URL, …, named at each
// field) and by the command line (--server sets both the backend and the content server).
// Nothing here is a secret: server-side keys never reach the app.
#include <optional>
#include <string>

namespace solvane {

struct AppConfig {
  std::string BackendBaseUrl = "http://127.0.0.1:8640/";   // SOLVANE_BACKEND_URL
  std::string ContentBaseUrl = "http://127.0.0.1:8640/";   // SOLVANE_CONTENT_URL
  std::string AnalyticsAppId;                              // SOLVANE_ANALYTICS_APP_ID (32 hex)
  std::string AnalyticsReceiverUrl;                        // SOLVANE_ANALYTICS_URL (empty: backend)
  std::string AdMediationSdkKey;                           // SOLVANE_AD_SDK_KEY
  std::string AttributionAppToken;                         // SOLVANE_ATTRIBUTION_TOKEN (empty: none)
  std::string SupportMail = "support@solvane.app";
  std::string PrivacyUrl, TermsUrl, CommunityUrl, SocialUrl;
  // Store addresses; "{package}" in them stands for the package identifier.
  std::string StorePageUrl;                                // the app's page (shared from settings)
  std::string StoreReviewUrl;                              // the store's rate-this-app deep link
  std::string PromotedAppUrl;                              // the promoted app's store page
  // Advertising: unit ids (16 hex digits) and the house-advert network's behaviour.
  std::string RewardedAdUnitId = "3f9a1c7e5b2d8046";
  std::string InterstitialAdUnitId = "c41e8b2f7a9d6053";
  double AdFillRate = 1.0;                                 // SOLVANE_AD_FILL_RATE, 0..1
  double AdLoadDelaySeconds = 1.0;                         // SOLVANE_AD_LOAD_DELAY
  double AdRewardedSeconds = 15.0;                         // a rewarded advert's countdown
  double AdInterstitialSeconds = 5.0;
  bool NotificationsAllowed = true;                        // the player's answer when asked
  std::string SimCountry = "us";                           // SOLVANE_SIM_COUNTRY
  std::string SystemLanguage = "English";                  // SOLVANE_LANGUAGE
  int ScrambleKey = 0x6B;                                  // the package's one-byte XOR constant
  int PackagePlayMode = 2;                                 // 0 simulated, 1 offline, 2 remote host
  std::string PackageSourceDir;                            // simulated mode: the package sources
  bool LogOn = true;                                       // SOLVANE_LOG_ON (errors to the log)
  std::string AppId = "com.quarnix.ai.solvane";            // the backend's X-Chat-AppId
  std::string DeviceIdOverride;                            // --device-id (tests, support)
  // Voice playback of AI replies. "voice": {"enabled", "fallbackClipUrl"} in the file.
  bool VoiceEnabled = false;                               // SOLVANE_VOICE_ENABLED (1/0, true/false)
  std::string VoiceFallbackClipUrl;                        // SOLVANE_VOICE_FALLBACK_URL (empty: below)

  // The clip played when speech cannot be fetched: VoiceFallbackClipUrl, or the content
  // server's "voice/fallback.mp3".
  std::string VoiceFallbackClip() const {
    return VoiceFallbackClipUrl.empty() ? ContentBaseUrl + "voice/fallback.mp3" : VoiceFallbackClipUrl;
  }

  // The configuration in force (Load must have run; defaults otherwise).
  static AppConfig& Current();
  // Reads the file (empty: the built-in resource), then the environment. Returns false with
  // `error` set when a file was named but cannot be read or parsed; defaults stay.
  static bool Load(const std::string& file, std::string* error);
  // Applies --server: both base URLs, with a trailing "/".
  static void ApplyServerOverride(const std::string& url);
  // Overrides one value by its name in the file ("SimCountry", "AdFillRate",
  // "voice.enabled", …) from text: numbers as numbers, switches as 1/0, true/false, on/off,
  // yes/no. False with `error` for an unknown name or a value of the wrong kind.
  static bool Set(const std::string& key, const std::string& value, std::string* error);
};

// Parses AppConfig JSON text into `out` (missing members keep their values).
bool ReadAppConfigJson(const std::string& text, AppConfig& out, std::string& error);

}  // namespace solvane
