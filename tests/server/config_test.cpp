// Settings: parsing, precedence and refusal of bad values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "server/config/config.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

using server::ConfigError;
using server::ServerConfig;

// Puts settings into a ServerConfig through single calls, files, environment variables and the
// command line, then checks the resulting fields or the ConfigError. The sample tests close a
// loop: SampleConfig prints a configuration as file text, FromFile writes that text to disk and
// parses it into a fresh ServerConfig, and printing that again must give the same text.
// Uncommented makes the printed defaults active so the loop reads them too. The tests share only
// the process environment, which the precedence test sets and clears.
TEST(Config, SettingsParseIntoTheirFields) {
  ServerConfig c;
  server::ApplySetting(c, "listen", "[::1]:9000", "test");
  server::ApplySetting(c, "gift_amounts", "2, 5,10,20", "test");
  server::ApplySetting(c, "rate_limit_device", "2.5", "test");
  server::ApplySetting(c, "body_limit", "131072", "test");
  // The brackets belong to the written address only: "[::1]:9000" splits into host "::1" and port
  // 9000, although the host itself contains colons.
  EXPECT_EQ(c.ListenHost(), "::1");
  EXPECT_EQ(c.ListenPort(), 9000);
  EXPECT_EQ(c.economy.gift_amounts, (std::vector<int64_t>{2, 5, 10, 20}));
  EXPECT_DOUBLE_EQ(c.rate_limit_device, 2.5);
  EXPECT_EQ(c.body_limit, 131072u);
  EXPECT_EQ(c.ContentRoot(), "server-data/content");
}

TEST(Config, BadValuesAreRefusedNamingSourceAndKey) {
  struct Case {
    const char* key;
    const char* value;
  };
  // The cases cover a count below its minimum, text in place of a number, a negative amount, an
  // address with no port, a port above 65535, a bad list item, an unknown word and an unknown key.
  for (const Case& c : {Case{"threads", "0"}, Case{"threads", "two"}, Case{"welcome_gems", "-1"},
                        Case{"listen", "127.0.0.1"}, Case{"listen", "127.0.0.1:70000"},
                        Case{"rate_limit_address", "-3"}, Case{"gift_amounts", "2,x"},
                        Case{"log_level", "loud"}, Case{"no_such_key", "1"}}) {
    ServerConfig config;
    try {
      server::ApplySetting(config, c.key, c.value, "config x.conf:3");
      // Reached only if nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << c.key << " = " << c.value << " accepted";
    } catch (const ConfigError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("config x.conf:3"), std::string::npos) << what;
      EXPECT_NE(what.find(c.key), std::string::npos) << what;
    }
  }
}

TEST(Config, FlagsOverrideEnvironmentOverridesFile) {
  TempDir dir;
  std::string file = dir.File("s.conf");
  // The third line has no equals sign, so the file must be refused, not read with that line
  // skipped. The temporary stream closes at the end of the statement, which puts the text on disk
  // before it is parsed.
  std::ofstream(file) << "welcome_gems = 1\nads_per_day = 7\n\"ignored\" \n";
  EXPECT_THROW(server::ApplyConfigFile(*std::make_unique<ServerConfig>(), file), ConfigError);
  std::ofstream(file) << "welcome_gems = 1\nads_per_day = 7\ndata = /from/file\n";
  // welcome_gems is 1 in the file and 2 here, so 2 wins; data is also given as a flag, which beats
  // both; ads_per_day stands only in the file and stays 7.
  setenv("SOLVANE_SERVER_WELCOME_GEMS", "2", 1);
  setenv("SOLVANE_SERVER_DATA", "/from/env", 1);
  auto cli = server::ParseCommandLine({"--config", file, "--data=/from/flag"});
  ServerConfig c = server::LoadConfig(cli);
  // The environment belongs to the whole process, so values left set could reach later tests.
  unsetenv("SOLVANE_SERVER_WELCOME_GEMS");
  unsetenv("SOLVANE_SERVER_DATA");
  EXPECT_EQ(c.economy.welcome_gems, 2);
  EXPECT_EQ(c.economy.ads_per_day, 7);
  EXPECT_EQ(c.data_dir, "/from/flag");
}

TEST(Config, CommandLineSeparatesAdminArguments) {
  auto cli = server::ParseCommandLine({"admin", "--data", "/d", "grant", "dev-1", "-5"});
  EXPECT_TRUE(cli.admin);
  // "-5" stays an ordinary argument, so a grant can take gems away.
  EXPECT_EQ(cli.admin_args, (std::vector<std::string>{"grant", "dev-1", "-5"}));
  EXPECT_THROW(server::ParseCommandLine({"--listen"}), ConfigError);
  EXPECT_THROW(server::ParseCommandLine({"stray"}), ConfigError);
}

