/*
 * Fills one process-wide set of configuration values from layered sources, where a later source
 * wins. Load reads JSON text into it, lays non-empty environment variables over that and then
 * completes both base addresses. Set changes one value by name through a table of member pointers,
 * and ApplyServerOverride replaces both addresses together. They work on the instance that Current
 * returns, so an override must come after Load to have the last word.
 */
#include "client/core/app_config.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "client/core/resource_manager.h"
#include "engine/core/file_io.h"

namespace solvane {

AppConfig& AppConfig::Current() {
  static AppConfig c;
  return c;
}

namespace {
// Leaves out alone when the key is missing or null, so the earlier value survives. A value of the
// wrong kind, such as text for a number, makes get throw, which ReadAppConfigJson turns into its
// error.
template <typename T>
void Take(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it != j.end() && !it->is_null()) out = it->get<T>();
}

// A variable that is set but empty counts as unset, so it cannot blank a value from the file.
void Env(const char* name, std::string& out) {
  if (const char* v = std::getenv(name); v && *v) out = v;
}

// Paths are appended directly to a base address, as VoiceFallbackClip does, so "host/api" becomes
// "host/api/". An address that already ends in a slash is unchanged, so repeated calls are
// harmless, and an empty one stays empty.
std::string WithSlash(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}
}  // namespace

