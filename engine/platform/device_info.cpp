/*
 * Keeps one settings object, built on first use and replaced whole by Configure and Reset; both
 * pass through WithModel, so an empty model is filled in before it is stored.
 */
#include "engine/platform/device_info.h"

#include <sys/utsname.h>

#include "engine/core/time.h"

namespace engine {
namespace {

std::string MachineDescription() {
  utsname u{};
  if (uname(&u) != 0) return "Desktop";
  // Gives, for example, "Linux x86_64 Desktop"; plain "Desktop" when uname fails.
  return std::string(u.sysname) + " " + u.machine + " Desktop";
}

DeviceSettings WithModel(DeviceSettings s) {
  if (s.model.empty()) s.model = MachineDescription();
  return s;
}

DeviceSettings& Current() {
  static DeviceSettings s = WithModel({});
  return s;
}

}  // namespace

void Device::Configure(DeviceSettings settings) { Current() = WithModel(std::move(settings)); }
void Device::Reset() { Current() = WithModel({}); }
const DeviceSettings& Device::Settings() { return Current(); }
int Device::UtcOffsetMinutes() { return WallClock::UtcOffsetMinutes(); }

}  // namespace engine
