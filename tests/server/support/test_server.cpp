#include "server/support/test_server.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/core/log.h"

namespace server_test {

TempDir::TempDir() {
  char tmpl[] = "/tmp/solvane-server-test-XXXXXX";
  // mkdtemp writes the final name over the X's, hence a local array and not a string literal.
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::optional<std::string> PostgresTestUrl() {
  const char* v = std::getenv("SOLVANE_TEST_PG_URL");
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

namespace {

void ExecOrThrow(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    // Copied first, because PQfinish frees the connection's message.
    std::string msg = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("postgresql test database: " + msg);
  }
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  PGresult* r = PQexec(c, sql.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  std::string msg = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("postgresql test database: " + msg);
}

}  // namespace

PgSchema::PgSchema(const std::string& base_url) : base_(base_url) {
  std::random_device rd;
  name_ = fmt::format("t_{}_{:08x}", getpid(), rd());
  ExecOrThrow(base_, fmt::format("CREATE SCHEMA {}", name_));
  // "%3D" is an escaped "=", so the whole of -csearch_path=NAME is the value of `options`, and
  // unqualified table names resolve to this schema. base_ has to be in URL form; "&" is used when
  // it already has parameters.
  url_ = base_ + (base_.find('?') == std::string::npos ? "?" : "&") +
         fmt::format("options=-csearch_path%3D{}", name_);
}

PgSchema::~PgSchema() {
  try {
    ExecOrThrow(base_, fmt::format("DROP SCHEMA IF EXISTS {} CASCADE", name_));
  } catch (...) {
  }
}

server::ServerConfig TestConfig(const std::string& dir) {
  server::ServerConfig c;
  c.listen = "127.0.0.1:0";
  c.data_dir = dir;
  c.access_log = "off";
  c.rate_limit_device = 0;
  c.rate_limit_address = 0;
  c.economy.new_accounts_per_address = 0;
  c.economy.welcomes_per_address = 0;
  c.economy.ai_replies_per_address = 0;
  c.max_connections_per_address = 0;
  c.shutdown_grace_ms = 2000;
  c.threads = 2;
  return c;
}

TestServer::TestServer(std::function<void(server::ServerConfig&)> tweak) {
  engine::Log::SetLevel(engine::LogLevel::Warning);
  server::ServerConfig c = TestConfig(dir_.path());
  if (tweak) tweak(c);
  // The clock function points at clock_, which is declared before app_ and so outlives it.
  app_ = std::make_unique<server::ServerApp>(c, clock_.AsClock());
  app_->Start();
  url_ = app_->BaseUrl();
}

TestServer::~TestServer() { app_->Stop(); }

std::string LoginBody(const std::string& device, int64_t claimed_gem, int tz_offset) {
  return fmt::format(
      R"({{"ta_id":"ta-{0}","device_id":"{0}","gem":{1},"tz_offset":{2},"app_id":"com.solvane.app","app_version":"1.3.1"}})",
      device, claimed_gem, tz_offset);
}

std::string GemBody(const std::string& device, int64_t gem, int update_type, const std::string& report_id) {
  std::string body = fmt::format(R"({{"gem":{},"device_id":"{}")", gem, device);
  // 0 leaves the field out, so an explicit 0 cannot be sent with this helper.
  if (update_type) body += fmt::format(R"(,"update_type":{})", update_type);
  if (!report_id.empty()) body += fmt::format(R"(,"report_id":"{}")", report_id);
  return body + "}";
}

}  // namespace server_test
