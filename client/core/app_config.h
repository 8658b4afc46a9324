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
  std::string PrivacyUrl, TermsUrl, CommunityUrl, SocialUrl, StorePageUrl;
  std::string SimCountry = "us";                           // SOLVANE_SIM_COUNTRY
  std::string SystemLanguage = "English";                  // SOLVANE_LANGUAGE
  int ScrambleKey = 0x6B;                                  // the package's one-byte XOR constant
  int PackagePlayMode = 2;                                 // 0 simulated, 1 offline, 2 remote host
  std::string PackageSourceDir;                            // simulated mode: the package sources
  bool LogOn = true;                                       // SOLVANE_LOG_ON (errors to the log)
  std::string AppId = "com.quarnix.ai.solvane";            // the backend's X-Chat-AppId
  std::string DeviceIdOverride;                            // --device-id (tests, support)

  // The configuration in force (Load must have run; defaults otherwise).
  static AppConfig& Current();
  // Reads the file (empty: the built-in resource), then the environment. Returns false with
  // `error` set when a file was named but cannot be read or parsed; defaults stay.
  static bool Load(const std::string& file, std::string* error);
  // Applies --server: both base URLs, with a trailing "/".
  static void ApplyServerOverride(const std::string& url);
};

// Parses AppConfig JSON text into `out` (missing members keep their values).
bool ReadAppConfigJson(const std::string& text, AppConfig& out, std::string& error);

}  // namespace solvane
