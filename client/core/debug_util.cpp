#include "client/core/debug_util.h"

#include <typeinfo>

#include "client/core/singleton.h"
#include "client/core/util.h"
#include "engine/core/log.h"
#include "engine/sdk/field_reports.h"

namespace solvane {

bool DebugUtil::LogOn = true;

void DebugUtil::Log(std::string_view message) {
#ifndef NDEBUG
  engine::Log::Write(engine::LogLevel::Debug, message);
#else
  (void)message;
#endif
}

void DebugUtil::LogWarning(std::string_view message) {
#ifndef NDEBUG
  engine::Log::Write(engine::LogLevel::Warning, message);
#else
  (void)message;
#endif
}

void DebugUtil::LogError(std::string_view message) {
  if (!LogOn) return;
  engine::Log::Write(engine::LogLevel::Error, fmt::format("<color=red>Debug(Error):{}</color>", message));
}

void DebugUtil::LogException(const std::exception& e) {
  // C++ exceptions carry no stack trace; the exception's type stands where the trace's last
  // segment would, which is what a reader of the log needs to find the throwing site.
  std::string where = ShortTypeName(typeid(e));
  Util::SaveLogFile(fmt::format("Exception-->{}\n,Exception:{}", where, e.what()));
  engine::Log::Write(engine::LogLevel::Error, fmt::format("<color=red>Debug(Exception):{}\n,Exception:{}</color>", where, e.what()));
  engine::FieldReports::ReportException(fmt::format("{}: {}", where, e.what()), engine::FieldReports::CurrentBacktrace());
}

}  // namespace solvane