TEST(Config, DescriptionRedactsTheDatabasePassword) {
  ServerConfig c;
  c.db = "postgresql://app:hunter2@db/solvane";
  std::string text = server::DescribeConfig(c);
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_NE(text.find("app:***@db"), std::string::npos) << text;
}

// Writes `text` to a file and applies it to a fresh configuration.
ServerConfig FromFile(const TempDir& dir, const std::string& text) {
  std::string path = dir.File("server.conf");
  std::ofstream(path) << text;
  ServerConfig c;
  server::ApplyConfigFile(c, path);
  return c;
}

std::string Uncommented(const std::string& sample) {
  std::string out;
  size_t pos = 0;
  while (pos < sample.size()) {
    // For a last line without a newline, find gives npos: substr then takes the rest and pos moves
    // to the end, which stops the loop.
    size_t end = sample.find('\n', pos);
    std::string line = sample.substr(pos, end - pos);
    pos = end == std::string::npos ? sample.size() : end + 1;
    // "# key = value" lines become active; the help lines stay comments.
    if (std::regex_search(line, std::regex("^# [a-z0-9_]+ = "))) line = line.substr(2);
    out += line + "\n";
  }
  return out;
}

TEST(Config, TheSampleListsEveryKeyWithItsRealDefault) {
  TempDir dir;
  const std::string sample = server::SampleConfig(ServerConfig{});
  for (const std::string& described : server::ConfigKeys()) {
    std::string key = described.substr(0, described.find(' '));
    // The newline before and the " = " after make the whole key match, not a part of a longer one.
    EXPECT_NE(sample.find("\n# " + key + " = "), std::string::npos) << key << " is missing from\n" << sample;
  }
  // Every default printed is a valid value and is the default: the sample with all its keys
  // made active reads back to the same sample.
  std::string active = Uncommented(sample);
  // If no line had been made active, the comparison below would only read comments and prove
  // nothing about the defaults.
  ASSERT_NE(active, sample);
  EXPECT_EQ(server::SampleConfig(FromFile(dir, active)), sample);
}

TEST(Config, TheSampleOfAConfigurationReproducesIt) {
  TempDir dir;
  ServerConfig c;
  for (auto [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"listen", "0.0.0.0:9000"}, {"data", "/var/lib/x"}, {"threads", "8"}, {"gift_amounts", "2,5"},
           {"rate_limit_device", "2.5"}, {"log_level", "warning"}, {"ai_provider", "openai"},
           {"ai_base_url", "https://models.example/v1"}, {"tts_voices", "Mei=en+f3, Rin=en+f4"}}) {
    server::ApplySetting(c, key, value, "test");
  }
  std::string sample = server::SampleConfig(c);
  // A changed value is printed as an active line, while an untouched key stays a comment showing
  // its default.
  EXPECT_NE(sample.find("\nthreads = 8\n"), std::string::npos) << sample;
  EXPECT_NE(sample.find("\n# welcome_gems = "), std::string::npos) << sample;
  EXPECT_EQ(server::SampleConfig(FromFile(dir, sample)), sample);
  ServerConfig back = FromFile(dir, sample);
  EXPECT_EQ(back.ListenPort(), 9000);
  EXPECT_EQ(back.economy.gift_amounts, (std::vector<int64_t>{2, 5}));
  EXPECT_EQ(back.speech.voices, "Mei=en+f3, Rin=en+f4");
}

TEST(Config, TheSampleNeverPrintsTheDatabasePassword) {
  ServerConfig c;
  c.db = "postgresql://app:hunter2@db/solvane";
  std::string sample = server::SampleConfig(c);
  EXPECT_EQ(sample.find("hunter2"), std::string::npos) << sample;
  EXPECT_NE(sample.find("app:***@db"), std::string::npos) << sample;
}

TEST(Config, VersionAndSampleAreOptionsOfTheServerNotOfAdmin) {
  EXPECT_TRUE(server::ParseCommandLine({"--version"}).version);
  EXPECT_TRUE(server::ParseCommandLine({"--data", "/d", "--sample-config"}).sample_config);
  // After "admin" the flag is refused, not handed on in admin_args.
  EXPECT_THROW(server::ParseCommandLine({"admin", "show", "--version"}), ConfigError);
}

}  // namespace
}  // namespace server_test
