#pragma once
// Notifications through the desktop's notification service, for the moments the app's own
// window is not in front of the player. On Linux desktops the notification goes over D-Bus
// to the session's notification daemon (desktop_notifications_libnotify.cpp); builds for
// other platforms (the browser) have no such service (desktop_notifications_none.cpp) and
// the app shows its notifications itself. Headless runs never reach the desktop. Main thread.
#include <string>

namespace engine {

class DesktopNotifications {
 public:
  // True when the app has a window on a real display and that window does not have the
  // keyboard focus (another window is in front, or the window is minimised).
  static bool WindowInBackground();
  // Hands one notification (title, body text) to the desktop, with the app's launcher icon.
  // False, logged, when there is no notification service or it refused it.
  static bool Show(const std::string& title, const std::string& text);
};

}  // namespace engine
