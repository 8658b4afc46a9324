/*
 * Takes over the engine's log output when a file is named or JSON is asked for, and otherwise
 * leaves the engine's logging untouched. While in charge, it receives messages through a sink that
 * calls Write, which stamps each in UTC and writes it under the mutex. The destructor gives output
 * back to stderr.
 */
#include "server/ops/event_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fmt/format.h>

#include "server/ops/json_text.h"

namespace server {

namespace {

const char* LevelText(engine::LogLevel level) {
  switch (level) {
    case engine::LogLevel::Debug: return "debug";
    case engine::LogLevel::Info: return "info";
    case engine::LogLevel::Warning: return "warning";
    case engine::LogLevel::Error: return "error";
  }
  return "info";
}

std::FILE* OpenAppend(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) throw std::runtime_error(fmt::format("event_log: cannot open {}: {}", path, std::strerror(errno)));
  return file;
}

}  // namespace

EventLog::EventLog(const std::string& target, bool json) : target_(target), json_(json) {
  bool to_file = !target.empty() && target != "stderr";
  if (!to_file && !json) return;
  // Opened before the engine's settings are touched: if this throws, the destructor will not run,
  // and there is nothing to undo.
  file_ = to_file ? OpenAppend(target) : stderr;
  takes_over_ = true;
  engine::Log::SetStderr(false);
  engine::Log::SetSink([this](engine::LogLevel level, std::string_view message) { Write(level, message); });
}

EventLog::~EventLog() {
  if (!takes_over_) return;
  // The sink captures this object, so it is removed before the file is closed.
  engine::Log::SetSink(nullptr);
  engine::Log::SetStderr(true);
  std::lock_guard lock(mutex_);
  if (file_ != stderr) std::fclose(file_);
}

void EventLog::Reopen() {
  if (!takes_over_ || file_ == stderr) return;
  // Opened before the old file is closed, so a failure throws with the old one still in use.
  std::FILE* fresh = OpenAppend(target_);
  std::lock_guard lock(mutex_);
  std::fclose(file_);
  file_ = fresh;
}

void EventLog::Write(engine::LogLevel level, std::string_view message) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string line;
  if (json_) {
    line = fmt::format(R"({{"ts":"{}.{:03}Z","level":"{}","msg":)", stamp, ms, LevelText(level));
    AppendJsonString(line, message);
    line += "}\n";
  } else {
    line = fmt::format("{}.{:03}Z [{}] {}\n", stamp, ms, LevelText(level), message);
  }
  std::lock_guard lock(mutex_);
  std::fputs(line.c_str(), file_);
  // Flushed after every line, so a message does not wait in the stdio buffer.
  std::fflush(file_);
}

}  // namespace server
