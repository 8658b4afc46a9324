// Over real HTTP: the per-install secret (issued at the first login, stored hashed, required
// on gem and AI calls once used), the per-address caps on new accounts, welcome gems and AI
// replies, and ids with control characters.
#include <gtest/gtest.h>

#include <regex>

#include "server/ledger/install_secret.h"
#include "server/store/store.h"
#include "server/support/chat_support.h"
#include "server/support/json.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using server::ai::Role;

std::string ChatOf(const std::string& text) {
  return ChatBody({{Role::System, AppPrompt("Luna", "Sam").text}, {Role::User, WrapAsApp("Sam", text)}});
}

HttpResult PutGem(HttpClient& c, const std::string& body, const std::string& secret) {
  std::vector<std::string> headers = {"Content-Type: application/json"};
  if (!secret.empty()) headers.push_back("X-Chat-Secret: " + secret);
  return c.Send("PUT", "/api/v1/users", body, headers);
}

HttpResult ChatWith(HttpClient& c, const std::string& device, const std::string& body, const std::string& secret) {
  std::vector<std::string> headers = {"Content-Type: application/json", "X-Chat-DeviceId: " + device,
                                      "X-Chat-Formatter: 1"};
  if (!secret.empty()) headers.push_back("X-Chat-Secret: " + secret);
  return c.Send("POST", "/api/v1/chat", body, headers);
}

int64_t Balance(TestServer& server, const std::string& device) {
  return Sync<server::ShowOutcome>([&](auto done) { server.app().ledger().Show(device, done); }).account.user.gem;
}

TEST(InstallSecret, IssuedOnceAtFirstLoginStoredHashedAndRequiredOnceUsed) {
  TestServer server(WithShippedVoices());
  auto client = server.Client();
  auto first = ParseJson(client->Post("/api/v1/users/login", LoginBody("dev-sec")).body);
  std::string secret = first["data"].value("install_secret", "");
  ASSERT_TRUE(std::regex_match(secret, std::regex("[0-9a-f]{64}"))) << first.dump();

  auto second = ParseJson(client->Post("/api/v1/users/login", LoginBody("dev-sec")).body);
  EXPECT_FALSE(second["data"].contains("install_secret")) << "sent once";
  server::UserRecord stored;
  server.app().store().ExecuteSync([&](server::Txn& t) { stored = *t.FindUser("dev-sec"); });
  EXPECT_EQ(stored.secret_hash, server::HashInstallSecret(secret)) << "kept as its hash only";
  EXPECT_EQ(stored.secret_hash.find(secret), std::string::npos);

  // Until a call carries it, the id alone still works (the reply may have been lost).
  EXPECT_EQ(ParseJson(client->Put("/api/v1/users", GemBody("dev-sec", -1)).body)["code"], 200);
  // The first call with it; from then on it is required.
  auto used = ParseJson(PutGem(*client, GemBody("dev-sec", -1), secret).body);
  EXPECT_EQ(used["code"], 200) << used.dump();

  struct Attempt {
    const char* label;
    std::string secret;
  };
  std::string upper = secret;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const Attempt& a : {Attempt{"no secret", ""}, Attempt{"another secret", std::string(64, 'a')},
                           Attempt{"the secret in upper case", upper}}) {
    SCOPED_TRACE(a.label);
    HttpResult gem = PutGem(*client, GemBody("dev-sec", -5), a.secret);
    EXPECT_EQ(gem.status, 200);
    EXPECT_EQ(ParseJson(gem.body)["code"], 401);
    HttpResult chat = ChatWith(*client, "dev-sec", ChatOf("hello"), a.secret);
    EXPECT_EQ(chat.status, 401) << chat.body;
    std::vector<std::string> speech_headers = {"Content-Type: application/json", "X-Chat-DeviceId: dev-sec"};
    if (!a.secret.empty()) speech_headers.push_back("X-Chat-Secret: " + a.secret);
    HttpResult speech = client->Send("POST", "/api/v1/chat/tts", R"({"text":"hi","speaker":"en-us","pitch":0})",
                                     speech_headers);
    EXPECT_EQ(speech.status, 401);
  }
  EXPECT_EQ(Balance(server, "dev-sec"), 18) << "nothing moved without the secret";
  HttpResult chat = ChatWith(*client, "dev-sec", ChatOf("hello"), secret);
  EXPECT_EQ(chat.status, 200) << chat.body;
  EXPECT_EQ(Balance(server, "dev-sec"), 17);
}

