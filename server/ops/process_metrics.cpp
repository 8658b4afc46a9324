/*
 * Reads the kernel's figures afresh on each call and appends them as metric text. The sources are
 * checked separately, so one that cannot be opened costs only the figures that depend on it.
 */
#include "server/ops/process_metrics.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

namespace server {

namespace {

void Gauge(std::string& out, const char* name, const char* type, const char* help, double value) {
  out += fmt::format("# HELP {} {}\n# TYPE {} {}\n{} {}\n", name, help, name, type, name, value);
}

// The system's boot time in Unix seconds (the "btime" line of /proc/stat), or -1.
double BootTime() {
  std::ifstream in("/proc/stat");
  std::string key;
  double value = 0;
  while (in >> key) {
    if (key == "btime" && in >> value) return value;
    // Drops the rest of the line, so that only the first word of a line is compared with the key.
    in.ignore(1 << 20, '\n');
  }
  return -1;
}

}  // namespace

void RenderProcessMetrics(std::string& out) {
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
  // /proc/self/stat: fields after the parenthesised command name; utime and stime are fields
  // 14 and 15, starttime 22, vsize 23 and rss 24 (counting from 1).
  std::ifstream stat_file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  // The command name may itself hold spaces and parentheses, so only the last ')' marks its end.
  size_t close = stat.rfind(')');
  // ticks is a divisor below, and sysconf returns -1 on failure.
  if (close != std::string::npos && ticks > 0) {
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0, start = 0, vsize = 0, rss = 0;
    // Starts at 3 because the text after ") " begins with the third field.
    for (int index = 3; fields >> field; ++index) {
      if (index == 14) utime = std::stod(field);
      if (index == 15) stime = std::stod(field);
      if (index == 22) start = std::stod(field);
      if (index == 23) vsize = std::stod(field);
      if (index == 24) rss = std::stod(field);
    }
    // Both times are in clock ticks: at 100 a second, utime 250 and stime 50 give 3 seconds.
    Gauge(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent in seconds.",
          (utime + stime) / ticks);
    // rss counts pages and needs the page size; vsize is in bytes already.
    Gauge(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.", rss * page);
    Gauge(out, "process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.", vsize);
    // starttime counts ticks since boot: boot 1,700,000,000 and 12,345 ticks at 100 a second give
    // 1,700,000,123.45.
    if (double boot = BootTime(); boot >= 0) {
      Gauge(out, "process_start_time_seconds", "gauge", "Start time of the process since the Unix epoch in seconds.",
            boot + start / ticks);
    }
  }
  std::error_code ec;
  double open = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    ++open;
  }
  // An error partway also ends the loop, so ec is checked again rather than reporting a partial
  // count.
  if (!ec) Gauge(out, "process_open_fds", "gauge", "Number of open file descriptors.", open);
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    Gauge(out, "process_max_fds", "gauge", "Maximum number of open file descriptors.",
          static_cast<double>(limit.rlim_cur));
  }
}

}  // namespace server
