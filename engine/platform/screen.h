#pragma once
// The screen the app believes it runs on. On the desktop a device profile (`--device NAME`)
// fixes the screen's pixel size, safe area and density; the window shows that screen scaled.
// Main thread.
#include <string>
#include <vector>

namespace engine {

// Pixels cut off each edge of the screen by notches, rounded corners and gesture bars.
struct SafeInsets {
  int top = 0, bottom = 0, left = 0, right = 0;
  bool operator==(const SafeInsets&) const = default;
};

// A rectangle in screen pixels with the origin at the BOTTOM-LEFT corner of the screen and
// y growing upwards, the way phone engines report screen rectangles: the safe area's y is
// the bottom inset, and the top inset is height - (y + safe height).
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct DeviceProfile {
  std::string name;
  int width = 0, height = 0;  // portrait, in pixels
  SafeInsets insets;
  float dpi = 0;
};

// Every known profile: "phone" (1080 x 1920, 16:9, no insets), "notch" (1080 x 2340 with a
// notch at the top and a gesture bar at the bottom), "tablet" (1536 x 2048).
const std::vector<DeviceProfile>& DeviceProfiles();
// The profile of that name, or nullptr.
const DeviceProfile* FindDeviceProfile(const std::string& name);

class Screen {
 public:
  static constexpr const char* kDefaultProfile = "phone";

  // Switches to a named profile; an unknown name is logged (listing the known ones) and
  // leaves the current profile in place.
  static bool SetProfile(const std::string& name);
  static const DeviceProfile& Profile();

  static int Width();
  static int Height();
  static float Dpi();
  // The part of the screen no cut-out covers (bottom-left origin, see ScreenRect).
  static ScreenRect SafeArea();
};

}  // namespace engine
