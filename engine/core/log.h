#pragma once
// One process-wide log: every line goes to stderr and, once a folder is set, to a
// rotating file "solvane.log" in it. Thread-safe. Formatting uses fmt.
#include <fmt/format.h>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info, Warning, Error };

class Log {
 public:
  // Lines below this level are dropped (default Info; Debug in debug builds).
  static void SetLevel(LogLevel level);
  static LogLevel Level();
  // Starts writing to DIR/solvane.log; the file is rotated to solvane.log.1 past 1 MiB.
  static void SetFolder(const std::string& dir);
  // A receiver of every line that passes the level filter (tests; a server's own log
  // output). Empty = none.
  static void SetSink(std::function<void(LogLevel, std::string_view)> sink);
  // Also print to stderr (default true; tests may turn it off to keep output quiet).
  static void SetStderr(bool on);
  static void Write(LogLevel level, std::string_view message);

  template <typename... A>
  static void Debug(fmt::format_string<A...> f, A&&... a) { Emit(LogLevel::Debug, f, std::forward<A>(a)...); }
  template <typename... A>
  static void Info(fmt::format_string<A...> f, A&&... a) { Emit(LogLevel::Info, f, std::forward<A>(a)...); }
  template <typename... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) { Emit(LogLevel::Warning, f, std::forward<A>(a)...); }
  template <typename... A>
  static void Error(fmt::format_string<A...> f, A&&... a) { Emit(LogLevel::Error, f, std::forward<A>(a)...); }

 private:
  template <typename... A>
  static void Emit(LogLevel level, fmt::format_string<A...> f, A&&... a) {
    if (level < Level()) return;
    Write(level, fmt::format(f, std::forward<A>(a)...));
  }
};

}  // namespace engine
