#pragma once
// Field reports: the app's crash and exception reports reach the server through the durable
// analytics queue (Analytics::Report, events of kind "report").
//
// Crashes. SendPendingCrashes() reads the crash log (crash_reporter.h) and queues one
// "CrashReport" for each entry not reported yet, then appends the mark "#reported N" to the
// log: every entry that begins before byte N has been queued. The mark is written only once
// the queue journal holds all of them, so a crash is never lost; a relaunch finds them marked
// and sends none. Entries the crash handler appends meanwhile begin after N and go out at the
// next start. The marks live in the log itself, so a log deleted or replaced starts unmarked
// (a mark beyond the log's end is ignored). A log grown past kCompactLogBytes is rewritten
// without the entries already reported, so it does not grow without bound. At most
// kMaxCrashReportsPerStart go per start (a long log of an older build goes over a few
// starts, in order, none lost).
//
// Exceptions. ReportException() queues an "ExceptionReport" for an exception the app caught
// and logged. Per process, a message is sent the first time it is seen; repeats are counted
// and sent again (with the count) when the count reaches 10, 100, 1000, ... At most
// kMaxExceptionKinds different messages are reported; others are only counted and logged
// once. Reports made before analytics is ready wait in memory (under the same limits) and go
// out with the next SendPendingCrashes() or ReportException() after it is.
//
// Properties: "message" (at most kMaxMessageBytes), "backtrace" (at most kMaxBacktraceBytes,
// cut at a line end), "app_version", "occurred" (UTC "YYYY-MM-DDTHH:MM:SSZ"; "" when an old
// log does not say) and, for exceptions, "count". Nothing else of the device or the player is
// added: what is sent is what the crash log or the error log already holds, with the data
// folder written "<data>" and the home folder "~".
//
// Main thread; ReportException may be called from any thread (it posts to the main thread).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One crash as the crash log holds it.
struct CrashLogEntry {
  size_t offset = 0;      // byte where its first line begins
  std::string occurred;   // "YYYY-MM-DDTHH:MM:SSZ", or "" when the entry has no time
  std::string message;    // "uncaught exception: ...", "fatal signal 11", ...
  std::string backtrace;  // the lines after the first, one frame a line
};

struct CrashLogContents {
  std::vector<CrashLogEntry> entries;  // in log order, marked ones included
  size_t reportedUpTo = 0;             // from the last "#reported N" mark (0 without one)
};

// Reads a crash log's text. Lines before the first entry and empty lines are skipped.
CrashLogContents ParseCrashLog(std::string_view text);

class FieldReports {
 public:
  static constexpr size_t kMaxMessageBytes = 1024;
  static constexpr size_t kMaxBacktraceBytes = 4096;
  static constexpr int kMaxExceptionKinds = 5;
  static constexpr int kMaxCrashReportsPerStart = 20;
  // A log longer than this is rewritten without its reported entries at the next start.
  static constexpr size_t kCompactLogBytes = 64 * 1024;

  // Queues the crashes of the log at `crashLogPath` not reported yet and marks them; also
  // sends exception reports that waited for analytics. Returns the number of crash reports
  // queued (0 when the log is missing, fully reported, or analytics cannot queue them yet).
  static int SendPendingCrashes(const std::string& crashLogPath);

  // Reports an exception the app caught; `backtrace` is where it was caught.
  static void ReportException(const std::string& message, const std::string& backtrace);
  // The calling thread's stack from the caller on, one frame a line.
  static std::string CurrentBacktrace();

  // `text` cut to at most `limit` bytes at a line end (or, for one long line, at a UTF-8
  // character boundary), with "\n[cut]" appended when anything was left out.
  static std::string Truncate(const std::string& text, size_t limit);

  // Forgets the per-process counts and the waiting reports (a new process).
  static void Reset();
};

}  // namespace engine
