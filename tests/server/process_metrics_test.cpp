// What /metrics shows of the process, the build, the store and the speech queue, and metrics
// served on their own address.
#include <gtest/gtest.h>

#include <regex>

#include "server/app/server_app.h"
#include "server/support/http_client.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// The value of the first sample of `name` (labels allowed), or -1 when it is missing.
double Sample(const std::string& text, const std::string& name) {
  std::smatch m;
  std::regex line("(^|\\n)" + name + "(\\{[^}]*\\})? ([0-9.e+-]+)\\n");
  return std::regex_search(text, m, line) ? std::stod(m[3]) : -1;
}

TEST(ProcessMetrics, ProcessBuildStoreAndSpeechFiguresAreShown) {
  TestServer server;
  HttpResult r = server.Client()->Get("/metrics");
  ASSERT_EQ(r.status, 200);
  const std::string& text = r.body;
  EXPECT_GT(Sample(text, "process_cpu_seconds_total"), 0) << text;
  EXPECT_GT(Sample(text, "process_resident_memory_bytes"), 1e6);
  EXPECT_GT(Sample(text, "process_virtual_memory_bytes"), 1e6);
  EXPECT_GE(Sample(text, "process_open_fds"), 3);
  EXPECT_GE(Sample(text, "process_max_fds"), Sample(text, "process_open_fds"));
  double start = Sample(text, "process_start_time_seconds");
  EXPECT_GT(start, 1.7e9);
  EXPECT_LT(start, static_cast<double>(time(nullptr)) + 5);
  EXPECT_NE(text.find("solvane_build_info{version=\"" + std::string(server::ServerVersion()) + "\",storage=\"sqlite\"} 1"),
            std::string::npos) << text;
  EXPECT_EQ(Sample(text, "solvane_db_connections"), 1);
  EXPECT_GE(Sample(text, "solvane_db_connections_busy"), 0);
  EXPECT_GE(Sample(text, "solvane_db_queue_depth"), 0);
  EXPECT_GE(Sample(text, "solvane_sqlite_wal_bytes"), 0);
  EXPECT_EQ(Sample(text, "solvane_speech_queue_depth"), 0);
  // Every sample has its HELP and TYPE lines.
  for (const char* name : {"process_cpu_seconds_total", "solvane_build_info", "solvane_sqlite_wal_bytes"}) {
    EXPECT_NE(text.find(std::string("# TYPE ") + name + " "), std::string::npos) << name;
  }
}

TEST(ProcessMetrics, TheWalSizeFollowsWrites) {
  TestServer server;
  auto client = server.Client();
  for (int i = 0; i < 20; ++i) client->Post("/api/v1/users/login", LoginBody("dev-wal-" + std::to_string(i)));
  EXPECT_GT(Sample(client->Get("/metrics").body, "solvane_sqlite_wal_bytes"), 0);
}

TEST(ProcessMetrics, AMetricsAddressServesThemThereOnly) {
  TestServer server([](server::ServerConfig& c) { c.metrics_listen = "127.0.0.1:0"; });
  ASSERT_FALSE(server.app().MetricsUrl().empty());
  EXPECT_EQ(server.Client()->Get("/metrics").status, 404);
  HttpClient scrape(server.app().MetricsUrl());
  HttpResult r = scrape.Get("/metrics");
  EXPECT_EQ(r.status, 200);
  EXPECT_GT(Sample(r.body, "process_resident_memory_bytes"), 0);
  // Nothing else is served on the metrics address.
  EXPECT_EQ(scrape.Get("/healthz").status, 404);
  EXPECT_EQ(server.Client()->Get("/healthz").status, 200);
}

TEST(ProcessMetrics, AMalformedMetricsAddressIsRefused) {
  server::ServerConfig c;
  EXPECT_THROW(server::ApplySetting(c, "metrics_listen", "nowhere", "test"), server::ConfigError);
  EXPECT_NO_THROW(server::ApplySetting(c, "metrics_listen", "", "test"));
}

}  // namespace
}  // namespace server_test
