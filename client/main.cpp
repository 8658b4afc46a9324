// solvane: the app. See `solvane --help` and README.md.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "client/core/app_config.h"
#include "client/core/app_identity.h"
#include "client/core/debug_util.h"
#include "client/core/device_config.h"
#include "client/startup/app_boot.h"
#include "client/startup/preview_start.h"
#include "engine/app/application.h"
#include "engine/core/folder_lock.h"
#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/sdk/local_notifications.h"

int main(int argc, char** argv) {
  // Before anything reads it: the data folder's name, the window title, the version reported.
  engine::AppInfo::Set(solvane::AppIdentity());
  auto parsed = engine::ParseAppOptions(argc, argv);
  if (!parsed.options) {
    std::fprintf(stderr, "solvane: %s\n%s", parsed.error.c_str(), engine::AppUsage().c_str());
    return 2;
  }
  engine::AppOptions options = *parsed.options;
  if (options.help) {
    std::fputs(engine::AppUsage().c_str(), stdout);
    return 0;
  }
  if (options.listNotifications) {
    engine::DataFolder::Set(options.dataDir);
    std::fputs(engine::LocalNotifications::DescribeFile(engine::LocalNotifications::SchedulePath()).c_str(), stdout);
    return 0;
  }
  // A preview runs on a data folder of its own, never the player's.
  const bool previewFolderGiven = !options.dataDir.empty();
  if (options.open) options.dataDir = solvane::PreviewDataFolder(options.dataDir);
  // One app per data folder: a second one would rewrite the same documents and records.
  std::string error;
  const std::string folder = options.dataDir.empty() ? engine::DataFolder::Path() : options.dataDir;
  switch (engine::FolderLock::Acquire(folder, &error)) {
    case engine::FolderLock::Outcome::Acquired:
      break;
    case engine::FolderLock::Outcome::HeldByAnother:
      std::fprintf(stderr, "solvane: the app is already open (data folder %s); this one leaves.\n", folder.c_str());
      if (!options.headless)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Solvane", "Solvane is already open.", nullptr);
      return 3;
    case engine::FolderLock::Outcome::Failed:
      engine::Log::Warning("the data folder cannot be locked ({}); going on without the lock", error);
      break;
  }
  if (options.open && options.scriptFrom == 0 && !solvane::EmptyPreviewFolder(folder, previewFolderGiven, error)) {
    std::fprintf(stderr, "solvane: --open: %s\n", error.c_str());
    return 2;
  }
  error.clear();
  // Reading the configuration makes the resource manager's scene objects, whose teardown at
  // exit runs before the engine ever started and crashes: errors from here on leave without
  // static teardown (nothing is open that needs saving yet).
  auto leave = [](int status) {
    std::fflush(nullptr);
    std::_Exit(status);
  };
  if (!solvane::AppConfig::Load(options.configPath, &error)) engine::Log::Error("configuration: {}", error);
  solvane::AppConfig::ApplyServerOverride(options.serverUrl);
  for (const auto& [key, value] : options.settings)
    if (!solvane::AppConfig::Set(key, value, &error)) {
      std::fprintf(stderr, "solvane: --set %s=%s: %s\n", key.c_str(), value.c_str(), error.c_str());
      leave(2);
    }
  solvane::AppConfig::Current().DeviceIdOverride = options.deviceId;
  if (options.open)
    if (int status = solvane::PreparePreview(options)) leave(status);
  solvane::ConfigureDevice(solvane::AppConfig::Current());
  solvane::DebugUtil::LogOn = solvane::AppConfig::Current().LogOn;
  engine::LocalNotifications::Instance().SetPermissionAnswer(solvane::AppConfig::Current().NotificationsAllowed);
  if (options.fromNotification)
    engine::LocalNotifications::Instance().SetLaunchIntent(engine::NotificationIntent{options.notificationId});

  engine::Application app(options);
  // A scenario's `config KEY VALUE`: read by the app where it looks the value up next.
  app.SetConfigHook([](const std::string& key, const std::string& value, std::string& why) {
    if (!solvane::AppConfig::Set(key, value, &why)) return false;
    solvane::ConfigureDevice(solvane::AppConfig::Current());
    return true;
  });
  return app.Run(solvane::BootApp);
}
