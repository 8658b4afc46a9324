// Desktop notifications on Linux: libnotify sends them over the session bus to whichever
// notification daemon the desktop runs (org.freedesktop.Notifications).
#include "engine/platform/desktop_notifications.h"

#include <SDL.h>
#include <libnotify/notify.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/platform/app_info.h"
#include "engine/platform/install_layout.h"
#include "engine/platform/platform_mode.h"

namespace engine {
namespace {

constexpr int kIconSize = 128;  // pixels of the launcher icon handed to the daemon

// A session bus this process can reach without starting one: the address in the environment
// or the per-user socket. (Without either, the bus library would try to launch a bus itself.)
bool SessionBusReachable() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

// libnotify is set up once, with the app's name; false when it cannot be.
bool Ready() {
  static const bool ready = [] {
    if (!SessionBusReachable()) {
      Log::Info("desktop notifications: no session bus; the app shows them itself");
      return false;
    }
    if (!notify_init(AppInfo::Name().c_str())) {
      Log::Warning("desktop notifications: cannot start libnotify; the app shows them itself");
      return false;
    }
    return true;
  }();
  return ready;
}

}  // namespace

bool DesktopNotifications::WindowInBackground() {
  if (PlatformMode::IsHeadless() || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  return SDL_GetKeyboardFocus() == nullptr;
}

bool DesktopNotifications::Show(const std::string& title, const std::string& text) {
  if (PlatformMode::IsHeadless() || !Ready()) return false;
  const std::string icon = InstallLayout::IconFile(AppInfo::Identifier(), kIconSize).value_or(AppInfo::Identifier());
  NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), icon.c_str());
  // The daemon groups it with the app's launcher (the desktop entry carries the identifier).
  notify_notification_set_hint_string(n, "desktop-entry", AppInfo::Identifier().c_str());
  GError* error = nullptr;
  const bool shown = notify_notification_show(n, &error);
  if (!shown) {
    Log::Warning("desktop notifications: not shown ({}); the app shows it itself",
                 error && error->message ? error->message : "refused");
  }
  if (error) g_error_free(error);
  g_object_unref(G_OBJECT(n));
  return shown;
}

}  // namespace engine
