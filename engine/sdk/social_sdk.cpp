/*
 * Appends one timestamped line per event to the log file whose path Init sets; until then LogEvent
 * returns without writing, though ActivateApp still counts the activation.
 */
#include "engine/sdk/social_sdk.h"

#include <filesystem>
#include <fstream>

#include "engine/core/time.h"

namespace engine {

SocialSdk& SocialSdk::Instance() {
  static SocialSdk s;
  return s;
}

void SocialSdk::Init(const std::string& dataFolder, std::function<void()> onReady) {
  _initialized = true;
  _path = (std::filesystem::path(dataFolder) / "social_events.log").string();
  // Runs last, with the path already set, so the callback can log events itself.
  if (onReady) onReady();
}

void SocialSdk::ActivateApp() {
  ++_activations;
  LogEvent("activate_app");
}

void SocialSdk::LogEvent(const std::string& name, const std::string& detail) {
  if (!_initialized || _path.empty()) return;
  std::ofstream out(_path, std::ios::app);
  out << ToUnixSeconds(WallClock::UtcNow()) << ' ' << name;
  if (!detail.empty()) out << ' ' << detail;
  out << '\n';
}

AdMediationSdk& AdMediationSdk::Instance() {
  static AdMediationSdk a;
  return a;
}

}  // namespace engine
