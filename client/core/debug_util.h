#pragma once
// The app's logger over the engine log.
//  - Log / LogWarning: debug-level lines, dropped in release builds.
//  - LogError: an error line while LogOn is set. LogOn is a configuration value, on by default,
//    so errors are never lost silently.
//  - LogException: always; also appended to "MyLog.txt" in the data folder and sent to the
//    server as an exception report (engine/sdk/field_reports.h, rate-limited).
#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace solvane {

class DebugUtil {
 public:
  static bool LogOn;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogException(const std::exception& e);
};

}  // namespace solvane
