// The solvane-server program: its listening line, graceful stop on SIGTERM, the admin command
// line, configuration from a file and the environment, and secrets kept out of the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/store/store.h"
#include "server/support/http_client.h"
#include "server/support/json.h"
#include "server/support/server_process.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

std::vector<std::string> Quiet() { return {"SOLVANE_SERVER_ACCESS_LOG=off"}; }

TEST(Program, PrintsItsAddressServesAndStopsCleanlyOnSigterm) {
  TempDir data;
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", data.path()}, Quiet());
  ASSERT_TRUE(server.started()) << server.listening_line() << "\n" << server.Stderr();
  EXPECT_EQ(server.url().rfind("http://127.0.0.1:", 0), 0u) << server.url();
  EXPECT_NE(server.url(), "http://127.0.0.1:0");
  HttpClient client(server.url());
  EXPECT_EQ(client.Get("/healthz").status, 200);
  EXPECT_EQ(client.Post("/api/v1/users/login", LoginBody("dev-proc")).status, 200);
  EXPECT_EQ(server.Terminate(), 0) << server.Stderr();
  EXPECT_NE(server.Stderr().find("shutting down"), std::string::npos);
  // The database survived the stop: the account is there.
  RunResult show = RunProgram({"admin", "--data", data.path(), "show", "dev-proc"});
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("gem: 20\n"), std::string::npos) << show.out;
}

TEST(Program, AdminGrantShowLedgerAndEvents) {
  TempDir data;
  auto admin = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"admin", "--data", data.path()});
    return RunProgram(args);
  };
  server::OpenStore("", data.path())->Close();  // the database a server made
  RunResult grant = admin({"grant", "dev-admin", "30"});
  ASSERT_EQ(grant.exit_code, 0) << grant.err;
  EXPECT_NE(grant.out.find("gem: 50"), std::string::npos) << grant.out;  // welcome 20 + 30

  {
    ServerProcess server({"--listen", "127.0.0.1:0", "--data", data.path()}, Quiet());
    ASSERT_TRUE(server.started()) << server.Stderr();
    HttpClient client(server.url());
    auto login = ParseJson(client.Post("/api/v1/users/login", LoginBody("dev-admin", 7)).body);
    EXPECT_EQ(login["data"]["gem"], 50);
    client.Put("/api/v1/users", GemBody("dev-admin", -4));
    client.Post("/api/v1/events",
                R"({"device_id":"dev-admin","batch_id":"b1","events":[{"name":"GemUpdate","properties":{"old":50}}]})");
    // The admin tool works while the server runs on the same database.
    RunResult live = admin({"grant", "dev-admin", "-6"});
    EXPECT_EQ(live.exit_code, 0) << live.err;
    EXPECT_EQ(server.Terminate(), 0);
  }

  RunResult show = admin({"show", "dev-admin"});
  EXPECT_EQ(show.exit_code, 0);
  EXPECT_NE(show.out.find("gem: 40\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("ta_id: ta-dev-admin\n"), std::string::npos) << show.out;

  RunResult ledger = admin({"ledger", "dev-admin"});
  EXPECT_EQ(ledger.exit_code, 0);
  for (const char* part : {"\t20\t20\t20\twelcome\t", "\t30\t30\t50\tadmin\t", "\t-4\t-4\t46\tspend\t",
                           "\t-6\t-6\t40\tadmin\t", "gem: 40\n"}) {
    EXPECT_NE(ledger.out.find(part), std::string::npos) << part << " in\n" << ledger.out;
  }

  RunResult events = admin({"events", "dev-admin"});
  EXPECT_EQ(events.exit_code, 0);
  EXPECT_NE(events.out.find("\tGemUpdate\t"), std::string::npos) << events.out;
  EXPECT_NE(events.out.find("{\"old\":50}"), std::string::npos) << events.out;

  TempDir backups;
  RunResult backup = admin({"backup", backups.File("copy.db")});
  EXPECT_EQ(backup.exit_code, 0) << backup.err;
  RunResult from_copy = RunProgram({"admin", "--db", "sqlite:" + backups.File("copy.db"), "show", "dev-admin"});
  EXPECT_NE(from_copy.out.find("gem: 40\n"), std::string::npos) << from_copy.out << from_copy.err;
}

TEST(Program, AdminErrorsAreClear) {
  TempDir data;
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"show", "nobody"}, 1, "unknown device"},
      {{"ledger", "nobody"}, 1, "unknown device"},
      {{"grant", "dev", "lots"}, 2, "not an integer"},
      {{"grant", "dev"}, 2, "usage"},
      {{"frobnicate"}, 2, "unknown command"},
      {{}, 2, "missing command"},
      {{"backup", ""}, 2, "FILE must not be empty"},
      {{"grant", "", "5"}, 2, "DEVICE_ID must be"},
      {{"show", std::string("dev\x01")}, 2, "DEVICE_ID must be"},
  };
  server::OpenStore("", data.path())->Close();  // the database a server made
  for (const Case& c : cases) {
    std::vector<std::string> args = {"admin", "--data", data.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(args);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunProgram({"admin", "--data", data.path(), "show", ""}).exit_code, 2);
}

