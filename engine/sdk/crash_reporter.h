#pragma once
// Crash reporting: uncaught exceptions and fatal signals are written to
// "<data folder>/crash.log" before the process ends; the next start sends them to the server
// (field_reports.h). An entry is a line "YYYY-MM-DD HH:MM:SS KIND: MESSAGE" (UTC; KIND
// "crash" for both an uncaught exception and a fatal signal, "fatal signal N" as the message)
// followed by the backtrace, one frame a line, and an empty line. Older builds wrote a signal
// as a bare "fatal signal N" line. Install once, early.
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
