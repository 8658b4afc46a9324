/*
 * Formats log lines and sends them to stderr, a file and an optional sink, all configured in one
 * shared LogState. Write holds the state's mutex from the level test through the sink call, so
 * lines from different threads do not interleave. After each file write it checks the size and
 * rotates if needed.
 */
#include "engine/core/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "engine/core/file_io.h"

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
#ifdef NDEBUG
  LogLevel level = LogLevel::Info;
#else
  LogLevel level = LogLevel::Debug;
#endif
  std::string path;
  std::FILE* file = nullptr;
  bool toStderr = true;
  std::function<void(LogLevel, std::string_view)> sink;
};

LogState& State() {
  static LogState s;
  return s;
}

constexpr long kRotateBytes = 1 << 20;

const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void RotateIfLarge(LogState& s) {
  // Called just after an append, so ftell gives the end of the file, counting what earlier runs
  // left in it. The line that crosses the limit therefore stays in the old file.
  if (!s.file || std::ftell(s.file) < kRotateBytes) return;
  std::fclose(s.file);
  ReplaceFile(s.path, s.path + ".1");  // the one earlier log is replaced
  // If reopening fails, `file` is null and Write carries on with its other outputs.
  s.file = std::fopen(s.path.c_str(), "a");
}

}  // namespace

void Log::SetLevel(LogLevel level) { std::lock_guard l(State().mutex); State().level = level; }
LogLevel Log::Level() { return State().level; }
void Log::SetStderr(bool on) { std::lock_guard l(State().mutex); State().toStderr = on; }

void Log::SetSink(std::function<void(LogLevel, std::string_view)> sink) {
  std::lock_guard l(State().mutex);
  State().sink = std::move(sink);
}

void Log::SetFolder(const std::string& dir) {
  auto& s = State();
  std::lock_guard l(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  // An empty folder name turns file logging off, the old file being closed already.
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  s.path = (std::filesystem::path(dir) / "solvane.log").string();
  s.file = std::fopen(s.path.c_str(), "a");
}

void Log::Write(LogLevel level, std::string_view message) {
  auto& s = State();
  std::lock_guard l(s.mutex);
  if (level < s.level) return;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  std::string line = fmt::format("{} [{}] {}\n", stamp, LevelName(level), message);
  if (s.toStderr) std::fputs(line.c_str(), stderr);
  if (s.file) {
    std::fputs(line.c_str(), s.file);
    std::fflush(s.file);
    RotateIfLarge(s);
  }
  // The sink gets the bare message without stamp or level text. It runs with the mutex held, so it
  // must not log or call the locking setters: std::mutex is not recursive.
  if (s.sink) s.sink(level, message);
}

}  // namespace engine
