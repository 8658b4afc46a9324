#pragma once
// Helpers for the AI reply and speech tests: the app's wire forms (the player-message
// wrapping, the chat body), the prompts the app composes for the shipped AI characters, and a
// test server that speaks from the shipped voice lines.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/ai/chat_types.h"
#include "server/config/config.h"
#include "server/support/http_client.h"
#include "server/support/test_server.h"

namespace server_test {

// The app's wrapping of a player's message, by plain concatenation (nothing escaped).
std::string WrapAsApp(const std::string& name, const std::string& text);

// The system prompt the app composes for a shipped AI character ("Celeste", "Jun", "Kira",
// "Luna") with the player's display name filled in, and its prompt form (X-Chat-Formatter).
struct ComposedPrompt {
  std::string text;
  int formatter = 0;
};
ComposedPrompt AppPrompt(const std::string& character, const std::string& player);

// The shipped voice-line folder (content/server/voices of the source tree).
std::string ShippedVoiceLines();

// {"model", "messages", "is_lite_model", "max_tokens"} as the app sends it.
std::string ChatBody(const std::vector<server::ai::ChatMessage>& messages, bool lite = false, int max_tokens = 396);

// POST /api/v1/chat with the app's headers.
HttpResult PostChat(HttpClient& client, const std::string& device, const std::string& body, int formatter = 1);
// POST /api/v1/chat/tts with the app's headers.
HttpResult PostSpeech(HttpClient& client, const std::string& device, const std::string& text,
                      const std::string& speaker, int pitch = 0);

// A test server whose built-in model speaks from the shipped voice lines.
std::function<void(server::ServerConfig&)> WithShippedVoices(std::function<void(server::ServerConfig&)> more = {});

}  // namespace server_test
