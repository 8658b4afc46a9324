#pragma once
// JSON of the AI and speech endpoints: request bodies, the reply the app reads, structured
// replies, the OpenAI-compatible wire format and voice-line files. The only translation unit
// of server/ai and server/speech that sees nlohmann/json.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/ai/chat_types.h"
#include "server/ai/offline/voice_lines.h"
#include "server/api/json_codec.h"

namespace server::ai {

struct ChatRequestLimits {
  size_t max_messages = 1000;
  size_t max_content_bytes = 64 * 1024;  // one message
  int max_tokens_cap = 4096;             // a larger "max_tokens" is lowered to this
};

// The body {"model"?, "messages": [{"role", "content"}], "is_lite_model"?, "max_tokens"?}.
// Roles are "system", "user", "assistant". "model" is ignored: the server picks the model.
// Errors name the field ("messages[3].role must be ...").
api::Parsed<ChatTurn> ParseChatRequest(std::string_view body, const ChatRequestLimits& limits);

// The reply the app reads (no envelope): {"usage": {"total_tokens"}, "user": {"gem"},
// "choices": [{"message": {"role": "assistant", "content"}, "finish_reason", "index": 0}],
// "is_formatted"}.
std::string ChatReplyJson(const ProviderResult& result, int64_t gem);

// {"words", "emotion", "psychological_thoughts", "options": {"A", "B", "C"}, "limb_movement"}.
std::string StructuredReplyJson(const StructuredReply& reply);
// Reads a reply in the first format back (for tests and tools); nothing when it is not one.
std::optional<StructuredReply> ReadStructuredReply(std::string_view text);

// True when `text` is one JSON object in one of the two structured formats: with "words" (a
// string; "emotion" a non-empty string, "psychological_thoughts" and "limb_movement" strings,
// "options" an object of strings, when present) or with "narration" (a string) and a
// non-null "character".
bool IsStructuredReply(std::string_view text);

// A structured reply hidden in model output: the text itself, or the text inside ``` fences,
// or from the first "{" to the last "}". Returns the compact JSON when one is found.
std::optional<std::string> ExtractStructuredReply(std::string_view text);

// What a reply says out loud: "words" (first format) or "narration" (second), else the text.
std::string SpokenWords(std::string_view reply);

// A player's message in properly escaped form, {"NAME": "Human: TEXT"}, for an upstream model
// (what a player types can never break out of its string).
std::string WrapPlayerMessageJson(std::string_view name, std::string_view text);

// OpenAI-compatible chat completions.
struct UpstreamMessage {
  std::string role;     // "system", "user", "assistant"
  std::string content;
};
std::string CompletionRequestJson(std::string_view model, const std::vector<UpstreamMessage>& messages,
                                  int max_tokens, bool json_mode);
struct Completion {
  bool ok = false;
  std::string error;          // why the body is not a usable completion
  std::string content;        // choices[0].message.content
  std::string finish_reason;  // choices[0].finish_reason ("stop", "length", ...)
  int64_t total_tokens = 0;   // usage.total_tokens (0 when absent)
};
Completion ParseCompletion(std::string_view body);
// error.message (or "message") of an upstream error body, cut to 200 bytes; empty when none.
std::string UpstreamErrorMessage(std::string_view body);

// Speech: {"text", "speaker", "pitch"?}.
struct SpeechRequest {
  std::string text;
  std::string speaker;
  int pitch = 0;   // -50..50 around the voice's own pitch
};
api::Parsed<SpeechRequest> ParseSpeechRequest(std::string_view body, size_t max_text_bytes);

// A voice-line file (see docs/server.md). Errors name the key ("kinds.tease.options[2]").
api::Parsed<offline::CharacterLines> ParseVoiceLines(std::string_view text);

}  // namespace server::ai