TEST(Program, TheAdminToolNeverCreatesADatabase) {
  TempDir root;
  std::string mistyped = root.File("sevrer-data");
  for (const std::vector<std::string>& verb :
       {std::vector<std::string>{"show", "dev"}, {"grant", "dev", "5"}, {"ledger", "dev"}, {"backup", root.File("b.db")}}) {
    std::vector<std::string> args = {"admin", "--data", mistyped};
    args.insert(args.end(), verb.begin(), verb.end());
    RunResult r = RunProgram(args);
    EXPECT_EQ(r.exit_code, 1) << verb[0] << ": " << r.err;
    EXPECT_NE(r.err.find("no database"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(mistyped));
  EXPECT_FALSE(std::filesystem::exists(root.File("b.db")));
}

TEST(Program, ConfigurationFileThenEnvironmentThenFlags) {
  TempDir data;
  std::string config = data.File("server.conf");
  std::ofstream(config) << "# test settings\nwelcome_gems = 33\nlisten = 127.0.0.1:1\naccess_log = off\n";
  {
    ServerProcess server({"--config", config, "--listen", "127.0.0.1:0", "--data", data.path()});
    ASSERT_TRUE(server.started()) << server.Stderr();
    auto j = ParseJson(HttpClient(server.url()).Post("/api/v1/users/login", LoginBody("dev-c1")).body);
    EXPECT_EQ(j["data"]["gem"], 33);
  }
  {
    ServerProcess server({"--config", config, "--listen", "127.0.0.1:0", "--data", data.path()},
                         {"SOLVANE_SERVER_WELCOME_GEMS=44"});
    ASSERT_TRUE(server.started()) << server.Stderr();
    auto j = ParseJson(HttpClient(server.url()).Post("/api/v1/users/login", LoginBody("dev-c2")).body);
    EXPECT_EQ(j["data"]["gem"], 44);
  }
}

TEST(Program, BadSettingsStopStartWithTheKeyNamed) {
  TempDir data;
  std::string config = data.File("bad.conf");
  std::ofstream(config) << "welcome_gems = 20\nthreads = many\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--config", config}, {}, ":2: key \"threads\""},
      {{"--config", data.File("missing.conf")}, {}, "missing.conf"},
      {{"--listen", "localhost"}, {}, "HOST:PORT"},
      {{"--colour", "blue"}, {}, "unknown option --colour"},
      {{}, {"SOLVANE_SERVER_WELCOME_GEMS=-5"}, "SOLVANE_SERVER_WELCOME_GEMS"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--data", data.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(args, c.env);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(Program, AMisspeltEnvironmentSettingIsNamedInTheLog) {
  TempDir data;
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", data.path()},
                       {"SOLVANE_SERVER_WELCOM_GEMS=5", "SOLVANE_SERVER_ACCESS_LOG=off"});
  ASSERT_TRUE(server.started()) << server.Stderr();
  EXPECT_NE(server.Stderr().find("SOLVANE_SERVER_WELCOM_GEMS: not a server setting"), std::string::npos)
      << server.Stderr();
}

TEST(Program, DatabaseSettingsThatAreNoUrlNorPathAreRefused) {
  TempDir data;
  RunResult r = RunProgram({"--listen", "127.0.0.1:0", "--data", data.path(), "--db",
                            "host=127.0.0.1 user=solvane password=s3cretpass dbname=solvane"});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("neither a URL nor a file path"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("s3cretpass"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("listening"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(data.path())) << "no SQLite file named after the settings";
}

TEST(Program, DatabasePasswordNeverReachesTheLog) {
  TempDir data;
  RunResult r = RunProgram({"--listen", "127.0.0.1:0", "--data", data.path(), "--db",
                            "postgresql://solvane:s3cretpass@127.0.0.1:1/solvane?connect_timeout=2"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot connect"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("solvane:***@"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("s3cretpass"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("listening"), std::string::npos);
}

TEST(Program, HelpListsCommandsAndSettings) {
  RunResult r = RunProgram({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  for (const char* part : {"--listen HOST:PORT", "admin", "grant DEVICE_ID N", "welcome_gems", "tls_cert"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace server_test
