#pragma once
// Test fixtures: a temporary folder, a settable clock, an in-process server on a free loopback
// port with a temporary SQLite file (or a PostgreSQL schema), and the PostgreSQL test URL.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/app/server_app.h"
#include "server/config/config.h"
#include "server/support/http_client.h"

namespace server_test {

// A folder under /tmp removed (with its contents) when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Unix seconds that tests set and advance; starts at 2025-03-02 12:00:00 UTC.
class FakeClock {
 public:
  static constexpr int64_t kStart = 1740916800;
  int64_t now() const { return now_.load(); }
  void Set(int64_t t) { now_.store(t); }
  void Advance(int64_t seconds) { now_.fetch_add(seconds); }
  server::UnixClock AsClock() {
    return [this] { return now_.load(); };
  }

 private:
  std::atomic<int64_t> now_{kStart};
};

// SOLVANE_TEST_PG_URL, or nothing when PostgreSQL tests should skip.
std::optional<std::string> PostgresTestUrl();

// A fresh PostgreSQL schema for one test, dropped when destroyed; url() selects it.
class PgSchema {
 public:
  explicit PgSchema(const std::string& base_url);
  ~PgSchema();
  const std::string& url() const { return url_; }
  const std::string& name() const { return name_; }

 private:
  std::string base_;
  std::string name_;
  std::string url_;
};

// Settings for tests: SQLite in `dir`, no access log, limits off, port 0.
server::ServerConfig TestConfig(const std::string& dir);

// An in-process server on 127.0.0.1 with a fake clock.
class TestServer {
 public:
  explicit TestServer(std::function<void(server::ServerConfig&)> tweak = {});
  ~TestServer();

  const std::string& url() const { return url_; }
  FakeClock& clock() { return clock_; }
  server::ServerApp& app() { return *app_; }
  const TempDir& dir() const { return dir_; }
  std::unique_ptr<HttpClient> Client() const { return std::make_unique<HttpClient>(url_); }

 private:
  TempDir dir_;
  FakeClock clock_;
  std::unique_ptr<server::ServerApp> app_;
  std::string url_;
};

// Request bodies.
std::string LoginBody(const std::string& device, int64_t claimed_gem = 0, int tz_offset = 0);
std::string GemBody(const std::string& device, int64_t gem, int update_type = 0,
                    const std::string& report_id = {});

}  // namespace server_test
