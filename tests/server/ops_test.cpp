// Operations: health, metrics, the analytics receiver, rate limits, the access log, TLS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/support/json.h"
#include "server/support/sync.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// Checks the running server from an operator's side: health, metrics text, stored analytics
// events, rate limits, the access log file and TLS. Tests that need other settings hand TestServer
// a function that edits the configuration before the server starts, such as small bursts or
// certificate paths. Where a response cannot show what was stored, the ledger is read directly.
// The metrics, rate limit and access log tests expect exact totals, so adding a request to one of
// them changes the numbers it must find.
TEST(Health, AnswersOkWhileStorageWorks) {
  TestServer server;
  HttpResult r = server.Client()->Get("/healthz");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ParseJson(r.body)["status"], "ok");
}

TEST(Metrics, CountRequestsByRouteAndStatusAndGems) {
  TestServer server;
  auto client = server.Client();
  client->Post("/api/v1/users/login", LoginBody("dev-m"));
  client->Put("/api/v1/users", GemBody("dev-m", -3));
  client->Put("/api/v1/users", GemBody("dev-m", 5, 1));
  // Refused with 400 but still counted: the route has two requests with status 200 and one with
  // 400, which gives the duration count of 3.
  client->Put("/api/v1/users", "nonsense");
  std::string text = client->Get("/metrics").body;
  for (const char* line : {
           "solvane_http_requests_total{route=\"login\",status=\"200\"} 1\n",
           "solvane_http_requests_total{route=\"gem_update\",status=\"200\"} 2\n",
           "solvane_http_requests_total{route=\"gem_update\",status=\"400\"} 1\n",
           "solvane_http_request_duration_seconds_count{route=\"gem_update\"} 3\n",
           "solvane_http_request_duration_seconds_bucket{route=\"login\",le=\"+Inf\"} 1\n",
           "solvane_gems_granted_total 25\n",  // welcome 20 + daily 5
           "solvane_gems_spent_total 3\n",
       }) {
    // The newline is part of the searched text, so a count of 1 is not matched by 10 or 12.
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

TEST(EventsReceiver, StoresABatchOnceAndAcknowledgesResends) {
  TestServer server;
  auto client = server.Client();
  // The three events differ on purpose: one has its time as text, one as a number, and the last
  // has neither time nor properties.
  std::string batch = R"({"device_id":"dev-ev","distinct_id":"d-1","batch_id":"b-42","events":[)"
                      R"({"name":"AppStart","time":"2025-03-02 12:00:00","properties":{"first":true}},)"
                      R"({"name":"Gem","kind":"user_set","time":1740916800,"properties":{"Gem":20}},)"
                      R"({"name":"GainGem"}]})";
  auto first = ParseJson(client->Post("/api/v1/events", batch).body);
  EXPECT_EQ(first["code"], 200);
  EXPECT_EQ(first["data"]["accepted"], 3);
  auto again = ParseJson(client->Post("/api/v1/events", batch).body);
  EXPECT_EQ(again["code"], 200);
  // The batch is recognised by its batch_id for this device and still answered with 200; the
  // ledger below holds 3 events and not 6.
  EXPECT_EQ(again["data"]["duplicate"], true);
  auto& ledger = server.app().ledger();
  auto read = Sync<server::EventsOutcome>([&](auto d) { ledger.ReadEvents("dev-ev", 100, d); });
  ASSERT_EQ(read.events.size(), 3u);
  EXPECT_EQ(read.events[0].name, "AppStart");
  EXPECT_EQ(read.events[0].distinct_id, "d-1");
  EXPECT_EQ(read.events[1].kind, "user_set");
  // A numeric time is stored as its decimal text.
  EXPECT_EQ(read.events[1].time, "1740916800");
  EXPECT_EQ(ParseJson(read.events[1].properties_json)["Gem"], 20);
  // Properties left out of the event are stored as an empty object, so readers can parse the field
  // in any case.
  EXPECT_EQ(read.events[2].properties_json, "{}");
}

TEST(EventsReceiver, AcceptsBatchesLargerThanTheJsonLimitUpToItsOwn) {
  TestServer server;
  std::string events;
  // Each event takes 139 bytes plus a comma, so 900 of them come to about 126,000 bytes, nearly
  // twice the 65536 allowed for other JSON bodies.
  for (int i = 0; i < 900; ++i) {
    events += (i ? "," : "") + std::string(R"({"name":"Tick","properties":{"pad":")") +
              std::string(100, 'x') + "\"}}";
  }
  std::string batch = R"({"device_id":"dev-big","batch_id":"b-1","events":[)" + events + "]}";
  // Guards the premise: if the events were made smaller, the test would no longer go past the
  // general limit.
  ASSERT_GT(batch.size(), 65536u);
  HttpResult r = server.Client()->Post("/api/v1/events", batch);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(ParseJson(r.body)["data"]["accepted"], 900);
}

TEST(RateLimits, RefuseBurstsPerDeviceAndPerAddress) {
  TestServer server([](server::ServerConfig& c) {
    c.rate_limit_device = 0.001;  // practically no refill during the test
    c.rate_limit_device_burst = 3;
    c.rate_limit_address = 0.001;
    c.rate_limit_address_burst = 8;
  });
  auto client = server.Client();
  std::vector<long> statuses;
  for (int i = 0; i < 5; ++i) statuses.push_back(client->Post("/api/v1/users/login", LoginBody("dev-rl")).status);
  // The device burst of 3 is used up by the first three logins, and at 0.001 per second nothing
  // noticeable comes back during the test.
  EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200, 429, 429}));
  HttpResult limited = client->Post("/api/v1/users/login", LoginBody("dev-rl"));  // device still empty
  EXPECT_EQ(ParseJson(limited.body)["code"], 429);
  EXPECT_EQ(limited.headers["retry-after"], "1");
  // Another device from the same address still has the address allowance left (8 in all).
  EXPECT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-other")).status, 200);
  EXPECT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-other")).status, 200);
  // Requests refused for the device also use up the address allowance: six from dev-rl, three of
  // them refused, and two from dev-other make 8. This ninth one is refused although dev-third has
  // sent nothing before.
  EXPECT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-third")).status, 429);
  // Refused requests changed nothing: three logins of dev-rl, no extra ledger entries.
  auto& ledger = server.app().ledger();
  auto l = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-rl", 100, d); });
  // Three logins got through, but only the first one wrote an entry.
  EXPECT_EQ(l.entries.size(), 1u);
}

