#pragma once
// The app's single door to product analytics: named events with a small parameter map, and
// per-player user properties. Events go to the analytics service (engine/sdk/analytics.h)
// and, when the social-network SDK is initialised, to its app-event log as well.
//
// Every event carries "packageName" = the package identifier unless the caller set it.
// Logging never fails towards the caller: before the analytics service is initialised,
// events are dropped. Main thread.
#include <cstdint>
#include <string>

#include "client/core/singleton.h"
#include "client/services/log_event_type.h"
#include "client/services/user_property.h"
#include "engine/sdk/analytics_value.h"

namespace solvane {

// Event parameters / user properties by name; values are text, integers, reals or flags:
//   LogNormalEvent(LogEventType::LikeRole, {{"type", "Swap"}, {"role", name}});
using LogParams = engine::AnalyticsProperties;

class LogEventManager : public SingletonClass<LogEventManager> {
 public:
  // Device properties (Language, Region, Platform, Version, PackageName, DeviceType),
  // LastLoginTime; on the first launch (no preference "FirstLaunchTime") also
  // FirstLaunchTime, the earliest interstitial time "KeyName_CanShowInterstitialTime" (now
  // + 4 h, UTC text) and "FirstLaunchTime" itself (saved at once); then GetInstallReferrer().
  void Init() override;

  // Debug line "LogEvent: " + the name, then LogNormal.
  void LogNormalEvent(LogEventType type, LogParams param = {});
  // The same as LogNormalEvent.
  void LogEvent(LogEventType type, LogParams param = {}) { LogNormalEvent(type, std::move(param)); }
  // Adds "packageName" unless present, tracks the event, and logs it with the social-network
  // SDK when that is initialised.
  void LogNormal(const std::string& eventName, LogParams param);

  void SetUserProperty(UserProperty key, engine::AnalyticsValue value);
  void SetUserProperty(const LogParams& properties);
  // Adds a number to the property.
  void AddUserProperty(UserProperty key, engine::AnalyticsValue value);

  // "ChapterIndex_" + role with every space removed = chapterIndex.
  void SetRoleChatDuration(const std::string& role, int chapterIndex);
  // "AiRoleChatCount_" + role with every space removed, add 1.
  void AddAiRoleChatCount(const std::string& role);

  // Asks the install-referrer service; when the answer arrives (main thread): a failure logs
  // GetInstallReferrerFailed {"error"}, no referrer logs InstallReferrerEmpty, otherwise
  // GetInstallReferrer {"installReferrer"} and the properties ReferrerSource and
  // ReferrerCampaine from the parsed text.
  void GetInstallReferrer();

  // "Zere Dev" → "ZereDev".
  static std::string WithoutSpaces(const std::string& text);

 private:
  friend class SingletonClass<LogEventManager>;
  LogEventManager() = default;
};

}  // namespace solvane
