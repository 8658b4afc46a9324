#pragma once
// The whole service in one object: storage (migrated at construction), the gem ledger, the
// routes, metrics, access log and the network layer. The command line and the tests start it
// the same way.
#include <memory>
#include <string>

#include "server/config/config.h"
#include "server/ledger/gem_ledger.h"

namespace server {

class Store;
class Router;

class ServerApp {
 public:
  // Opens the store and runs migrations. Throws StoreError, ConfigError or std::runtime_error
  // with a message naming the setting or file at fault.
  explicit ServerApp(ServerConfig config, UnixClock clock = SystemUnixClock());
  ~ServerApp();
  ServerApp(const ServerApp&) = delete;
  ServerApp& operator=(const ServerApp&) = delete;

  // Starts listening. Throws std::runtime_error when the address cannot be bound.
  void Start();
  // Graceful stop: no new connections, requests in flight finish (up to shutdown_grace_ms),
  // queued storage work completes. Idempotent.
  void Stop();
  // After a log rotation or a certificate renewal (SIGHUP): reopens the access log file and
  // loads the TLS certificate again for new connections; open connections stay. Throws
  // std::runtime_error naming what could not be reloaded (the rest is still reloaded; what
  // failed keeps its old state).
  void Reload();

  // Purges the analytics events past events_retention_days now (the service does it hourly);
  // returns how many were deleted.
  int64_t PurgeExpiredEvents();

  std::string BaseUrl() const;  // "http://127.0.0.1:PORT"
  // Where /metrics is served when metrics_listen is set ("http://HOST:PORT"), else "".
  std::string MetricsUrl() const;
  int port() const;
  GemLedger& ledger();
  Store& store();
  Router& router();              // to add routes before Start
  const ServerConfig& config() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The server's version text.
const char* ServerVersion();

}  // namespace server
