#pragma once
// Crash reporting: uncaught exceptions and fatal signals are written to
// "<data folder>/crash.log" (time, kind, message or signal, a backtrace) before the process
// ends; the next start can find them. Install once, early.
#include <string>

namespace engine {

class CrashReporter {
 public:
  // Installs the terminate handler and the handlers of SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS.
  static void Install(const std::string& dataFolder);
  static std::string LogPath();
  // Appends one report (also used for non-fatal errors worth keeping).
  static void Record(const std::string& kind, const std::string& message);
};

}  // namespace engine
