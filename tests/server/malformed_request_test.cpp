// Malformed requests are answered HTTP 400 with an envelope, and nothing is stored.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/ledger/gem_ledger.h"
#include "server/support/json.h"
#include "server/support/sync.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// The body is a std::string because one row is assembled at run time; the other members point at
// literals.
struct BadBody {
  const char* name;
  const char* path;
  std::string body;
  const char* message_part;  // the envelope's message names the problem
};

// The login rows that carry a usable id use dev-bad, and the change and event rows use dev-ok. The
// checks on storage rely on this split: dev-bad must never come to exist, and dev-ok must stay as
// its login left it. A new row should keep to it. Each row has one fault, so that the expected
// part of the message can be tied to it; 5000000000, for example, is a whole number but does not
// fit in 32 bits.
std::vector<BadBody> BadBodies() {
  return {
      {"not_json", "/api/v1/users/login", "device_id=dev-bad", "not valid JSON"},
      {"empty", "/api/v1/users/login", "", "empty"},
      {"array", "/api/v1/users/login", R"([{"device_id":"dev-bad"}])", "JSON object"},
      {"device_id_number", "/api/v1/users/login", R"({"device_id":12345,"gem":0})", "device_id"},
      {"device_id_missing", "/api/v1/users/login", R"({"ta_id":"t","gem":0})", "device_id"},
      {"device_id_empty", "/api/v1/users/login", R"({"device_id":"","gem":0})", "device_id"},
      {"gem_text", "/api/v1/users/login", R"({"device_id":"dev-bad","gem":"5"})", "gem"},
      {"tz_text", "/api/v1/users/login", R"({"device_id":"dev-bad","tz_offset":"5"})", "tz_offset"},
      {"tz_out_of_range", "/api/v1/users/login", R"({"device_id":"dev-bad","tz_offset":40})", "tz_offset"},
      {"version_object", "/api/v1/users/login", R"({"device_id":"dev-bad","app_version":{}})", "app_version"},
      {"truncated", "/api/v1/users/login", R"({"device_id":"dev-bad","gem":)", "not valid JSON"},
      {"change_gem_text", "/api/v1/users", R"({"gem":"-5","device_id":"dev-ok"})", "gem"},
      {"change_gem_fraction", "/api/v1/users", R"({"gem":1.5,"device_id":"dev-ok"})", "gem"},
      {"change_gem_huge", "/api/v1/users", R"({"gem":5000000000,"device_id":"dev-ok"})", "gem"},
      {"change_gem_missing", "/api/v1/users", R"({"device_id":"dev-ok"})", "gem"},
      {"change_type_unknown", "/api/v1/users", R"({"gem":5,"device_id":"dev-ok","update_type":3})", "update_type"},
      {"change_type_text", "/api/v1/users", R"({"gem":5,"device_id":"dev-ok","update_type":"1"})", "update_type"},
      {"change_report_number", "/api/v1/users", R"({"gem":-1,"device_id":"dev-ok","report_id":7})", "report_id"},
      {"change_device_long", "/api/v1/users",
       R"({"gem":-1,"device_id":")" + std::string(200, 'd') + R"("})", "device_id"},
      {"events_not_array", "/api/v1/events", R"({"device_id":"dev-ok","batch_id":"b","events":{}})", "events"},
      {"events_nameless", "/api/v1/events", R"({"device_id":"dev-ok","batch_id":"b","events":[{"time":1}]})",
       "events[0]"},
      {"events_props_list", "/api/v1/events",
       R"({"device_id":"dev-ok","batch_id":"b","events":[{"name":"A","properties":[1]}]})", "properties"},
  };
}

