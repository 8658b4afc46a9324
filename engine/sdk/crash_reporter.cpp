/*
 * Appends crash entries to one log file by two routes that share the path in g_path. A fatal
 * signal goes through OnSignal, which formats and writes with raw calls and then raises the signal
 * again; an uncaught exception goes through OnTerminate, which uses the ordinary Record and then
 * aborts. Record can also be called directly and returns normally. Install has to run first, since
 * it sets the path and registers both handlers.
 */
#include "engine/sdk/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>

namespace engine {
namespace {
// A fixed buffer lets the signal handler read the path without allocating. Empty means Install has
// not run.
char g_path[4096] = {0};

// Async-signal-safe writes only inside the signal handler.
void WriteRaw(int fd, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// Digits of `v` into `out` (at least `width`, zero-padded); returns the end.
char* PutNumber(char* out, long long v, int width) {
  // Digits come out lowest first and are copied back reversed, so 7 with width 2 becomes "07". `v`
  // must not be negative, and the caller adds the terminator.
  char rev[24];
  int len = 0;
  do {
    rev[len++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && len < 20);
  while (len < width) rev[len++] = '0';
  while (len > 0) *out++ = rev[--len];
  return out;
}

// "YYYY-MM-DD HH:MM:SS" (UTC) of `t`, with arithmetic only (gmtime is not async-signal-safe).
void FormatUtcStamp(std::time_t t, char* out) {
  long long secs = static_cast<long long>(t);
  long long days = secs / 86400;
  long long rest = secs % 86400;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
  // 86399 seconds, that is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  long long z = days + 719468;
  // Years are counted from 1 March here, which puts the leap day at the end of the year; an era is
  // 400 years, or 146097 days. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence
  // 1970-01-01.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long day = doy - (153 * mp + 2) / 5 + 1;
  long long month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year, so they belong to the next civil year.
  long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char* p = PutNumber(out, year, 4);
  *p++ = '-';
  p = PutNumber(p, month, 2);
  *p++ = '-';
  p = PutNumber(p, day, 2);
  *p++ = ' ';
  p = PutNumber(p, rest / 3600, 2);
  *p++ = ':';
  p = PutNumber(p, rest / 60 % 60, 2);
  *p++ = ':';
  p = PutNumber(p, rest % 60, 2);
  *p = '\0';
}

void OnSignal(int sig) {
  int fd = ::open(g_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    char stamp[32];
    FormatUtcStamp(std::time(nullptr), stamp);
    WriteRaw(fd, stamp);
    WriteRaw(fd, " crash: fatal signal ");
    char num[24];
    *PutNumber(num, sig, 1) = '\0';
    WriteRaw(fd, num);
    WriteRaw(fd, "\n");
    void* frames[64];
    int count = backtrace(frames, 64);
    // Writes straight to the descriptor without calling malloc, which may be unusable after a
    // crash.
    backtrace_symbols_fd(frames, count, fd);
    WriteRaw(fd, "\n");
    ::close(fd);
  }
  // With the default action restored, the raise ends the process by the original signal instead of
  // entering this handler again.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  std::string message = "terminate without an active exception";
  if (auto e = std::current_exception()) {
    try {
      // Rethrowing is the way to reach the exception's type and its what() text.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = std::string("uncaught exception: ") + ex.what();
    } catch (...) {
      message = "uncaught non-standard exception";
    }
  }
  CrashReporter::Record("crash", message);
  // The abort ends the process without a second entry for the same crash.
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}
}  // namespace

void CrashReporter::Install(const std::string& dataFolder) {
  std::string p = (std::filesystem::path(dataFolder) / "crash.log").string();
  // Filled before the handlers are registered, because they read it.
  std::snprintf(g_path, sizeof g_path, "%s", p.c_str());
  std::set_terminate(OnTerminate);
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, OnSignal);
}

std::string CrashReporter::LogPath() { return g_path; }

void CrashReporter::Record(const std::string& kind, const std::string& message) {
  if (!g_path[0]) return;
  std::FILE* f = std::fopen(g_path, "a");
  if (!f) return;
  std::time_t t = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::gmtime(&t));
  std::fprintf(f, "%s %s: %s\n", stamp, kind.c_str(), message.c_str());
  void* frames[64];
  int count = backtrace(frames, 64);
  // The backtrace bypasses the stdio buffer, so without this flush the frames would land ahead of
  // their header line.
  std::fflush(f);
  backtrace_symbols_fd(frames, count, fileno(f));
  std::fputs("\n", f);
  std::fclose(f);
}

}  // namespace engine
