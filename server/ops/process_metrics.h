#pragma once
// The usual process gauges in Prometheus text, read from /proc/self: CPU seconds, resident and
// virtual memory, open and allowed descriptors, and the start time.
#include <string>

namespace server {

// Appends process_cpu_seconds_total, process_resident_memory_bytes,
// process_virtual_memory_bytes, process_open_fds, process_max_fds and
// process_start_time_seconds (figures that cannot be read are left out).
void RenderProcessMetrics(std::string& out);

}  // namespace server
