#include "engine/sdk/field_reports.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/platform/app_info.h"
#include "engine/platform/data_folder.h"
#include "engine/sdk/analytics.h"

namespace engine {
namespace {

constexpr std::string_view kMark = "#reported ";
constexpr std::string_view kOldSignalHeader = "fatal signal ";
constexpr const char* kCrashReport = "CrashReport";
constexpr const char* kExceptionReport = "ExceptionReport";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "YYYY-MM-DD HH:MM:SS " at the start of `line`.
bool StartsWithStamp(std::string_view line) {
  static constexpr std::string_view shape = "0000-00-00 00:00:00 ";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '0' ? !IsDigit(line[i]) : line[i] != shape[i]) return false;
  }
  return true;
}

bool IsOldSignalHeader(std::string_view line) {
  if (line.substr(0, kOldSignalHeader.size()) != kOldSignalHeader) return false;
  std::string_view number = line.substr(kOldSignalHeader.size());
  if (number.empty()) return false;
  for (char c : number) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::string IsoStamp(std::string_view logStamp) {
  std::string out(logStamp.substr(0, 19));
  out[10] = 'T';
  return out + "Z";
}

std::string UtcNowIso() {
  DateTime t = WallClock::UtcDateTime();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

// Length of the longest prefix of `text` no longer than `limit` that does not split a UTF-8
// character.
size_t Utf8Prefix(const std::string& text, size_t limit) {
  if (limit >= text.size()) return text.size();
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// `text` with the data folder written "<data>" and the home folder "~": paths in messages and
// frames keep their shape without naming the person's account.
std::string WithoutHome(std::string text) {
  auto replaceAll = [&text](const std::string& from, const std::string& to) {
    if (from.size() < 2) return;  // "/" or nothing
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replaceAll(DataFolder::Path(), "<data>");
  if (const char* home = std::getenv("HOME")) replaceAll(home, "~");
  return text;
}

AnalyticsProperties ReportProperties(const std::string& message, const std::string& backtrace,
                                     const std::string& occurred) {
  return {{"message", FieldReports::Truncate(WithoutHome(message), FieldReports::kMaxMessageBytes)},
          {"backtrace", FieldReports::Truncate(WithoutHome(backtrace), FieldReports::kMaxBacktraceBytes)},
          {"app_version", AppInfo::Version()},
          {"occurred", occurred}};
}

// Appends "#reported N" in one write, so a crash leaves the line whole or absent; on a line
// of its own when the log ends in a torn line.
bool AppendMark(const std::string& path, size_t upTo, bool newLineFirst) {
  std::string line(newLineFirst ? "\n" : "");
  line.append(kMark).append(std::to_string(upTo)).push_back('\n');
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  bool whole = n == static_cast<ssize_t>(line.size());
  if (whole) whole = ::fsync(fd) == 0;
  ::close(fd);
  return whole;
}

// Rewrites a long log without the entries already queued (they live in the queue journal), so
// the log stays small over many crashes; the unreported entries keep their order and the
// rewritten log starts unmarked. The replacement is atomic: a failure leaves the old log whole.
void CompactLog(const std::string& path, std::string& text, CrashLogContents& log) {
  size_t keepFrom = text.size();
  for (const CrashLogEntry& e : log.entries) {
    if (e.offset >= log.reportedUpTo) {
      keepFrom = e.offset;
      break;
    }
  }
  // The old marks count bytes of the old log: they go, and the new log starts unmarked.
  std::string kept;
  for (size_t at = keepFrom; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line = std::string_view(text).substr(at, end - at);
    if (!line.starts_with(kMark)) kept.append(line);
    at = end;
  }
  std::string error;
  if (!WriteFileAtomically(path, kept, &error)) {
    Log::Warning("crash log {} could not be shortened ({}); it is kept as it is", path, error);
    return;
  }
  text = std::move(kept);
  log = ParseCrashLog(text);
}

struct ExceptionState {
  std::map<std::string, long long> counts;  // by message, at most kMaxExceptionKinds
  long long unreported = 0;                 // occurrences of messages beyond the limit
  std::vector<AnalyticsProperties> waiting;  // made before analytics was ready
};

ExceptionState& Exceptions() {
  static ExceptionState s;
  return s;
}

bool IsPowerOfTen(long long n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// Queues the reports that waited for analytics; keeps them while it is not ready.
void SendWaiting() {
  ExceptionState& s = Exceptions();
  if (s.waiting.empty() || !Analytics::IsInitialized()) return;
  auto waiting = std::move(s.waiting);
  s.waiting.clear();
  for (const auto& props : waiting) Analytics::Report(kExceptionReport, props);
}

}  // namespace

CrashLogContents ParseCrashLog(std::string_view text) {
  CrashLogContents out;
  CrashLogEntry* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t offset = pos;
    pos = end + 1;
    if (line.empty()) continue;
    if (line.substr(0, kMark.size()) == kMark) {
      std::string_view number = line.substr(kMark.size());
      size_t value = 0;
      auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (ec == std::errc() && ptr == number.data() + number.size()) out.reportedUpTo = value;
      current = nullptr;
      continue;
    }
    if (StartsWithStamp(line)) {
      CrashLogEntry e;
      e.offset = offset;
      e.occurred = IsoStamp(line);
      std::string_view rest = line.substr(20);
      // "crash: MESSAGE" keeps the message; another kind stays in front of it.
      if (rest.substr(0, 7) == "crash: ") rest.remove_prefix(7);
      e.message = std::string(rest);
      out.entries.push_back(std::move(e));
      current = &out.entries.back();
    } else if (IsOldSignalHeader(line)) {
      CrashLogEntry e;
      e.offset = offset;
      e.message = std::string(line);
      out.entries.push_back(std::move(e));
      current = &out.entries.back();
    } else if (current) {
      current->backtrace.append(line).push_back('\n');
    }
  }
  return out;
}

std::string FieldReports::Truncate(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  static constexpr std::string_view cut = "\n[cut]";
  if (limit <= cut.size()) return text.substr(0, Utf8Prefix(text, limit));
  const size_t room = limit - cut.size();
  size_t keep = text.rfind('\n', room);
  if (keep == std::string::npos || keep == 0) keep = Utf8Prefix(text, room);
  return text.substr(0, keep) + std::string(cut);
}

int FieldReports::SendPendingCrashes(const std::string& crashLogPath) {
  SendWaiting();
  if (crashLogPath.empty() || !Analytics::IsInitialized()) return 0;
  auto read = ReadWholeFile(crashLogPath);
  if (!read) return 0;
  std::string text = std::move(*read);
  CrashLogContents log = ParseCrashLog(text);
  if (log.reportedUpTo > text.size()) log.reportedUpTo = 0;  // a mark of some other log
  if (text.size() > kCompactLogBytes && log.reportedUpTo > 0) CompactLog(crashLogPath, text, log);
  size_t markAt = text.size();
  int queued = 0;
  for (const CrashLogEntry& e : log.entries) {
    if (e.offset < log.reportedUpTo) continue;
    if (queued == kMaxCrashReportsPerStart) {
      markAt = e.offset;  // the rest go at the next start
      break;
    }
    if (!Analytics::Report(kCrashReport, ReportProperties(e.message, e.backtrace, e.occurred))) {
      Log::Error("crash report from {} could not be queued; it is sent at the next start", crashLogPath);
      markAt = e.offset;
      break;
    }
    ++queued;
  }
  if (queued == 0) return 0;
  if (!AppendMark(crashLogPath, markAt, !text.empty() && text.back() != '\n')) {
    Log::Error("crash log {} cannot be marked as reported ({}); its crashes may be reported again", crashLogPath,
               std::strerror(errno));
  }
  Log::Info("{} crash report(s) from the last run queued for the server", queued);
  Analytics::Flush();
  return queued;
}

void FieldReports::ReportException(const std::string& message, const std::string& backtrace) {
  if (!MainThread::IsMainThread()) {
    MainThread::Post([message, backtrace] { ReportException(message, backtrace); });
    return;
  }
  ExceptionState& s = Exceptions();
  const std::string key = Truncate(message, kMaxMessageBytes);
  auto it = s.counts.find(key);
  if (it == s.counts.end()) {
    if (static_cast<int>(s.counts.size()) >= kMaxExceptionKinds) {
      if (s.unreported++ == 0) {
        Log::Warning("more than {} different exceptions in this run; further ones are not reported", kMaxExceptionKinds);
      }
      return;
    }
    it = s.counts.emplace(key, 0).first;
  }
  const long long count = ++it->second;
  if (!IsPowerOfTen(count)) return;
  AnalyticsProperties props = ReportProperties(key, backtrace, UtcNowIso());
  props["count"] = count;
  SendWaiting();
  if (!Analytics::IsInitialized()) {
    s.waiting.push_back(std::move(props));
    return;
  }
  Analytics::Report(kExceptionReport, props);
}

std::string FieldReports::CurrentBacktrace() {
  void* frames[64];
  int count = backtrace(frames, 64);
  char** names = backtrace_symbols(frames, count);
  std::string out;
  if (!names) return out;
  for (int i = 1; i < count; ++i) out.append(names[i]).push_back('\n');  // from the caller on
  std::free(names);
  return out;
}

void FieldReports::Reset() { Exceptions() = ExceptionState{}; }

}  // namespace engine
