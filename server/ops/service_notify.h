#pragma once
// Readiness and stop notices for a service manager that asks for them: when NOTIFY_SOCKET is
// set (a Type=notify service), "READY=1" once the server listens and "STOPPING=1" when it
// begins to shut down are sent to that datagram socket. Without the variable nothing happens.
#include <string_view>

namespace server {

// Sends one notice ("READY=1", "STOPPING=1", …). Returns false when no manager asked for
// notices or the socket could not be reached (the server runs on either way).
bool NotifyServiceManager(std::string_view state);

}  // namespace server
