/*
 * Sends named events and user properties to the analytics service. Init sets the device and launch
 * properties, then starts the install-referrer query, whose answer comes back through a callback
 * and is reported with the same event and property calls. Events given by type are turned into a
 * name and pass through LogNormal, which also copies them to the social SDK once that is
 * initialised. The class holds no state of its own here; the first-launch marker lives in the
 * preferences.
 */
#include "client/services/log_event_manager.h"

#include <chrono>

#include "client/core/debug_util.h"
#include "client/core/util.h"
#include "client/data/pref_keys.h"
#include "client/services/install_referrer_text.h"
#include "engine/core/time.h"
#include "engine/platform/app_info.h"
#include "engine/platform/device_info.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/install_referrer.h"
#include "engine/sdk/social_sdk.h"

namespace solvane {

// Removes only the space character; tabs and other white space stay.
std::string LogEventManager::WithoutSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

void LogEventManager::Init() {
  const std::string& model = engine::Device::Model();
  // DeviceType has two outcomes: a model containing "iPad" gives "iPad", and everything else, an
  // unknown model included, gives "Phone".
  SetUserProperty(LogParams{
      {UserPropertyName(UserProperty::Language), engine::Device::SystemLanguage()},
      {UserPropertyName(UserProperty::Region), engine::Device::CultureName()},
      {UserPropertyName(UserProperty::Platform), engine::AppInfo::kPlatformName},
      {UserPropertyName(UserProperty::Version), engine::AppInfo::Version()},
      {UserPropertyName(UserProperty::PackageName), engine::AppInfo::Identifier()},
      {UserPropertyName(UserProperty::DeviceType), model.find("iPad") != std::string::npos ? "iPad" : "Phone"},
  });

  // Read once, so that on a first launch LastLoginTime and FirstLaunchTime carry the same text and
  // the advert time lies exactly four hours after it.
  const auto now = engine::WallClock::UtcNow();
  const std::string nowText = Util::FormatUtcTime(engine::WallClock::ToUtc(now));
  SetUserProperty(UserProperty::LastLoginTime, nowText);

  engine::Prefs& prefs = engine::Prefs::Instance();
  // The stored key itself marks that a first launch has happened. While it is missing, each start
  // counts as the first and moves the advert time forward again, hence the immediate Save after
  // both values are set.
  if (!prefs.HasKey(PrefKeys::FirstLaunchTime)) {
    SetUserProperty(UserProperty::FirstLaunchTime, nowText);
    // The first interstitial advert may show four hours after the first launch.
    prefs.SetString(PrefKeys::CanShowInterstitialTime,
                    Util::FormatUtcTime(engine::WallClock::ToUtc(now + std::chrono::hours(4))));
    prefs.SetString(PrefKeys::FirstLaunchTime, nowText);
    prefs.Save();
  }
  GetInstallReferrer();
}

void LogEventManager::LogNormalEvent(LogEventType type, LogParams param) {
  const char* name = LogEventTypeName(type);
  DebugUtil::Log(std::string("LogEvent: ") + name);
  LogNormal(name, std::move(param));
}

void LogEventManager::LogNormal(const std::string& eventName, LogParams param) {
  // `param` is this call's own copy, so adding the key does not touch the caller's map. A value
  // the caller set wins.
  if (!param.count("packageName")) param["packageName"] = engine::AppInfo::Identifier();
  engine::Analytics::Track(eventName, param);
  engine::SocialSdk& social = engine::SocialSdk::Instance();
  if (social.IsInitialized()) {
    // The social SDK takes the parameters as one text, such as "type=Swap, role=Ann". Separators
    // inside a value are not escaped.
    std::string detail;
    for (const auto& [key, value] : param) {
      if (!detail.empty()) detail += ", ";
      detail += key + "=" + value.ToString();
    }
    social.LogEvent(eventName, detail);
  }
}

void LogEventManager::SetUserProperty(UserProperty key, engine::AnalyticsValue value) {
  engine::Analytics::UserSet({{UserPropertyName(key), std::move(value)}});
}

void LogEventManager::SetUserProperty(const LogParams& properties) { engine::Analytics::UserSet(properties); }

void LogEventManager::AddUserProperty(UserProperty key, engine::AnalyticsValue value) {
  engine::Analytics::UserAdd({{UserPropertyName(key), std::move(value)}});
}

// Stores the chapter index, not a length of time. Each role has its own property: "Zere Dev" at
// chapter 3 sets "ChapterIndex_ZereDev" to 3. Role names that differ only in spaces share one.
void LogEventManager::SetRoleChatDuration(const std::string& role, int chapterIndex) {
  engine::Analytics::UserSet({{"ChapterIndex_" + WithoutSpaces(role), chapterIndex}});
}

void LogEventManager::AddAiRoleChatCount(const std::string& role) {
  engine::Analytics::UserAdd({{"AiRoleChatCount_" + WithoutSpaces(role), 1}});
}

void LogEventManager::GetInstallReferrer() {
  // The callback captures nothing and looks the manager up when the answer arrives, because the
  // manager may be gone by then; in that case the answer is dropped.
  engine::InstallReferrer::Query([](engine::InstallReferrerDetails details) {
    if (!LogEventManager::Exists()) return;
    LogEventManager& self = LogEventManager::Instance();
    DebugUtil::Log("Install referrer details received!");
    // Tested before the referrer, so a failed query is reported with its error and not as an empty
    // referrer.
    if (details.failed) {
      self.LogNormalEvent(LogEventType::GetInstallReferrerFailed, {{"error", details.error}});
      return;
    }
    if (!details.referrer) {
      self.LogNormalEvent(LogEventType::InstallReferrerEmpty);
      return;
    }
    self.LogNormalEvent(LogEventType::GetInstallReferrer, {{"installReferrer", *details.referrer}});
    InstallReferrerSource source = ParseInstallReferrer(*details.referrer);
    DebugUtil::Log("Source: " + source.Source);
    DebugUtil::Log("Campaign: " + source.Campaign);
    // Both properties are set even when the text lacks the key: "utm_source=google-play" alone
    // sends "google-play" and an empty campaign.
    self.SetUserProperty(UserProperty::ReferrerSource, source.Source);
    self.SetUserProperty(UserProperty::ReferrerCampaine, source.Campaign);
  });
}

}  // namespace solvane
