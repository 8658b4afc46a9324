#pragma once
// The app's command line:
//   solvane [--headless] [--data DIR] [--server URL] [--script FILE] [--device NAME]
//           [--scale F] [--device-id ID] [--speed N] [--screenshot-on-exit FILE]
//           [--config FILE] [--seed N] [--from-notification[=ID]] [--list-notifications]
// Unknown options are errors, so a typo never silently runs with defaults.
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
  bool headless = false;
  std::string dataDir;         // empty: the default data folder
  std::string serverUrl;       // empty: from the app configuration
  std::string scriptPath;      // a scenario to run (headless automation)
  std::string device = "phone";
  float scale = 0.45f;         // window size relative to the device's pixels
  std::string deviceId;        // fixes the device identity
  double speed = 1.0;          // headless: engine time runs this many times faster than real time
  std::string screenshotOnExit;
  std::string configPath;      // app configuration file (empty: the default)
  std::optional<unsigned long long> seed;  // seeds the random source
  // Launched by tapping a local notification (optionally which one): the launch intent.
  bool fromNotification = false;
  int notificationId = 0;
  bool listNotifications = false;  // print the data folder's notification schedule and exit
  bool help = false;
};

struct ParsedOptions {
  std::optional<AppOptions> options;
  std::string error;  // set when options is empty
};

ParsedOptions ParseAppOptions(int argc, const char* const* argv);
// The usage text printed by --help and after an error.
std::string AppUsage();

}  // namespace engine
