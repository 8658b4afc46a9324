// Settings of the AI reply and speech endpoints: parsing, refusal of bad values, and the
// checks made when the server starts with them.
#include <gtest/gtest.h>

#include "server/app/server_app.h"
#include "server/config/config.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

using server::ConfigError;
using server::ServerConfig;

TEST(AiConfig, SettingsParseIntoTheirFields) {
  ServerConfig c;
  c.data_dir = "/srv/solvane";
  const std::pair<const char*, const char*> settings[] = {
      {"ai_provider", "openai"},         {"ai_base_url", "https://models.example:8443/v1"},
      {"ai_model_pro", "large"},         {"ai_model_lite", "small"},
      {"ai_timeout_ms", "20000"},        {"ai_max_tokens", "512"},
      {"ai_json_mode", "off"},           {"ai_api_key_env", "MY_KEY"},
      {"tts_voices", "Luna=en-gb+f2"},   {"tts_cache_bytes", "1048576"},
      {"tts_queue_limit", "8"},          {"chat_body_limit", "2097152"},
  };
  for (const auto& [k, v] : settings) server::ApplySetting(c, k, v, "test");
  EXPECT_EQ(c.ai.provider, "openai");
  EXPECT_EQ(c.ai.base_url, "https://models.example:8443/v1");
  EXPECT_EQ(c.ai.timeout_ms, 20000);
  EXPECT_EQ(c.ai.max_tokens, 512);
  EXPECT_EQ(c.ai.json_mode, "off");
  EXPECT_EQ(c.speech.cache_bytes, 1048576);
  EXPECT_EQ(c.ai.chat_body_limit, 2097152u);
  EXPECT_EQ(c.VoiceLinesDir(), "/srv/solvane/content/voices");
  EXPECT_EQ(c.SpeechCacheDir(), "/srv/solvane/speech-cache");
}

TEST(AiConfig, BadValuesAreRefusedNamingTheKey) {
  const std::pair<const char*, const char*> bad[] = {
      {"ai_provider", "gpt"},
      {"ai_base_url", "ftp://models.example"},
      {"ai_base_url", "https://user:secret@models.example/v1"},  // credentials belong in the key variable
      {"ai_json_mode", "maybe"},
      {"ai_timeout_ms", "5"},
      {"tts_cache_bytes", "-1"},
  };
  for (const auto& [key, value] : bad) {
    ServerConfig config;
    try {
      server::ApplySetting(config, key, value, "config x.conf:9");
      ADD_FAILURE() << key << " = " << value << " accepted";
    } catch (const ConfigError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find(key), std::string::npos) << what;
      EXPECT_EQ(what.find("secret"), std::string::npos) << what;
    }
  }
}

TEST(AiConfig, TheServerRefusesToStartWithAnIncompleteModelServerSetting) {
  TempDir dir;
  struct Case {
    std::function<void(ServerConfig&)> tweak;
    const char* names;
  };
  const Case cases[] = {
      {[](ServerConfig& c) { c.ai.provider = "openai"; c.ai.model_pro = std::string("pro-model"); }, "ai_base_url"},
      {[](ServerConfig& c) { c.ai.provider = "openai"; c.ai.base_url = "http://127.0.0.1:1/v1"; }, "ai_model_pro"},
      {[](ServerConfig& c) { c.speech.voices = "Luna"; }, "tts_voices"},
      {[](ServerConfig& c) { c.speech.voices = "Luna=../../etc"; }, "tts_voices"},
  };
  for (const Case& c : cases) {
    ServerConfig config = TestConfig(dir.path());
    c.tweak(config);
    try {
      server::ServerApp app(config);
      ADD_FAILURE() << "started without " << c.names;
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace server_test