TEST(InstallSecret, AccountsThatNeverGotOneKeepWorkingWithTheIdAlone) {
  TestServer server(WithShippedVoices());
  auto client = server.Client();
  // An account made before secrets existed (here by the operator tool, which issues none).
  Sync<server::GrantOutcome>([&](auto done) { server.app().ledger().Grant("dev-old-app", 0, done); });
  auto login = ParseJson(client->Post("/api/v1/users/login", LoginBody("dev-old-app")).body);
  EXPECT_FALSE(login["data"].contains("install_secret"));
  EXPECT_EQ(ParseJson(client->Put("/api/v1/users", GemBody("dev-old-app", -1)).body)["code"], 200);
  EXPECT_EQ(PostChat(*client, "dev-old-app", ChatOf("hi")).status, 200);
  EXPECT_EQ(Balance(server, "dev-old-app"), 18);
}

TEST(AddressCaps, NewAccountsWelcomeGemsAndAiRepliesAreCappedPerAddressADay) {
  TestServer server(WithShippedVoices([](server::ServerConfig& c) {
    c.economy.new_accounts_per_address = 3;
    c.economy.welcomes_per_address = 2;
    c.economy.ai_replies_per_address = 4;
  }));
  auto client = server.Client();
  std::vector<int64_t> gems;
  for (const char* device : {"dev-cap-1", "dev-cap-2", "dev-cap-3"}) {
    HttpResult r = client->Post("/api/v1/users/login", LoginBody(device));
    ASSERT_EQ(r.status, 200) << r.body;
    gems.push_back(ParseJson(r.body)["data"]["gem"].get<int64_t>());
  }
  EXPECT_EQ(gems, (std::vector<int64_t>{20, 20, 0})) << "the third account of the day gets no welcome gems";
  HttpResult fourth = client->Post("/api/v1/users/login", LoginBody("dev-cap-4"));
  EXPECT_EQ(fourth.status, 429);
  EXPECT_EQ(ParseJson(fourth.body)["code"], 429);
  EXPECT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-cap-1")).status, 200) << "returning devices log in";

  for (int i = 0; i < 4; ++i) EXPECT_EQ(PostChat(*client, "dev-cap-1", ChatOf("hi " + std::to_string(i))).status, 200);
  HttpResult over = PostChat(*client, "dev-cap-2", ChatOf("and me?"));
  EXPECT_EQ(over.status, 429) << over.body;
  EXPECT_EQ(Balance(server, "dev-cap-2"), 20) << "a refused reply costs nothing";

  // The next UTC day opens again.
  server.clock().Advance(86400);
  EXPECT_EQ(client->Post("/api/v1/users/login", LoginBody("dev-cap-4")).status, 200);
  EXPECT_EQ(PostChat(*client, "dev-cap-2", ChatOf("now?")).status, 200);

  std::string metrics = client->Get("/metrics").body;
  for (const char* line : {"solvane_accounts_created_total 4\n", "solvane_accounts_refused_total 1\n",
                           "solvane_welcomes_withheld_total 1\n"}) {
    EXPECT_NE(metrics.find(line), std::string::npos) << "missing " << line;
  }
}

TEST(ControlCharacters, IdsWithControlCharactersAreRefused) {
  TestServer server;
  auto client = server.Client();
  ASSERT_EQ(client->Post("/api/v1/users/login", LoginBody("D")).status, 200);
  struct Bad {
    const char* label;
    std::string path;
    std::string method;
    std::string body;
  };
  const Bad bad[] = {
      {"login device NUL", "/api/v1/users/login", "POST", R"({"device_id":"D\u0000x"})"},
      {"login device newline", "/api/v1/users/login", "POST", R"({"device_id":"D\nx"})"},
      {"gem device NUL", "/api/v1/users", "PUT", R"({"gem":-5,"device_id":"D\u0000x"})"},
      {"report id NUL", "/api/v1/users", "PUT", R"({"gem":-5,"device_id":"D","report_id":"r\u0000a"})"},
      {"report id DEL", "/api/v1/users", "PUT", R"({"gem":-5,"device_id":"D","report_id":"r\u007fa"})"},
      {"events device", "/api/v1/events", "POST", R"({"device_id":"D\u0001","batch_id":"b","events":[]})"},
      {"events batch", "/api/v1/events", "POST", R"({"device_id":"D","batch_id":"b\u0000","events":[]})"},
  };
  for (const Bad& b : bad) {
    HttpResult r = client->Send(b.method, b.path, b.body, {"Content-Type: application/json"});
    EXPECT_EQ(r.status, 400) << b.label << ": " << r.body;
    EXPECT_NE(ParseJson(r.body)["message"].get<std::string>().find("control characters"), std::string::npos)
        << b.label;
  }
  EXPECT_EQ(Balance(server, "D"), 20);
}

}  // namespace
}  // namespace server_test
