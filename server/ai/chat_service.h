#pragma once
// One AI reply from request to answer: reserves the reply's cost in the ledger (a hold, so
// concurrent requests never spend gems the account does not have, and no model is called when
// it cannot pay), asks the provider, screens the reply against the limited words, then settles
// the hold for a delivered reply or releases it for a failed or withheld one, and answers with
// the balance after that.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/ai/chat_types.h"
#include "server/ledger/gem_ledger.h"

namespace server::ai {

class ChatProvider;
class AiMetrics;
class ReplyScreen;

struct ChatOutcome {
  bool ok = false;
  ProviderResult reply;   // when ok
  int64_t gem = 0;        // the balance after charging (when ok or withheld)
  bool withheld = false;  // the reply held limited words: not delivered, not charged
  int http_status = 200;  // when not ok: 401 secret, 402 no gems, 404 unknown device, 429, 5xx
  int code = 200;         // envelope code (equals http_status; 422 when withheld)
  std::string message;    // readable by a player
};

class ChatService {
 public:
  // All references must outlive the service; `screen` may be null (nothing is screened).
  ChatService(GemLedger& ledger, ChatProvider& provider, AiMetrics& metrics, ReplyScreen* screen = nullptr);

  // `done` runs exactly once, on a network or storage thread.
  void Handle(ChatTurn turn, std::function<void(ChatOutcome)> done);

  ChatProvider& provider() { return provider_; }

 private:
  GemLedger& ledger_;
  ChatProvider& provider_;
  AiMetrics& metrics_;
  ReplyScreen* screen_;
};

}  // namespace server::ai
