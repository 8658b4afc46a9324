/*
 * Turns answered requests into log lines and keeps the file writes off the request path. Write
 * formats a line in the caller's thread and appends it to a shared buffer; a flusher thread,
 * started by the constructor when logging is on, swaps the buffer out and writes it. One mutex
 * guards the buffer and the stop flag, another the file, so a slow disk does not hold up Write.
 */
#include "server/ops/access_log.h"

#include <pthread.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fmt/format.h>

#include "server/ops/json_text.h"

namespace server {

std::string ShortDeviceId(std::string_view id) {
  if (id.empty()) return {};
  // A 20-character id keeps 6 characters, an 8-character id 4, and a 1-character id none, leaving
  // just the ellipsis.
  size_t keep = std::min<size_t>(6, id.size() / 2);
  return std::string(id.substr(0, keep)) + "\xE2\x80\xA6";  // "…"
}

namespace {

// A value safe for one key=value field: printable ASCII without spaces, quotes or backslashes
// is kept; anything else is escaped, so a request cannot forge log lines.
void AppendValue(std::string& out, std::string_view v) {
  if (v.empty()) {
    out += '-';
    return;
  }
  for (unsigned char c : v) {
    if (c > 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // A space becomes \x20, and a multi-byte UTF-8 character gives one escape per byte.
      out += fmt::format("\\x{:02x}", c);
    }
  }
}

}  // namespace

AccessLog::AccessLog(const std::string& target, bool json) : target_(target), json_(json) {
  if (target.empty() || target == "off") return;
  if (target == "stderr") {
    file_ = stderr;
  } else if (target == "stdout") {
    file_ = stdout;
  } else {
    file_ = std::fopen(target.c_str(), "a");
    if (!file_) {
      throw std::runtime_error(fmt::format("access_log: cannot open {}: {}", target, std::strerror(errno)));
    }
    owns_file_ = true;
  }
  // Set before the thread starts and not changed afterwards, so Write can test it without a lock.
  enabled_ = true;
  flusher_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "access-log");
    FlushLoop();
  });
}

AccessLog::~AccessLog() {
  if (!enabled_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    cv_.notify_all();
  }
  flusher_.join();
  // Picks up lines added after the flusher's last swap; the thread is already joined, so nothing
  // else is writing the file for it.
  Flush();
  if (owns_file_) std::fclose(file_);
}

void AccessLog::Write(const AccessRecord& r) {
  if (!enabled_) return;
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string line;
  if (json_) {
    std::string device = r.device.empty() ? std::string() : ShortDeviceId(r.device);
    line = fmt::format(R"({{"ts":"{}.{:03}Z","kind":"access","remote":)", stamp, ms);
    AppendJsonString(line, r.remote);
    line += R"(,"method":)";
    AppendJsonString(line, r.method);
    line += R"(,"path":)";
    AppendJsonString(line, r.path);
    line += R"(,"route":)";
    AppendJsonString(line, r.route);
    line += fmt::format(R"(,"status":{},"bytes":{},"us":{},"device":)", r.status, r.bytes, r.micros);
    AppendJsonString(line, device);
    line += "}\n";
  } else {
    line = fmt::format("access ts={}.{:03}Z remote=", stamp, ms);
    AppendValue(line, r.remote);
    line += " method=";
    AppendValue(line, r.method);
    line += " path=";
    AppendValue(line, r.path);
    line += " route=";
    AppendValue(line, r.route);
    line += fmt::format(" status={} bytes={} us={} device=", r.status, r.bytes, r.micros);
    if (r.device.empty()) {
      line += '-';
    } else {
      // Shortened here rather than with ShortDeviceId, because AppendValue would escape the bytes
      // of the ellipsis.
      AppendValue(line, r.device.substr(0, std::min<size_t>(6, r.device.size() / 2)));
      line += "\xE2\x80\xA6";
    }
    line += '\n';
  }
  std::lock_guard lock(mutex_);
  buffer_ += line;
  // Past 64 KiB the flusher is woken before its 200 ms wait ends. Nothing is dropped or blocked,
  // so the buffer can grow beyond this size.
  if (buffer_.size() > (1 << 16)) cv_.notify_one();
}

void AccessLog::Flush() {
  std::string pending;
  {
    std::lock_guard lock(mutex_);
    // The swap keeps mutex_ held briefly; it is released before file_mutex_ is taken, so the two
    // are never nested.
    pending.swap(buffer_);
  }
  std::lock_guard file_lock(file_mutex_);
  if (!pending.empty() && file_) {
    std::fwrite(pending.data(), 1, pending.size(), file_);
    std::fflush(file_);
  }
}

void AccessLog::Reopen() {
  if (!owns_file_) return;
  std::FILE* fresh = std::fopen(target_.c_str(), "a");
  if (!fresh) throw std::runtime_error(fmt::format("access_log: cannot open {}: {}", target_, std::strerror(errno)));
  // Flush locks file_mutex_ itself, so it has to run before the lock below is taken.
  Flush();
  std::lock_guard file_lock(file_mutex_);
  std::fclose(file_);
  file_ = fresh;
}

void AccessLog::FlushLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    cv_.wait_for(lock, std::chrono::milliseconds(200));
    // Flush locks mutex_ too, so holding it here would deadlock. An early or spurious wake only
    // means an earlier flush.
    lock.unlock();
    Flush();
    lock.lock();
  }
}

}  // namespace server
