#pragma once
// The structured access log: one line of key=value pairs per answered request, buffered and
// flushed by a background thread (at most every 200 ms), so logging costs no disk write per
// request. Device ids are shortened, never written whole.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace server {

struct AccessRecord {
  std::string_view remote;
  std::string_view method;
  std::string_view path;
  std::string_view route;
  int status = 0;
  uint64_t bytes = 0;
  int64_t micros = 0;
  std::string_view device;  // full id; shortened when written
};

// At most the first 6 characters (and never more than half of the id), then "…"; empty stays empty.
std::string ShortDeviceId(std::string_view id);

class AccessLog {
 public:
  // `target`: "off", "stderr", "stdout" or a file path (appended). `json` writes each record
  // as one JSON object a line instead of key=value pairs. Throws std::runtime_error naming
  // the file when it cannot be opened.
  explicit AccessLog(const std::string& target, bool json = false);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  bool enabled() const { return enabled_; }
  void Write(const AccessRecord& r);
  void Flush();
  // Opens the file path again (after a log rotation moved it away); records buffered so far go
  // to the old file. Throws std::runtime_error naming the file when it cannot be opened (the
  // old file stays in use). Nothing happens for "off", "stderr" and "stdout".
  void Reopen();

 private:
  void FlushLoop();

  std::string target_;
  bool json_ = false;
  bool enabled_ = false;   // set once at construction
  std::FILE* file_ = nullptr;
  bool owns_file_ = false;
  std::mutex file_mutex_;  // held while writing to or replacing file_
  std::mutex mutex_;       // guards buffer_ and stop_
  std::condition_variable cv_;
  std::string buffer_;
  bool stop_ = false;
  std::thread flusher_;
};

}  // namespace server
