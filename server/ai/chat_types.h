#pragma once
// Plain records of the AI reply endpoint, shared by the route, the providers and the codec.
// No JSON or network types here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server::ai {

enum class Role { System, User, Assistant };

// One history entry as the app sent it. A player's entry keeps the app's wrapping
// {"NAME": "Human: TEXT"}; see player_message.h to read it.
struct ChatMessage {
  Role role = Role::User;
  std::string content;
};

// One reply request: the conversation, the model the player chose and the reply budget.
struct ChatTurn {
  std::string device_id;
  std::vector<ChatMessage> messages;
  bool lite = false;
  int max_tokens = 396;
  int formatter = 0;   // the prompt form the app composed (X-Chat-Formatter): 0, 1 or 2
  // A regenerate: the reply texts ("content" as delivered) the new reply replaces; it must
  // differ from each of them.
  std::vector<std::string> replaced_replies{};
  std::string address{};                             // the client address
  std::optional<std::string> secret = std::nullopt;  // the install secret the call carried
};

// The first structured reply format: {"words", "emotion", "psychological_thoughts",
// "options": {"A", "B", "C"}, "limb_movement"}.
struct StructuredReply {
  std::string words;
  std::string emotion;
  std::string thoughts;
  std::array<std::string, 3> options;
  std::string gesture;
};

// What a provider answers. On failure `http_status` (4xx/5xx) and `message` (readable by a
// player) describe it and nothing is charged.
struct ProviderResult {
  bool ok = false;
  std::string content;          // the reply text handed to the app
  std::string finish_reason = "stop";
  int64_t total_tokens = 0;
  bool formatted = false;       // content parses as one of the two structured formats
  bool repaired = false;        // a second attempt with a repair instruction was needed
  int http_status = 502;
  std::string message;
  std::string outcome = "ok";   // metrics label: ok, repaired, upstream_error, timeout, bad_reply, ...
};

}  // namespace server::ai
