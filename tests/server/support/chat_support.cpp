/*
 * Turns the shipped role settings into a prompt by text substitution, serialises chat and speech
 * requests, and posts them with the device header. AppPrompt picks the prompt and its formatter
 * number in the same branch, so the two belong together in one request. The role settings are
 * parsed once and shared; nothing else here keeps state.
 */
#include "server/support/chat_support.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace server_test {

namespace {

// Resumes the search after the inserted text, so a replacement that contains `from` is not
// expanded again: "aa" with "a" to "aa" gives "aaaa" and stops. `from` must not be empty, since it
// would match at every position and the loop would not end.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Read on first use and kept for the process. A file that cannot be opened leaves the text empty,
// so parse throws, and the next call tries again.
const nlohmann::json& RoleConfig() {
  static const nlohmann::json config = [] {
    std::ifstream in(std::string(SOLVANE_SOURCE_ROOT) + "/content/package/config/GPTRoleConfig.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
  }();
  return config;
}

}  // namespace

std::string WrapAsApp(const std::string& name, const std::string& text) {
  return "{\"" + name + "\": \"Human: " + text + "\"}";
}

ComposedPrompt AppPrompt(const std::string& character, const std::string& player) {
  const nlohmann::json& c = RoleConfig();
  for (const auto& role : c["roles"]) {
    if (role.value("Name", "") != character) continue;
    ComposedPrompt p;
    // IsIP is tested before CharSetting, so a role that has both takes the IP template.
    if (role.value("IsIP", false)) {
      p.text = c["IPChatPrompt"].get<std::string>();
      p.text = ReplaceAll(p.text, "[rolename]", character);
      p.text = ReplaceAll(p.text, "[origin]", "<<" + role.value("Origin", "") + ">>");
      p.text = ReplaceAll(p.text, "[username]", player);
      p.formatter = 1;
    } else if (!role.value("CharSetting", "").empty()) {
      p.text = c["GPTRole"].get<std::string>() + "\n" + c["Unbounded"].get<std::string>() + "\n" +
               role["CharSetting"].get<std::string>() + "\n" + role.value("ScenarioSetting", "") + "\n" +
               c["Format"].get<std::string>();
      p.text = ReplaceAll(ReplaceAll(p.text, "[rolename]", character), "[username]", player);
      p.formatter = 2;
    } else {
      p.text = role.value("Prompt", "") + ReplaceAll(c["format_prompt"].get<std::string>(), "RoleName", character);
      p.formatter = 1;
    }
    // The quotation marks are part of the pattern, so they disappear together with the
    // placeholder.
    p.text = ReplaceAll(p.text, "\"UserName\"", player);
    return p;
  }
  // Non-fatal, so the caller goes on with an empty prompt and formatter 0.
  ADD_FAILURE() << "no AI character " << character;
  return {};
}

std::string ShippedVoiceLines() { return std::string(SOLVANE_SOURCE_ROOT) + "/content/server/voices"; }

std::string ChatBody(const std::vector<server::ai::ChatMessage>& messages, bool lite, int max_tokens) {
  // Ordered, so that the keys are written in the order they are set here; the plain json type
  // would sort them by name.
  nlohmann::ordered_json j;
  j["model"] = "gpt-3.5-turbo";
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& m : messages) {
    const char* role = m.role == server::ai::Role::System ? "system"
                       : m.role == server::ai::Role::User ? "user"
                                                           : "assistant";
    list.push_back({{"role", role}, {"content", m.content}});
  }
  j["messages"] = std::move(list);
  j["is_lite_model"] = lite;
  j["max_tokens"] = max_tokens;
  return j.dump();
}

HttpResult PostChat(HttpClient& client, const std::string& device, const std::string& body, int formatter) {
  return client.Send("POST", "/api/v1/chat", body,
                     {"Content-Type: application/json", "X-Chat-DeviceId: " + device,
                      "X-Chat-Formatter: " + std::to_string(formatter)});
}

HttpResult PostSpeech(HttpClient& client, const std::string& device, const std::string& text,
                      const std::string& speaker, int pitch) {
  nlohmann::ordered_json j;
  j["text"] = text;
  j["speaker"] = speaker;
  j["pitch"] = pitch;
  return client.Send("POST", "/api/v1/chat/tts", j.dump(),
                     {"Content-Type: application/json", "X-Chat-DeviceId: " + device});
}

std::function<void(server::ServerConfig&)> WithShippedVoices(std::function<void(server::ServerConfig&)> more) {
  // The voice folder is set first so that `more` can replace it. An empty `more` is skipped
  // because calling it would throw.
  return [more = std::move(more)](server::ServerConfig& c) {
    c.ai.voice_lines = ShippedVoiceLines();
    if (more) more(c);
  };
}

}  // namespace server_test
