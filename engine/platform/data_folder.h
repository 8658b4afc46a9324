#pragma once
// The app's persistent data folder: preferences, records, caches and logs live under it.
// `--data DIR` picks it; otherwise $XDG_DATA_HOME/NAME, or ~/.local/share/NAME when
// XDG_DATA_HOME is unset or not absolute (NAME: the folder name of the app's identity).
// Path() creates the folder when it is missing; a folder that cannot be created is logged
// (with its path) and still returned, so callers fail on their own file operations with a
// clear error. Main thread.
#include <string>

namespace engine {

class DataFolder {
 public:
  static const std::string& Path();
  // Uses `dir` from now on (an empty text means the default).
  static void Set(const std::string& dir);
  // Reads `--data DIR` (or `--data=DIR`) from a command line; returns true when it was given.
  // A `--data` with no value is logged and ignored.
  static bool ApplyCommandLine(int argc, const char* const* argv);
  // The folder used when none is set, from the environment at the time of the call.
  static std::string DefaultPath();
  // A path inside the folder ("prefs.db" -> "<data>/prefs.db").
  static std::string File(const std::string& relative);
};

}  // namespace engine
