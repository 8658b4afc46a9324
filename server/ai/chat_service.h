#pragma once
// One AI reply from request to answer: checks that the device has an account and can pay
// for the reply (without calling a model when it cannot), asks the provider, charges the
// accepted reply (pro: pro_reply_cost; lite: one gem per lite_replies_per_gem replies) and
// answers with the balance after charging. Failed replies are not charged.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/ai/chat_types.h"
#include "server/ledger/gem_ledger.h"

namespace server::ai {

class ChatProvider;
class AiMetrics;

struct ChatOutcome {
  bool ok = false;
  ProviderResult reply;   // when ok
  int64_t gem = 0;        // the balance after charging, when ok
  int http_status = 200;  // when not ok: 402 no gems, 404 unknown device, 5xx model or storage trouble
  int code = 200;         // envelope code (equals http_status)
  std::string message;    // readable by a player
};

class ChatService {
 public:
  // All references must outlive the service.
  ChatService(GemLedger& ledger, ChatProvider& provider, AiMetrics& metrics);

  // `done` runs exactly once, on a network or storage thread.
  void Handle(ChatTurn turn, std::function<void(ChatOutcome)> done);

  ChatProvider& provider() { return provider_; }

 private:
  GemLedger& ledger_;
  ChatProvider& provider_;
  AiMetrics& metrics_;
};

// Gems the next reply costs for a device with this usage (before the reply is counted).
int64_t NextReplyCost(const EconomyRules& rules, const ChatUsage& usage, bool lite);

}  // namespace server::ai
