/*
 * Writes a report to a log file when the process is about to die, by two linked routes. An
 * uncaught exception reaches OnTerminate, which records its message and aborts; the SIGABRT then
 * reaches OnSignal, so that crash leaves two entries. Both routes use g_path, which Install fills
 * before it sets the handlers.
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
// A fixed buffer lets the signal handler read the path without allocating. Until Install fills it,
// Record does nothing.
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

void OnSignal(int sig) {
  int fd = ::open(g_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    WriteRaw(fd, "fatal signal ");
    char num[16];
    int len = 0;
    // The number is converted by hand because snprintf is not async-signal-safe. Digits come out
    // lowest first, so 10 is held as '0', '1' and then reversed.
    int v = sig;
    char rev[16];
    do {
      rev[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0 && len < 15);
    for (int i = 0; i < len; ++i) num[i] = rev[len - 1 - i];
    num[len] = '\0';
    WriteRaw(fd, num);
    WriteRaw(fd, "\n");
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    WriteRaw(fd, "\n");
    ::close(fd);
  }
  // Restoring the default action first lets the raised signal end the process with its original
  // cause instead of entering this handler again.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnTerminate() {
  std::string message = "terminate without an active exception";
  // Rethrowing gives access to the exception's type and message; the pointer is null when
  // terminate was called with no exception active.
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = std::string("uncaught exception: ") + ex.what();
    } catch (...) {
      message = "uncaught non-standard exception";
    }
  }
  CrashReporter::Record("crash", message);
  std::abort();
}
}  // namespace

void CrashReporter::Install(const std::string& dataFolder) {
  std::string p = (std::filesystem::path(dataFolder) / "crash.log").string();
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
  // The frames bypass the stdio buffer, so the heading must be flushed first or it would land
  // after them.
  std::fflush(f);
  backtrace_symbols_fd(frames, count, fileno(f));
  std::fputs("\n", f);
  std::fclose(f);
}

}  // namespace engine
