// Login and gem change reports over real HTTP against an in-process server.
#include <gtest/gtest.h>

#include "server/support/json.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// Covers a first login: the body claims 5000 gems, yet the reply must show 20, so the opening
// balance comes from the server and not from the device.
TEST(LoginApi, NewDeviceStartsFromTheWelcomeBalanceWhateverItClaims) {
  TestServer server;
  auto client = server.Client();
  HttpResult r = client->Post("/api/v1/users/login", LoginBody("device-new-0001", 5000, 5));
  ASSERT_EQ(r.status, 200) << r.error;
  auto j = ParseJson(r.body);
  EXPECT_EQ(j["code"], 200);
  EXPECT_TRUE(j["message"].is_string());
  const auto& d = j["data"];
  EXPECT_EQ(d["gem"], 20);
  EXPECT_EQ(d["device_id"], "device-new-0001");
  EXPECT_EQ(d["ta_id"], "ta-device-new-0001");
  // Only the length of the uid is pinned here; that it stays the same for a device is checked by
  // the returning-device test.
  EXPECT_EQ(d["uid"].get<std::string>().size(), 32u);
  EXPECT_EQ(d["could_claim_daily_reward"], true);
  EXPECT_EQ(d["ad"]["current_could_watch_ad_count"], 3);
}

TEST(LoginApi, ReturningDeviceKeepsItsAccountAndServerBalance) {
  TestServer server;
  auto client = server.Client();
  auto first = ParseJson(client->Post("/api/v1/users/login", LoginBody("device-back-01", 0)).body);
  // Asserted rather than expected, because the 13 checked below only makes sense if this change of
  // -7 was accepted.
  ASSERT_EQ(ParseJson(client->Put("/api/v1/users", GemBody("device-back-01", -7)).body)["code"], 200);

  auto again = ParseJson(client->Post("/api/v1/users/login", LoginBody("device-back-01", 999)).body);
  EXPECT_EQ(again["code"], 200);
  EXPECT_EQ(again["data"]["uid"], first["data"]["uid"]);
  EXPECT_EQ(again["data"]["gem"], 13);  // 20 - 7; the claimed 999 is ignored
}

TEST(LoginApi, WelcomeBalanceComesFromConfiguration) {
  // The callback edits this server's own configuration, so the other tests still see the welcome
  // balance of 20.
  TestServer server([](server::ServerConfig& c) { c.economy.welcome_gems = 55; });
  auto client = server.Client();
  auto j = ParseJson(client->Post("/api/v1/users/login", LoginBody("device-cfg-01", 1)).body);
  EXPECT_EQ(j["data"]["gem"], 55);
}

TEST(GemUpdateApi, ReplyCarriesTheBalanceAfterTheChange) {
  TestServer server;
  auto client = server.Client();
  client->Post("/api/v1/users/login", LoginBody("device-bal-01"));
  HttpResult r = client->Put("/api/v1/users", GemBody("device-bal-01", -3));
  ASSERT_EQ(r.status, 200);
  auto j = ParseJson(r.body);
  EXPECT_EQ(j["code"], 200);
  EXPECT_EQ(j["data"]["gem"], 17);
}

// No login comes first, so the server has no account to apply the change to. The refusal shows in
// the envelope's code while the HTTP status stays 200.
TEST(GemUpdateApi, UnknownDeviceIsABusinessRefusal) {
  TestServer server;
  auto client = server.Client();
  HttpResult r = client->Put("/api/v1/users", GemBody("never-logged-in", -1));
  ASSERT_EQ(r.status, 200);  // the app reads the envelope only from successful replies
  auto j = ParseJson(r.body);
  EXPECT_EQ(j["code"], 404);
  EXPECT_NE(j["message"].get<std::string>().find("unknown device"), std::string::npos);
}

TEST(GemUpdateApi, AResentReportIsAcknowledgedButAppliedOnce) {
  TestServer server;
  auto client = server.Client();
  client->Post("/api/v1/users/login", LoginBody("device-rep-01"));
  // The three bodies differ only in the last argument, the report id. The first r-1 takes 20 to
  // 16, its repeat leaves 16 and is flagged as a duplicate, and r-2 takes 16 to 12.
  auto first = ParseJson(client->Put("/api/v1/users", GemBody("device-rep-01", -4, 0, "r-1")).body);
  auto resent = ParseJson(client->Put("/api/v1/users", GemBody("device-rep-01", -4, 0, "r-1")).body);
  auto other = ParseJson(client->Put("/api/v1/users", GemBody("device-rep-01", -4, 0, "r-2")).body);
  EXPECT_EQ(first["data"]["gem"], 16);
  EXPECT_EQ(resent["code"], 200);
  EXPECT_EQ(resent["data"]["gem"], 16);
  EXPECT_EQ(resent["data"]["duplicate"], true);
  EXPECT_EQ(other["data"]["gem"], 12);
}

TEST(GemUpdateApi, KeepAliveServesManyRequestsOnOneConnection) {
  TestServer server;
  auto client = server.Client();
  client->Post("/api/v1/users/login", LoginBody("device-ka-01"));
  // Twenty changes of -1 use up the welcome balance of 20 exactly. A refused change also answers
  // with status 200, so it is the final balance of 0 that proves each one was applied. These
  // reports pass no id and must not be taken for repeats of one another.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(client->Put("/api/v1/users", GemBody("device-ka-01", -1)).status, 200);
  }
  auto j = ParseJson(client->Post("/api/v1/users/login", LoginBody("device-ka-01")).body);
  EXPECT_EQ(j["data"]["gem"], 0);
  std::string metrics = client->Get("/metrics").body;
  // The newline in the pattern keeps values such as 10 from matching. The count includes the
  // connection that carries this request, so 1 means the client reused a single connection
  // throughout.
  EXPECT_NE(metrics.find("solvane_http_connections_open 1\n"), std::string::npos) << metrics;
}

}  // namespace
}  // namespace server_test
