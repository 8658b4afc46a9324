// AI replies and speech: read the headers and body, rate-limit, hand the turn to the chat
// service or the line to the speech service, answer the bare reply (GPTResponseStruct or the
// MP3), or a non-2xx status with an envelope whose message a player can read.
#include <charconv>

#include "protocol/backend_api.h"
#include "server/ai/ai_json.h"
#include "server/ai/ai_setup.h"
#include "server/ai/chat_service.h"
#include "server/api/json_codec.h"
#include "server/api/reply_helpers.h"
#include "server/api/routes.h"
#include "server/ledger/gem_ledger.h"
#include "server/speech/speech_service.h"

namespace server {

namespace {

// Optional header: when it is missing or blank the formatter stays 0, otherwise it must be a whole
// number from 0 to 1000.
constexpr std::string_view kFormatterHeader = "X-Chat-Formatter";

// Strips spaces and tabs from both ends: " 12\t" gives b = 1 and e = 2, so two characters, "12",
// are kept. An all-blank string returns early, since substr would throw on npos.
std::string Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

// The device id of the X-Chat-DeviceId header; on failure replies 400 and returns empty.
std::string DeviceOf(const Request& req, const Router& router, const Reply& reply) {
  std::string device = Trimmed(req.Header(protocol::kDeviceIdHeader));
  if (device.empty()) {
    reply(router.Error(400, 400, "header X-Chat-DeviceId is missing"));
    return {};
  }
  // The length is counted in bytes after trimming, and an id of exactly kMaxIdLength passes.
  // Length and control characters follow the same rules as Reader::Id applies to ids in JSON
  // bodies.
  if (device.size() > api::kMaxIdLength) {
    reply(router.Error(400, 400, "header X-Chat-DeviceId is longer than 128 bytes"));
    return {};
  }
  if (api::HasControlCharacter(device)) {
    reply(router.Error(400, 400, "header X-Chat-DeviceId must not hold control characters"));
    return {};
  }
  return device;
}

// Tags a response from router.Error, which is not given the device, so that the refusal can be
// logged under it.
Response WithDevice(Response r, const std::string& device) {
  r.log_device = device;
  return r;
}

}  // namespace

// Both handlers run the address limit, the device header, the device limit and then the body, so a
// refused caller costs no parsing. ctx and ai are captured by reference and must outlive the
// routes; the size limits are copied.
void AddChatRoutes(Router& router, ServiceContext& ctx, ai::AiComponents& ai, size_t chat_body_limit,
                   size_t max_speech_text) {
  const ai::ChatRequestLimits limits;
  router.Add({"POST", std::string(protocol::kChatPath), "ai_chat", chat_body_limit,
              [&ctx, &ai, limits](Request req, Reply reply) {
                if (!api::Admit(ctx.per_address, req.remote_key, ctx.router, reply)) return;
                std::string device = DeviceOf(req, ctx.router, reply);
                if (device.empty()) return;
                if (!api::Admit(ctx.per_device, device, ctx.router, reply, device)) return;
                int formatter = 0;
                std::string f = Trimmed(req.Header(kFormatterHeader));
                if (!f.empty()) {
                  // from_chars stops at the first character that is not a digit, so "12x" yields
                  // 12 without an error and only the ptr test refuses it. A number too big for int
                  // sets ec, and "-1" parses but fails the range test.
                  auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), formatter);
                  if (ec != std::errc() || ptr != f.data() + f.size() || formatter < 0 || formatter > 1000) {
                    reply(WithDevice(ctx.router.Error(400, 400, "header X-Chat-Formatter must be a small number"), device));
                    return;
                  }
                }
                auto parsed = ai::ParseChatRequest(req.body, limits);
                if (!parsed.value) {
                  reply(WithDevice(ctx.router.Error(400, 400, parsed.error), device));
                  return;
                }
                ai::ChatTurn turn = std::move(*parsed.value);
                // Device, formatter, address and secret are set after parsing, so they come from
                // the headers and the request whatever the body held.
                turn.device_id = device;
                turn.formatter = formatter;
                turn.address = req.remote_key;
                turn.secret = api::SecretOf(req);
                // The callback captures this by reference, which binds to ctx.router itself and
                // not to the local name, so it stays valid after the handler returns.
                const Router& router = ctx.router;
                ai.chat->Handle(std::move(turn), [reply, device, &router](ai::ChatOutcome out) {
                  // Tested before ok, so a withheld reply goes out as HTTP 200 with an envelope
                  // holding the code, message and gem balance. The error branch below would send
                  // no balance.
                  if (out.withheld) {
                    reply(api::JsonResponse(200, api::EnvelopeWithGemJson(out.code, out.message, out.gem), device));
                    return;
                  }
                  if (!out.ok) {
                    reply(WithDevice(router.Error(out.http_status, out.code, out.message), device));
                    return;
                  }
                  reply(api::JsonResponse(200, ai::ChatReplyJson(out.reply, out.gem), device));
                });
              }});

  router.Add({"POST", std::string(protocol::kTtsPath), "ai_tts", 0,
              [&ctx, &ai, max_speech_text](Request req, Reply reply) {
                if (!api::Admit(ctx.per_address, req.remote_key, ctx.router, reply)) return;
                std::string device = DeviceOf(req, ctx.router, reply);
                if (device.empty()) return;
                if (!api::Admit(ctx.per_device, device, ctx.router, reply, device)) return;
                auto parsed = ai::ParseSpeechRequest(req.body, max_speech_text);
                if (!parsed.value) {
                  reply(WithDevice(ctx.router.Error(400, 400, parsed.error), device));
                  return;
                }
                const Router& router = ctx.router;
                // Resolved on each request, so ai.speech must be set before the first one arrives.
                speech::SpeechService& speech = *ai.speech;
                // The ledger has to accept the device and its secret before any speech is made.
                // The line and address move into the callback because req and parsed end with the
                // handler; mutable lets the callback move the text out again.
                ctx.ledger.ShowForCall(device, api::SecretOf(req), [reply, device, &router, &speech, remote = req.remote_key,
                                                                    line = std::move(*parsed.value)](
                                                                       ShowOutcome shown) mutable {
                  if (!shown.ok()) {
                    // 404, kCodeBadSecret and 503 keep their code and anything else becomes 500.
                    // The player sees the ledger's own message just for a bad secret; 503 and 500
                    // share the storage error text.
                    int status = shown.code == 404 || shown.code == kCodeBadSecret ? shown.code
                                 : shown.code == 503                                ? 503
                                                                                    : 500;
                    reply(WithDevice(router.Error(status, status, status == 404 ? "unknown device: log in first"
                                                                  : status == kCodeBadSecret ? shown.message
                                                                                              : "storage error; please try again"),
                                     device));
                    return;
                  }
                  speech.Speak(std::move(line.text), std::move(line.speaker), line.pitch, {device, remote},
                               [reply, device, &router](speech::SpeechOutcome out) {
                                 if (!out.ok) {
                                   // A speech failure has no separate envelope code, so its HTTP
                                   // status serves as both.
                                   reply(WithDevice(router.Error(out.http_status, out.http_status, out.message), device));
                                   return;
                                 }
                                 // Built by hand because the body is raw MP3 bytes, not JSON; the
                                 // device for the log must therefore be set here too.
                                 Response r;
                                 r.content_type = "audio/mpeg";
                                 r.body = std::move(out.mp3);
                                 r.headers.emplace_back("X-Speech-Cache", out.cached ? "hit" : "miss");
                                 r.log_device = device;
                                 reply(std::move(r));
                               });
                });
              }});
}

}  // namespace server
