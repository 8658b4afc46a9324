#pragma once
// Where AI replies come from. One provider serves a server instance: the built-in offline
// character model (default) or an OpenAI-compatible chat-completions server.
#include <functional>
#include <memory>
#include <string_view>

#include "server/ai/chat_types.h"

namespace server::ai {

namespace offline {
class VoiceLineLibrary;
}

class ChatProvider {
 public:
  virtual ~ChatProvider() = default;
  // The metrics label: "offline", "openai".
  virtual std::string_view name() const = 0;
  // Answers one turn. `done` runs exactly once, on any thread (the caller's, or a network
  // thread for remote providers).
  virtual void Reply(ChatTurn turn, std::function<void(ProviderResult)> done) = 0;
};

// The built-in model; answers at once on the calling thread.
std::unique_ptr<ChatProvider> MakeOfflineProvider(std::shared_ptr<const offline::VoiceLineLibrary> library);

// A rough token count of a text (about four bytes a token), for the "usage" the app shows.
int64_t EstimateTokens(std::string_view text);

}  // namespace server::ai
