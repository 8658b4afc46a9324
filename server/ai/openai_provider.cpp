/*
 * Carries a chat turn to a chat-completions server and accepts the answer only when a structured
 * reply can be taken from it. Reply packs the request, the callback and one deadline into a shared
 * Turn; Send builds a post from it, and OnResponse either finishes the turn or changes its flags
 * and calls Send again. That allows at most three sends: the first, one without response_format
 * and one repair. Turns share json_mode_, which is atomic because they may run on different
 * threads. Each path through these methods ends in a single call of done.
 */
#include "server/ai/openai_provider.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/ai/ai_json.h"
#include "server/ai/ai_metrics.h"
#include "server/ai/player_message.h"
#include "server/ai/upstream_http.h"

namespace server::ai {

using Clock = std::chrono::steady_clock;

// The response callback holds the shared_ptr while a post is in flight, and the provider keeps no
// list of its turns. The callback also holds a plain `this`, so the provider must stay alive until
// the answer is in.
struct OpenAiProvider::Turn {
  ChatTurn request;
  std::function<void(ProviderResult)> done;
  Clock::time_point deadline;
  int attempt = 0;               // 0 first try, 1 the repair
  bool cut_off = false;          // why the repair is asked for
  bool json_retry_used = false;  // resent once without response_format
  bool json_sent = false;
  int64_t tokens = 0;            // over all attempts
};

namespace {

ProviderResult Failed(int status, std::string outcome, std::string message) {
  ProviderResult r;
  r.ok = false;
  r.http_status = status;
  r.outcome = std::move(outcome);
  r.message = std::move(message);
  return r;
}

const char* RoleName(Role r) {
  switch (r) {
    case Role::System: return "system";
    case Role::User: return "user";
    case Role::Assistant: return "assistant";
  }
  return "user";
}

}  // namespace

std::string RegenerateInstruction(const std::vector<std::string>& replaced) {
  // The newest few, each cut to a sane length: enough for the model to steer away from them.
  constexpr size_t kMaxReplies = 5, kMaxBytes = 600;
  std::string out =
      "The player asked for a different answer to the same message. Answer it anew, in the same "
      "format, and do not repeat or closely paraphrase any of these earlier replies:";
  // With 7 replaced replies first is 2, so entries 2 to 6 go out; with 5 or fewer it is 0. The
  // test comes before the subtraction because size_t would wrap below zero.
  size_t first = replaced.size() > kMaxReplies ? replaced.size() - kMaxReplies : 0;
  for (size_t i = first; i < replaced.size(); ++i) {
    // For a reply over 600 bytes the trailing continuation bytes go first and their lead byte
    // after them, so a multi-byte character at the end is dropped even when the cut fell right
    // behind it. A reply of 600 bytes or fewer fails the size tests below and stays whole.
    std::string text = replaced[i].substr(0, kMaxBytes);
    // Never end inside a UTF-8 sequence.
    while (!text.empty() && text.size() < replaced[i].size() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) {
      text.pop_back();
    }
    if (!text.empty() && text.size() < replaced[i].size() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    out += "\n- " + text;
  }
  return out;
}

std::string RepairInstruction(bool cut_off, int formatter) {
  std::string why = cut_off ? "Your last reply was cut off before it ended."
                            : "Your last reply was not a single JSON object in the required format.";
  // Only formatters 1 and 2 get the member names spelled out; for other values the model is
  // pointed back to its own instructions.
  std::string format = formatter == 1 || formatter == 2
                           ? " with the members \"words\", \"emotion\", \"psychological_thoughts\", \"options\" "
                             "(an object with \"A\", \"B\" and \"C\") and \"limb_movement\""
                           : " in the format your instructions describe";
  return why + " Answer the same message again as exactly one complete JSON object" + format +
         ", with nothing before or after it, and keep \"words\" to at most three short sentences.";
}

OpenAiProvider::OpenAiProvider(OpenAiSettings settings, UpstreamHttp& http, AiMetrics& metrics)
    : settings_(std::move(settings)), http_(http), metrics_(metrics) {
  // Auto and On both start with response_format; OnResponse can switch it off later, but only
  // under Auto.
  json_mode_.store(settings_.json_mode != JsonMode::Off);
  while (!settings_.base_url.empty() && settings_.base_url.back() == '/') settings_.base_url.pop_back();
}

OpenAiProvider::~OpenAiProvider() = default;

std::string OpenAiProvider::Redacted(std::string text) const {
  // The loop searches from the start again after each replacement. It ends because the key has at
  // least 4 bytes and its replacement 3, so the text shrinks each time; an empty key would match
  // forever.
  if (settings_.api_key.size() >= 4) {
    size_t at;
    while ((at = text.find(settings_.api_key)) != std::string::npos) text.replace(at, settings_.api_key.size(), "***");
  }
  return text;
}

void OpenAiProvider::Reply(ChatTurn turn, std::function<void(ProviderResult)> done) {
  auto t = std::make_shared<Turn>();
  t->request = std::move(turn);
  t->done = std::move(done);
  // Fixed once for all sends of the turn: with a timeout of 50 s and a first answer after 30 s,
  // the repair has 20 s left.
  t->deadline = Clock::now() + settings_.timeout;
  Send(std::move(t));
}

void OpenAiProvider::Send(std::shared_ptr<Turn> t) {
  auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(t->deadline - Clock::now());
  if (remaining.count() <= 0) {
    t->done(Failed(504, "timeout", "The character took too long to answer. Please try again."));
    return;
  }
  std::vector<UpstreamMessage> messages;
  messages.reserve(t->request.messages.size() + 1);
  for (const ChatMessage& m : t->request.messages) {
    std::string content = m.content;
    if (m.role == Role::User) {
      // Re-wrapped with proper escaping, so a player's quotes cannot change the structure
      // the prompt describes.
      PlayerMessage pm = UnwrapPlayerMessage(m.content);
      if (pm.wrapped) content = WrapPlayerMessageJson(pm.name, pm.text);
    }
    messages.push_back({RoleName(m.role), std::move(content)});
  }
  if (!t->request.replaced_replies.empty()) {
    messages.push_back({"system", RegenerateInstruction(t->request.replaced_replies)});
  }
  // The rejected reply itself is not in the list; the model only gets this instruction, placed
  // last.
  if (t->attempt > 0) messages.push_back({"system", RepairInstruction(t->cut_off, t->request.formatter)});
  const std::string& model = t->request.lite ? settings_.model_lite : settings_.model_pro;
  int max_tokens = std::min(t->request.max_tokens, settings_.max_tokens_cap);
  // Remembered per send, because another turn may clear json_mode_ before this answer arrives, and
  // OnResponse must know what this request carried.
  t->json_sent = json_mode_.load();
  HttpCall call;
  call.url = settings_.base_url + "/chat/completions";
  call.headers.emplace_back("Content-Type", "application/json");
  call.headers.emplace_back("Accept", "application/json");
  if (!settings_.api_key.empty()) call.headers.emplace_back("Authorization", "Bearer " + settings_.api_key);
  call.body = CompletionRequestJson(model, messages, max_tokens, t->json_sent);
  call.timeout = remaining;
  auto on_response = [this, t](HttpOutcome outcome) { OnResponse(t, std::move(outcome)); };
  http_.Post(std::move(call), std::move(on_response));
}

void OpenAiProvider::OnResponse(std::shared_ptr<Turn> t, HttpOutcome o) {
  metrics_.UpstreamLatency(std::chrono::duration<double>(o.elapsed).count());
  if (o.timed_out) {
    engine::Log::Warning("ai upstream: no answer within {} ms", settings_.timeout.count());
    t->done(Failed(504, "timeout", "The character took too long to answer. Please try again."));
    return;
  }
  if (o.status == 0) {
    engine::Log::Warning("ai upstream: {}", Redacted(o.error));
    t->done(Failed(502, "upstream_error", "The character can't be reached right now. Please try again."));
    return;
  }
  if (o.status < 200 || o.status >= 300) {
    std::string detail = Redacted(UpstreamErrorMessage(o.body));
    // A server without JSON mode refuses response_format: go on without it.
    if (o.status == 400 && t->json_sent && settings_.json_mode == JsonMode::Auto && !t->json_retry_used &&
        (detail.find("response_format") != std::string::npos || detail.find("json") != std::string::npos)) {
      engine::Log::Warning("ai upstream refused response_format ({}); sending replies without it", detail);
      // Holds for later sends of all turns, as nothing sets the flag back. The turn's attempt
      // stays as it is, so a repair is still open to it.
      json_mode_.store(false);
      t->json_retry_used = true;
      Send(std::move(t));
      return;
    }
    engine::Log::Warning("ai upstream: HTTP {}{}{}", o.status, detail.empty() ? "" : ": ", detail);
    t->done(Failed(502, "upstream_error",
                   fmt::format("The character can't answer right now (model server error {}). Please try again.",
                               o.status)));
    return;
  }
  Completion c = ParseCompletion(o.body);
  if (!c.ok) {
    engine::Log::Warning("ai upstream: {}", c.error);
    t->done(Failed(502, "bad_reply", "The character's answer could not be read. Please try again."));
    return;
  }
  t->tokens += c.total_tokens;
  const bool cut_off = c.finish_reason == "length";
  // A reply cut off by the token limit is not even searched for JSON, so it goes to the repair or
  // fails.
  std::optional<std::string> structured = cut_off ? std::nullopt : ExtractStructuredReply(c.content);
  if (structured) {
    ProviderResult r;
    r.ok = true;
    r.content = std::move(*structured);
    r.formatted = true;
    r.finish_reason = c.finish_reason.empty() ? "stop" : c.finish_reason;
    r.total_tokens = t->tokens;
    r.repaired = t->attempt > 0;
    r.outcome = r.repaired ? "repaired" : "ok";
    t->done(std::move(r));
    return;
  }
  if (t->attempt == 0) {
    engine::Log::Info("ai upstream: reply {}; asking again with a repair instruction",
                      cut_off ? "cut off (length)" : "not in the structured format");
    t->attempt = 1;
    t->cut_off = cut_off;
    Send(std::move(t));
    return;
  }
  engine::Log::Warning("ai upstream: reply still {} after the repair", cut_off ? "cut off" : "unstructured");
  t->done(Failed(502, cut_off ? "cut_off" : "unstructured",
                 "The character's answer came out garbled. Please try again."));
}

}  // namespace server::ai
