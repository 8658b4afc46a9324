// The built-in character model behind the provider interface.
#include "server/ai/ai_json.h"
#include "server/ai/offline/offline_model.h"
#include "server/ai/provider.h"

namespace server::ai {

// Rounds up, so any non-empty text costs at least one token: 1 byte gives (1 + 3) / 4 = 1, 4 bytes
// still give 1 and 5 bytes give 2, while empty text gives 0.
int64_t EstimateTokens(std::string_view text) { return static_cast<int64_t>((text.size() + 3) / 4); }

namespace {

class OfflineProvider final : public ChatProvider {
 public:
  explicit OfflineProvider(std::shared_ptr<const offline::VoiceLineLibrary> library) : model_(std::move(library)) {}

  std::string_view name() const override { return "offline"; }

  void Reply(ChatTurn turn, std::function<void(ProviderResult)> done) override {
    ProviderResult r;
    r.content = StructuredReplyJson(model_.Answer(turn.messages, nullptr, turn.replaced_replies));
    r.formatted = true;
    r.ok = true;
    r.finish_reason = "stop";
    // Both directions count: the reply as its JSON text, plus each message of the turn rounded up
    // on its own, so two messages of 5 bytes add 2 + 2.
    int64_t tokens = EstimateTokens(r.content);
    for (const ChatMessage& m : turn.messages) tokens += EstimateTokens(m.content);
    r.total_tokens = tokens;
    done(std::move(r));
  }

 private:
  offline::OfflineModel model_;
};

}  // namespace

std::unique_ptr<ChatProvider> MakeOfflineProvider(std::shared_ptr<const offline::VoiceLineLibrary> library) {
  return std::make_unique<OfflineProvider>(std::move(library));
}

}  // namespace server::ai