TEST(AccessLog, WritesOneLinePerRequestWithTheDeviceIdShortened) {
  TempDir logs;
  std::string path = logs.File("access.log");
  {
    // The server lives in its own block so that it is shut down, and its log finished, before the
    // file is read.
    TestServer server([&](server::ServerConfig& c) { c.access_log = path; });
    auto client = server.Client();
    client->Post("/api/v1/users/login", LoginBody("4f9c2a71-device-full-id"));
    client->Get("/healthz");
    // Decoded, %0d%0a is a line break. Written as it is, it would split this entry in two, giving
    // four lines and one without the usual start.
    client->Get("/%0d%0ainjected=1");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string log = text.str();
  EXPECT_EQ(log.find("4f9c2a71-device-full-id"), std::string::npos) << log;
  EXPECT_NE(log.find("route=login status=200"), std::string::npos) << log;
  // The first six characters of the id, followed by an ellipsis given as its three UTF-8 bytes.
  EXPECT_NE(log.find("device=4f9c2a\xE2\x80\xA6"), std::string::npos) << log;
  EXPECT_NE(log.find("route=healthz"), std::string::npos) << log;
  // Every request is exactly one line: an encoded CR LF in a path is written escaped.
  int lines = 0;
  std::istringstream split(log);
  for (std::string line; std::getline(split, line);) {
    ++lines;
    // rfind with position 0 can match only at the start, so this is a test for the line's prefix.
    EXPECT_EQ(line.rfind("access ts=", 0), 0u) << line;
  }
  EXPECT_EQ(lines, 3);
}

TEST(Tls, ServesHttpsFromConfiguredCertificateFiles) {
  TempDir dir;
  std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
                    " -days 1 -subj /CN=127.0.0.1 >/dev/null 2>&1";
  // The certificate is made on the spot by the openssl command; on a machine without it the test
  // is skipped, not failed.
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
  TestServer server([&](server::ServerConfig& c) {
    c.tls_cert = cert;
    c.tls_key = key;
  });
  ASSERT_EQ(server.url().rfind("https://", 0), 0u) << server.url();
  // The certificate is self-signed, so a client that verified it would refuse the connection.
  HttpClient client(server.url(), /*verify_tls=*/false);
  for (int i = 0; i < 3; ++i) {  // keep-alive over TLS
    HttpResult r = client.Post("/api/v1/users/login", LoginBody("dev-tls"));
    ASSERT_EQ(r.status, 200) << r.error;
    EXPECT_EQ(ParseJson(r.body)["data"]["gem"], 20);
  }
  // Plain HTTP on the TLS port gets no reply.
  std::string plain = "http://" + server.url().substr(8);
  EXPECT_EQ(HttpClient(plain).Get("/healthz").status, 0);
}

TEST(Tls, MissingCertificateFileIsAClearStartError) {
  TempDir dir;
  try {
    // The start error reaches the test as an exception from this constructor, so the FAIL below
    // runs only if the server came up.
    TestServer server([&](server::ServerConfig& c) {
      c.tls_cert = dir.File("nope.pem");
      c.tls_key = dir.File("nope.key");
    });
    FAIL() << "started without certificate";
  } catch (const std::exception& e) {
    // The message has to name the file, so that whoever runs the server can see which path is
    // wrong.
    EXPECT_NE(std::string(e.what()).find("nope.pem"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace server_test
