#pragma once
// Where the server's event log (start, stop, warnings, errors — everything but the access
// log) goes: stderr (the default, what a service manager's journal collects) or a file that
// can be reopened after rotation, as text lines or as one JSON object a line for log shippers:
// {"ts":"…Z","level":"info","msg":"…"}. Process-wide: it takes over the engine log's output
// while it lives.
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/core/log.h"

namespace server {

class EventLog {
 public:
  // `target`: "stderr" or a file path (appended). Throws std::runtime_error naming the file
  // when it cannot be opened.
  EventLog(const std::string& target, bool json);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Opens the file path again (after a rotation moved it away). Throws std::runtime_error
  // naming the file when it cannot be opened (the old file stays in use).
  void Reopen();

 private:
  void Write(engine::LogLevel level, std::string_view message);

  std::string target_;
  bool json_;
  bool takes_over_ = false;  // false: plain text on stderr, left to the engine log
  std::mutex mutex_;
  std::FILE* file_ = nullptr;
};

}  // namespace server
