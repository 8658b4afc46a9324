/*
 * Keeps a pointer to the current entry of a fixed profile table; SetProfile moves the pointer, and
 * the size, density and safe area are derived from it at each call.
 */
#include "engine/platform/screen.h"

#include "engine/core/log.h"

namespace engine {
namespace {

// Profile() dereferences this pointer unchecked, so kDefaultProfile must name an entry of the
// table.
const DeviceProfile*& Current() {
  static const DeviceProfile* profile = FindDeviceProfile(Screen::kDefaultProfile);
  return profile;
}

}  // namespace

const std::vector<DeviceProfile>& DeviceProfiles() {
  // Lookups hand out pointers into this vector; they stay valid because it is const and static.
  static const std::vector<DeviceProfile> profiles = {
      {"phone", 1080, 1920, {}, 420},
      {"notch", 1080, 2340, {.top = 132, .bottom = 66}, 440},
      {"tablet", 1536, 2048, {}, 264},
  };
  return profiles;
}

const DeviceProfile* FindDeviceProfile(const std::string& name) {
  for (const auto& p : DeviceProfiles()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

bool Screen::SetProfile(const std::string& name) {
  const DeviceProfile* p = FindDeviceProfile(name);
  if (!p) {
    std::string known;
    for (const auto& d : DeviceProfiles()) known += (known.empty() ? "" : ", ") + d.name;
    Log::Error("unknown device profile \"{}\" (known: {}); keeping \"{}\"", name, known, Profile().name);
    return false;
  }
  Current() = p;
  return true;
}

const DeviceProfile& Screen::Profile() { return *Current(); }
int Screen::Width() { return Profile().width; }
int Screen::Height() { return Profile().height; }
float Screen::Dpi() { return Profile().dpi; }

ScreenRect Screen::SafeArea() {
  const DeviceProfile& p = Profile();
  const SafeInsets& in = p.insets;
  // For "notch" this gives {0, 66, 1080, 2142}, since 2340 - 132 - 66 = 2142.
  return ScreenRect{in.left, in.bottom, p.width - in.left - in.right, p.height - in.top - in.bottom};
}

}  // namespace engine