TEST(MalformedRequests, AnsweredBadRequestWithAnEnvelopeAndNothingStored) {
  TestServer server;
  auto client = server.Client();
  // The account has to exist first. Otherwise the rows for changes and events could fail because
  // the device is unknown and not because of their body.
  ASSERT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-ok")).status, 200);
  for (const BadBody& c : BadBodies()) {
    SCOPED_TRACE(c.name);
    // Changes go to their path by PUT, the other rows by POST. The conversion to std::string makes
    // this compare characters; two plain pointers would compare addresses.
    HttpResult r = std::string(c.path) == "/api/v1/users" ? client->Put(c.path, c.body)
                                                           : client->Post(c.path, c.body);
    EXPECT_EQ(r.status, 400);
    auto j = ParseJson(r.body);
    EXPECT_EQ(j["code"], 400);
    EXPECT_NE(j["message"].get<std::string>().find(c.message_part), std::string::npos) << j["message"];
  }
  auto& ledger = server.app().ledger();
  // The ledger is asked directly, not over HTTP, so this looks at what was stored and not at what
  // an endpoint reports.
  EXPECT_EQ(Sync<server::ShowOutcome>([&](auto d) { ledger.Show("dev-bad", d); }).code, 404);
  auto ok = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-ok", 100, d); });
  EXPECT_EQ(ok.entries.size(), 1u);  // the welcome entry only
  // The balance backs up the entry count: had the row with a gem of -1 and a numeric report_id
  // been applied, it would be 19 here.
  EXPECT_EQ(ok.user.gem, 20);
  auto events = Sync<server::EventsOutcome>([&](auto d) { ledger.ReadEvents("dev-ok", 100, d); });
  EXPECT_TRUE(events.events.empty());
}

TEST(MalformedRequests, OneMegabyteBodyIsRefusedWithoutBeingStored) {
  TestServer server;
  // 1 << 20 is 1048576 spaces, 16 times the limit of 65536. They sit inside a string of otherwise
  // valid JSON, so size is the only reason to refuse the body.
  std::string padding(1 << 20, ' ');
  std::string body = R"({"ta_id":"t","device_id":"dev-big","gem":0,"pad":")" + padding + R"("})";
  // With a content length the size is announced before the body. A chunked body announces no
  // total, so the limit has to be noticed while the chunks come in.
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "content-length");
    // A new client for each pass keeps the second from depending on the state in which the first
    // refusal left its connection.
    auto client = server.Client();
    std::vector<std::string> headers = {"Content-Type: application/json"};
    if (chunked) headers.push_back("Transfer-Encoding: chunked");
    HttpResult r = client->Send("POST", "/api/v1/users/login", body, headers);
    EXPECT_EQ(r.status, 400) << r.error;
    auto j = ParseJson(r.body);
    EXPECT_EQ(j["code"], 400);
    EXPECT_NE(j["message"].get<std::string>().find("larger than 65536"), std::string::npos) << j["message"];
  }
  auto& ledger = server.app().ledger();
  EXPECT_EQ(Sync<server::ShowOutcome>([&](auto d) { ledger.Show("dev-big", d); }).code, 404);
  // The server is still healthy for the next client.
  EXPECT_EQ(server.Client()->Get("/healthz").status, 200);
}

// The two errors are kept apart: a path that is not served gives 404, while a path that is served,
// but not for this method, gives 405. The code in the envelope repeats the HTTP status.
TEST(MalformedRequests, UnknownEndpointsAndMethodsAnswerWithAnEnvelope) {
  TestServer server;
  auto client = server.Client();
  HttpResult missing = client->Post("/api/v1/nothing", "{}");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(ParseJson(missing.body)["code"], 404);
  HttpResult wrong_method = client->Get("/api/v1/users/login");
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(ParseJson(wrong_method.body)["code"], 405);
}

}  // namespace
}  // namespace server_test

namespace server_test {
namespace {

// Sends `raw` on a fresh connection and returns the status line of the answer.
std::string StatusLineOf(int port, const std::string& raw) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    // Differs from the "" returned when a connection was made but no answer came, so a failed
    // comparison shows which of the two happened.
    return "no connection";
  }
  send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[512];
  // After three seconds without data recv fails, which ends the loop below. A server that never
  // answered would otherwise hang the test.
  timeval tv{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  while (got.find("\r\n") == std::string::npos) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // Without a line end, find gives npos and substr returns all that was received, so a partial
  // line still shows up in the failure output.
  return got.substr(0, got.find("\r\n"));
}

TEST(MalformedRequests, AnHttp11RequestWithoutHostIsRefused) {
  TestServer server;
  int port = server.app().port();
  // This request and the next differ only in the Host line, so the change from 400 to 200 can come
  // from nothing else. HTTP/1.1 makes the header mandatory.
  EXPECT_EQ(StatusLineOf(port, "GET /healthz HTTP/1.1\r\n\r\n"), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(StatusLineOf(port, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), "HTTP/1.1 200 OK");
  EXPECT_EQ(StatusLineOf(port, "GET /healthz HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK") << "HTTP/1.0 has no Host";
}

}  // namespace
}  // namespace server_test
