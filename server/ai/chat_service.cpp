/*
 * Takes a reply request through three asynchronous steps: read the account, ask the provider,
 * charge the ledger. Each step's callback starts the next one or ends the request through `done`,
 * so every path counts one outcome in the metrics and answers once. The callbacks hold a plain
 * `this`, so the service has to outlive the requests in progress.
 */
#include "server/ai/chat_service.h"

#include <algorithm>

#include "engine/core/log.h"
#include "server/ai/ai_metrics.h"
#include "server/ai/provider.h"

namespace server::ai {

namespace {

ChatOutcome Refused(int status, std::string message) {
  ChatOutcome out;
  out.ok = false;
  out.http_status = status;
  out.code = status;
  out.message = std::move(message);
  return out;
}

}  // namespace

int64_t NextReplyCost(const EconomyRules& rules, const ChatUsage& usage, bool lite) {
  if (!lite) return rules.pro_reply_cost;
  // At least 1, so that a rule of zero or less cannot divide by zero below. With 3 replies per
  // gem, counts 0, 1, 2 and 3 cost 1, 0, 0 and 1.
  int64_t per = std::max<int64_t>(1, rules.lite_replies_per_gem);
  // The first reply of every run of `per` pays (the ledger counts the same way).
  return usage.lite_replies % per == 0 ? 1 : 0;
}

ChatService::ChatService(GemLedger& ledger, ChatProvider& provider, AiMetrics& metrics)
    : ledger_(ledger), provider_(provider), metrics_(metrics) {}

void ChatService::Handle(ChatTurn turn, std::function<void(ChatOutcome)> done) {
  // Copied out first, because turn is moved into the lambda before Show needs the id.
  std::string device = turn.device_id;
  auto after_show = [this, turn = std::move(turn), done = std::move(done)](ShowOutcome shown) mutable {
    const std::string provider_name(provider_.name());
    if (shown.code == 404) {
      metrics_.Reply(provider_name, "unknown_device");
      done(Refused(404, "unknown device: log in first"));
      return;
    }
    if (!shown.ok()) {
      metrics_.Reply(provider_name, "storage_error");
      done(Refused(shown.code == 503 ? 503 : 500, "the server could not read your account; please try again"));
      return;
    }
    int64_t cost = NextReplyCost(ledger_.rules(), shown.chat, turn.lite);
    // A cost of 0 passes even with an empty balance, so a lite run already paid for can be
    // finished.
    if (cost > shown.account.user.gem) {
      metrics_.Reply(provider_name, "no_gems");
      done(Refused(402, "not enough gems for this reply"));
      return;
    }
    // Copies for the charge step; turn itself goes to the provider below.
    std::string device = turn.device_id;
    bool lite = turn.lite;
    auto after_reply = [this, device, lite, provider_name, done = std::move(done)](ProviderResult result) mutable {
      if (!result.ok) {
        metrics_.Reply(provider_name, result.outcome);
        // A failure without an error status of its own is reported as 502.
        int status = result.http_status >= 400 ? result.http_status : 502;
        done(Refused(status, result.message.empty() ? "the character could not answer; please try again" : result.message));
        return;
      }
      auto after_charge = [this, provider_name, result = std::move(result), done = std::move(done)](
                              ChargeOutcome charged) mutable {
        if (!charged.ok()) {
          metrics_.Reply(provider_name, "storage_error");
          int status = charged.code == 404 ? 404 : charged.code == 503 ? 503 : 500;
          done(Refused(status, status == 404 ? "unknown device: log in first"
                                             : "the server could not record this reply; please try again"));
          return;
        }
        // Counted only once the charge has gone through, and read before result is moved into the
        // answer.
        metrics_.Reply(provider_name, result.outcome);
        // The ledger's own figure is counted, not the cost estimated before the model was asked.
        metrics_.GemsCharged(charged.charged);
        ChatOutcome out;
        out.ok = true;
        out.gem = charged.balance;
        out.reply = std::move(result);
        done(std::move(out));
      };
      ledger_.ChargeChatReply(device, lite, std::move(after_charge));
    };
    provider_.Reply(std::move(turn), std::move(after_reply));
  };
  ledger_.Show(std::move(device), std::move(after_show));
}

}  // namespace server::ai
