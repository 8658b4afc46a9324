/*
 * Answers a chat turn through a chain of callbacks: a ledger reserve, the provider's reply, then a
 * settle or a release of the same hold. Each stage moves `done` into the next, so a path calls it
 * once, at its end. The device id and hold id travel along the chain and tie the last ledger call
 * to the reserve. The lambdas capture `this`, so the service must live until pending calls have
 * finished. Refusals and ledger failures become player-readable outcomes, and metrics are counted
 * on the way.
 */
#include "server/ai/chat_service.h"

#include <algorithm>

#include "engine/core/log.h"
#include "protocol/backend_api.h"
#include "server/ai/ai_metrics.h"
#include "server/ai/provider.h"
#include "server/ai/reply_screen.h"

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

// The answer to a reserve the ledger refused.
ChatOutcome RefusedHold(const HoldOutcome& held) {
  switch (held.code) {
    case 404: return Refused(404, "unknown device: log in first");
    case 402: return Refused(402, "not enough gems for this reply");
    // The ledger's own code for a bad secret stops here: the outcome carries 401 as both HTTP
    // status and envelope code.
    case kCodeBadSecret: return Refused(401, held.message);
    case 429: return Refused(429, held.message);
    case 503: return Refused(503, "the server could not read your account; please try again");
    default: return Refused(500, "the server could not read your account; please try again");
  }
}

const char* OutcomeLabel(int code) {
  switch (code) {
    case 404: return "unknown_device";
    case 402: return "no_gems";
    case kCodeBadSecret: return "bad_secret";
    case 429: return "address_quota";
    default: return "storage_error";
  }
}

}  // namespace

ChatService::ChatService(GemLedger& ledger, ChatProvider& provider, AiMetrics& metrics, ReplyScreen* screen)
    : ledger_(ledger), provider_(provider), metrics_(metrics), screen_(screen) {}

void ChatService::Handle(ChatTurn turn, std::function<void(ChatOutcome)> done) {
  // Built before `turn` is moved into the lambda below; after that move its strings could no
  // longer be read here.
  ChatCall call{turn.device_id, turn.lite, turn.address, turn.secret};
  auto after_hold = [this, turn = std::move(turn), done = std::move(done)](HoldOutcome held) mutable {
    const std::string provider_name(provider_.name());
    if (!held.ok()) {
      metrics_.Reply(provider_name, OutcomeLabel(held.code));
      done(RefusedHold(held));
      return;
    }
    // Taken out now because `turn` is moved into the provider call, while settling or releasing
    // still needs the device and the tier.
    std::string device = turn.device_id;
    bool lite = turn.lite;
    int64_t hold = held.hold_id;
    auto after_reply = [this, device, lite, hold, provider_name, done = std::move(done)](ProviderResult result) mutable {
      if (!result.ok || (screen_ && screen_->Refuses(result.content))) {
        // A failed result never reaches the screen, so `ok` being true in this branch can only
        // mean the screen refused the text.
        bool withheld = result.ok;
        metrics_.Reply(provider_name, withheld ? "withheld" : result.outcome);
        ledger_.ReleaseChatReply(device, hold, [result = std::move(result), withheld, device,
                                                done = std::move(done)](ChargeOutcome released) mutable {
          if (!released.ok()) {
            // The hold stays; it is released when it expires.
            engine::Log::Warning("ai: releasing a hold failed: {}", released.message);
          }
          if (withheld) {
            ChatOutcome out = Refused(200, "this reply was withheld because it touched on limited content; nothing was charged");
            out.withheld = true;
            out.code = protocol::kCodeReplyRefused;
            out.gem = released.balance;
            done(std::move(out));
            return;
          }
          // A failure must not go out with a success status: a failed result carrying 200 becomes
          // 502, while 429 passes unchanged.
          int status = result.http_status >= 400 ? result.http_status : 502;
          done(Refused(status, result.message.empty() ? "the character could not answer; please try again" : result.message));
        });
        return;
      }
      auto after_settle = [this, provider_name, result = std::move(result), done = std::move(done)](
                              ChargeOutcome charged) mutable {
        // The reply is handed over only once the ledger has recorded it; if settling fails, the
        // finished text is dropped and the request counts as a storage error.
        if (!charged.ok()) {
          metrics_.Reply(provider_name, "storage_error");
          int status = charged.code == 404 ? 404 : charged.code == 503 ? 503 : 500;
          done(Refused(status, status == 404 ? "unknown device: log in first"
                                             : "the server could not record this reply; please try again"));
          return;
        }
        metrics_.Reply(provider_name, result.outcome);
        metrics_.GemsCharged(charged.charged);
        ChatOutcome out;
        out.ok = true;
        out.gem = charged.balance;
        out.reply = std::move(result);
        done(std::move(out));
      };
      ledger_.SettleChatReply(device, hold, lite, std::move(after_settle));
    };
    provider_.Reply(std::move(turn), std::move(after_reply));
  };
  ledger_.ReserveChatReply(std::move(call), std::move(after_hold));
}

}  // namespace server::ai
