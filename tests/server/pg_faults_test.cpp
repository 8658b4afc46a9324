// PostgreSQL going away under a running server: requests that land on a pooled connection the
// database dropped are run again on a fresh one, and /readyz tells when the database answers.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "server/support/http_client.h"
#include "server/support/json.h"
#include "server/support/tcp_relay.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

struct PgTarget {
  std::string host;
  int port = 0;
};

// Splits postgresql://USER@HOST:PORT/DB?… into the address and the rest.
std::optional<PgTarget> ParsePgUrl(const std::string& url) {
  std::smatch m;
  if (!std::regex_match(url, m, std::regex(R"(postgres(?:ql)?://([^@/]*@)?([^:/?]+):(\d+)(/.*)?)"))) return std::nullopt;
  return PgTarget{m[2], std::stoi(m[3])};
}

template <typename F>
bool Within(std::chrono::milliseconds limit, F predicate) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return predicate();
}

class PgFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    auto base = PostgresTestUrl();
    if (!base) GTEST_SKIP() << "SOLVANE_TEST_PG_URL is not set";
    auto target = ParsePgUrl(*base);
    if (!target) GTEST_SKIP() << "SOLVANE_TEST_PG_URL is not a postgresql://USER@HOST:PORT/DB URL";
    schema_ = std::make_unique<PgSchema>(*base);
    relay_ = std::make_unique<TcpRelay>(target->host, target->port);
    // The same database, reached through the relay.
    std::string through = schema_->url();
    through.replace(through.find(target->host + ":" + std::to_string(target->port)),
                    target->host.size() + 1 + std::to_string(target->port).size(),
                    "127.0.0.1:" + std::to_string(relay_->port()));
    server_ = std::make_unique<TestServer>([&](server::ServerConfig& c) {
      c.db = through;
      c.db_pool = 4;
    });
  }

  std::unique_ptr<PgSchema> schema_;
  std::unique_ptr<TcpRelay> relay_;
  std::unique_ptr<TestServer> server_;
};

TEST_F(PgFaults, ARestartedDatabaseCostsNoFailedRequest) {
  auto client = server_->Client();
  for (int i = 0; i < 8; ++i) {  // every pooled connection is in use at least once
    ASSERT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-pg-" + std::to_string(i))).status, 200);
  }
  // A restart: every open connection is cut, and the database takes new ones again.
  relay_->Cut();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  relay_->Restore();
  for (int i = 0; i < 16; ++i) {
    HttpResult r = client->Put("/api/v1/users", GemBody("dev-pg-" + std::to_string(i % 8), -1));
    ASSERT_EQ(r.status, 200) << "request " << i << ": " << r.body;
    EXPECT_EQ(ParseJson(r.body)["code"], 200) << r.body;
  }
}

TEST_F(PgFaults, ReadinessFollowsTheDatabase) {
  auto client = server_->Client();
  EXPECT_EQ(client->Get("/readyz").status, 200);
  relay_->Cut();
  EXPECT_TRUE(Within(std::chrono::seconds(8), [&] { return client->Get("/readyz").status == 503; }));
  EXPECT_EQ(client->Get("/healthz?live").status != 0, true);  // the process itself still answers
  relay_->Restore();
  EXPECT_TRUE(Within(std::chrono::seconds(8), [&] { return client->Get("/readyz").status == 200; }));
  EXPECT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-back")).status, 200);
}

TEST(Readiness, SqliteIsReady) {
  TestServer server;
  HttpResult r = server.Client()->Get("/readyz");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ParseJson(r.body)["status"], "ready");
}

}  // namespace
}  // namespace server_test