bool ReadAppConfigJson(const std::string& text, AppConfig& c, std::string& error) {
  try {
    auto j = nlohmann::json::parse(text);
    if (!j.is_object()) {
      error = "the configuration is not a JSON object";
      return false;
    }
    Take(j, "BackendBaseUrl", c.BackendBaseUrl);
    Take(j, "ContentBaseUrl", c.ContentBaseUrl);
    Take(j, "AnalyticsAppId", c.AnalyticsAppId);
    Take(j, "AnalyticsReceiverUrl", c.AnalyticsReceiverUrl);
    Take(j, "AdMediationSdkKey", c.AdMediationSdkKey);
    Take(j, "AttributionAppToken", c.AttributionAppToken);
    Take(j, "SupportMail", c.SupportMail);
    Take(j, "PrivacyUrl", c.PrivacyUrl);
    Take(j, "TermsUrl", c.TermsUrl);
    Take(j, "CommunityUrl", c.CommunityUrl);
    Take(j, "SocialUrl", c.SocialUrl);
    Take(j, "StorePageUrl", c.StorePageUrl);
    Take(j, "StoreReviewUrl", c.StoreReviewUrl);
    Take(j, "PromotedAppUrl", c.PromotedAppUrl);
    Take(j, "RewardedAdUnitId", c.RewardedAdUnitId);
    Take(j, "InterstitialAdUnitId", c.InterstitialAdUnitId);
    Take(j, "AdFillRate", c.AdFillRate);
    Take(j, "AdLoadDelaySeconds", c.AdLoadDelaySeconds);
    Take(j, "AdRewardedSeconds", c.AdRewardedSeconds);
    Take(j, "AdInterstitialSeconds", c.AdInterstitialSeconds);
    Take(j, "NotificationsAllowed", c.NotificationsAllowed);
    Take(j, "SimCountry", c.SimCountry);
    Take(j, "SystemLanguage", c.SystemLanguage);
    Take(j, "ScrambleKey", c.ScrambleKey);
    Take(j, "PackagePlayMode", c.PackagePlayMode);
    Take(j, "PackageSourceDir", c.PackageSourceDir);
    Take(j, "LogOn", c.LogOn);
    Take(j, "AppId", c.AppId);
    // A missing or null voice entry is skipped; anything else that is not an object, such as a
    // plain true, is rejected.
    if (auto voice = j.find("voice"); voice != j.end() && voice->is_object()) {
      Take(*voice, "enabled", c.VoiceEnabled);
      Take(*voice, "fallbackClipUrl", c.VoiceFallbackClipUrl);
    } else if (voice != j.end() && !voice->is_null()) {
      error = "\"voice\" is not an object";
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

bool AppConfig::Load(const std::string& file, std::string* error) {
  AppConfig& c = Current();
  std::string text;
  bool ok = true;
  if (file.empty()) {
    // Without the built-in resource the text is empty, which skips parsing below and is not an
    // error.
    text = ResourceManager::Instance().LoadText("AppConfig").value_or("");
  } else {
    if (auto read = engine::ReadWholeFile(file)) {
      text = std::move(*read);
    } else {
      if (error) *error = "cannot read " + file;
      ok = false;
    }
  }
  if (!text.empty()) {
    std::string e;
    if (!ReadAppConfigJson(text, c, e)) {
      if (error) *error = (file.empty() ? std::string("Config/AppConfig") : file) + ": " + e;
      ok = false;
    }
  }
  // The environment is applied even when the file failed, so these overrides hold although Load
  // returns false.
  Env("SOLVANE_BACKEND_URL", c.BackendBaseUrl);
  Env("SOLVANE_CONTENT_URL", c.ContentBaseUrl);
  Env("SOLVANE_ANALYTICS_APP_ID", c.AnalyticsAppId);
  Env("SOLVANE_ANALYTICS_URL", c.AnalyticsReceiverUrl);
  Env("SOLVANE_AD_SDK_KEY", c.AdMediationSdkKey);
  Env("SOLVANE_ATTRIBUTION_TOKEN", c.AttributionAppToken);
  Env("SOLVANE_SIM_COUNTRY", c.SimCountry);
  Env("SOLVANE_LANGUAGE", c.SystemLanguage);
  Env("SOLVANE_PACKAGE_DIR", c.PackageSourceDir);
  if (const char* v = std::getenv("SOLVANE_LOG_ON"); v && *v) c.LogOn = std::string(v) != "0";
  if (const char* v = std::getenv("SOLVANE_AD_FILL_RATE"); v && *v) c.AdFillRate = std::atof(v);
  if (const char* v = std::getenv("SOLVANE_AD_LOAD_DELAY"); v && *v) c.AdLoadDelaySeconds = std::atof(v);
  if (const char* v = std::getenv("SOLVANE_PACKAGE_MODE"); v && *v) c.PackagePlayMode = std::atoi(v);
  if (const char* v = std::getenv("SOLVANE_VOICE_ENABLED"); v && *v) {
    std::string s = v;
    c.VoiceEnabled = s == "1" || s == "true" || s == "on" || s == "yes";
  }
  Env("SOLVANE_VOICE_FALLBACK_URL", c.VoiceFallbackClipUrl);
  // Done last, so an address gets its slash whether it came from the defaults, the file or the
  // environment.
  c.BackendBaseUrl = WithSlash(c.BackendBaseUrl);
  c.ContentBaseUrl = WithSlash(c.ContentBaseUrl);
  return ok;
}

namespace {

using Field = std::variant<std::string AppConfig::*, double AppConfig::*, int AppConfig::*, bool AppConfig::*>;

// Every value that can be overridden by name (the names of the configuration file).
const std::map<std::string, Field, std::less<>>& Fields() {
  // Built once, on first use. The type of the member pointer decides in Set how the text is
  // parsed. A new option needs an entry here as well as a Take line above, or Set reports it as
  // unknown. The voice names are dotted because the file nests them.
  static const std::map<std::string, Field, std::less<>> fields = {
      {"BackendBaseUrl", &AppConfig::BackendBaseUrl},
      {"ContentBaseUrl", &AppConfig::ContentBaseUrl},
      {"AnalyticsAppId", &AppConfig::AnalyticsAppId},
      {"AnalyticsReceiverUrl", &AppConfig::AnalyticsReceiverUrl},
      {"AdMediationSdkKey", &AppConfig::AdMediationSdkKey},
      {"AttributionAppToken", &AppConfig::AttributionAppToken},
      {"SupportMail", &AppConfig::SupportMail},
      {"PrivacyUrl", &AppConfig::PrivacyUrl},
      {"TermsUrl", &AppConfig::TermsUrl},
      {"CommunityUrl", &AppConfig::CommunityUrl},
      {"SocialUrl", &AppConfig::SocialUrl},
      {"StorePageUrl", &AppConfig::StorePageUrl},
      {"StoreReviewUrl", &AppConfig::StoreReviewUrl},
      {"PromotedAppUrl", &AppConfig::PromotedAppUrl},
      {"RewardedAdUnitId", &AppConfig::RewardedAdUnitId},
      {"InterstitialAdUnitId", &AppConfig::InterstitialAdUnitId},
      {"AdFillRate", &AppConfig::AdFillRate},
      {"AdLoadDelaySeconds", &AppConfig::AdLoadDelaySeconds},
      {"AdRewardedSeconds", &AppConfig::AdRewardedSeconds},
      {"AdInterstitialSeconds", &AppConfig::AdInterstitialSeconds},
      {"NotificationsAllowed", &AppConfig::NotificationsAllowed},
      {"SimCountry", &AppConfig::SimCountry},
      {"SystemLanguage", &AppConfig::SystemLanguage},
      {"ScrambleKey", &AppConfig::ScrambleKey},
      {"PackagePlayMode", &AppConfig::PackagePlayMode},
      {"PackageSourceDir", &AppConfig::PackageSourceDir},
      {"LogOn", &AppConfig::LogOn},
      {"AppId", &AppConfig::AppId},
      {"voice.enabled", &AppConfig::VoiceEnabled},
      {"voice.fallbackClipUrl", &AppConfig::VoiceFallbackClipUrl},
  };
  return fields;
}

// Words match exactly, in lower case; nullopt lets the caller tell unusable text from off.
std::optional<bool> Switch(const std::string& v) {
  if (v == "1" || v == "true" || v == "on" || v == "yes") return true;
  if (v == "0" || v == "false" || v == "off" || v == "no") return false;
  return std::nullopt;
}

}  // namespace

bool AppConfig::Set(const std::string& key, const std::string& value, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  auto it = Fields().find(key);
  if (it == Fields().end()) return fail("unknown configuration value '" + key + "'");
  AppConfig& c = Current();
  // The lambda receives the member pointer the entry holds, and T, that member's type, picks the
  // parsing branch at compile time. A refused value returns before the assignment, so the old one
  // stays.
  bool ok = std::visit(
      [&](auto member) {
        using T = std::decay_t<decltype(c.*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          c.*member = value;
        } else if constexpr (std::is_same_v<T, bool>) {
          auto on = Switch(value);
          if (!on) return false;
          c.*member = *on;
        } else {
          char* end = nullptr;
          T parsed{};
          // Base 0 makes strtol honour prefixes: "0x6B" and "107" both give 107, while "010" gives
          // 8.
          if constexpr (std::is_same_v<T, int>) parsed = static_cast<int>(std::strtol(value.c_str(), &end, 0));
          else parsed = std::strtod(value.c_str(), &end);
          // end marks the first unread character, so "1.5x" is refused for a double and "1.5" for
          // an int. Empty text needs its own test because end then already points at the
          // terminator.
          if (value.empty() || *end != '\0') return false;
          c.*member = parsed;
        }
        return true;
      },
      it->second);
  if (!ok) return fail(key + " does not take '" + value + "'");
  // The value just set may have been an address without its slash.
  c.BackendBaseUrl = WithSlash(c.BackendBaseUrl);
  c.ContentBaseUrl = WithSlash(c.ContentBaseUrl);
  return true;
}

void AppConfig::ApplyServerOverride(const std::string& url) {
  // An empty address means no override, so both stay as they are.
  if (url.empty()) return;
  Current().BackendBaseUrl = WithSlash(url);
  Current().ContentBaseUrl = WithSlash(url);
}

}  // namespace solvane
