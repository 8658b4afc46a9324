#pragma once
// The app's command line:
//   solvane [--headless] [--data DIR] [--server URL] [--script FILE] [--device NAME]
//           [--scale F] [--device-id ID] [--speed N] [--screenshot-on-exit FILE]
//           [--config FILE] [--seed N] [--from-notification[=ID]] [--list-notifications]
//           [--set KEY=VALUE]... [--download-rate BYTES_PER_SECOND] [--server-control PROGRAM]
//           [--script-from LINE] [--clock-shift HOURS] [--open CHARACTER[:CHAPTER[:ENTRY]]]
//           [--server-data DIR]
// Unknown options are errors, so a typo never silently runs with defaults.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// `--open CHARACTER[:CHAPTER[:ENTRY]]`: the character by name, its chapter (a number in its
// Chapters, 1 being the first, or a chapter name; empty: the first) and an entry of that
// chapter by its "order" label (empty: the chapter's first). The entry is everything after the
// second ':'.
struct OpenTarget {
  std::string character;
  std::string chapter;
  std::string entry;
};

// Splits the text of --open; std::nullopt with `error` for an empty character, or an empty
// chapter followed by an entry.
std::optional<OpenTarget> ParseOpenTarget(const std::string& text, std::string& error);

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
  // --set KEY=VALUE: configuration values overriding the configuration file, in order.
  std::vector<std::pair<std::string, std::string>> settings;
  double downloadRate = 0;     // each downloaded file at most this many bytes a second (0: no limit)
  std::string serverControl;   // scenarios: a program run as `PROGRAM stop|start` by `server`
  int scriptFrom = 0;          // scenarios: run the script from this line (a relaunch goes on)
  double clockShiftHours = 0;  // the wall clock starts moved forward by this much
  // --open: preview a character's chat from a point of its story (see OpenTarget).
  std::optional<OpenTarget> open;
  std::string serverDataDir = "server-data";  // --server-data: the local server's data folder (preview gems)
  std::vector<std::string> arguments;  // the command line as given, program first
};

struct ParsedOptions {
  std::optional<AppOptions> options;
  std::string error;  // set when options is empty
};

ParsedOptions ParseAppOptions(int argc, const char* const* argv);
// The usage text printed by --help and after an error.
std::string AppUsage();
// The command line of a new process going on with a scenario: `options.arguments` without
// their --script-from / --clock-shift, then the continuation's line, clock shift (added to
// the one this process started with) and configuration overrides as --set.
std::vector<std::string> ContinuationArguments(const AppOptions& options, int fromLine, double clockShiftHours,
                                               const std::vector<std::pair<std::string, std::string>>& config);

}  // namespace engine
