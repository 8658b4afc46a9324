// A platform without a desktop notification service: the app shows its notifications itself.
#include "engine/platform/desktop_notifications.h"

namespace engine {

bool DesktopNotifications::WindowInBackground() { return false; }

bool DesktopNotifications::Show(const std::string&, const std::string&) { return false; }

}  // namespace engine
