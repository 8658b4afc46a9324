// Login and gem change reports: parse, rate-limit, hand to the ledger, answer the envelope.
#include "server/api/json_codec.h"
#include "server/api/reply_helpers.h"
#include "server/api/routes.h"
#include "server/ledger/gem_ledger.h"
#include "protocol/backend_api.h"

namespace server {

// Both handlers apply the address limit before touching the body, so a refused address costs no
// parsing; the device limit has to wait for the id that parsing yields. The handlers keep a
// reference to ctx, which must outlive them.
void AddAccountRoutes(Router& router, ServiceContext& ctx) {
  router.Add({"POST", std::string(protocol::kLoginPath), "login", 0, [&ctx](Request req, Reply reply) {
                if (!api::Admit(ctx.per_address, req.remote_key, ctx.router, reply)) return;
                auto parsed = api::ParseLogin(req.body);
                if (!parsed.value) {
                  reply(ctx.router.Error(400, 400, parsed.error));
                  return;
                }
                // Copied because parsed.value is moved into the ledger call below while the
                // callback still needs the id.
                std::string device = parsed.value->device_id;
                if (!api::Admit(ctx.per_device, device, ctx.router, reply, device)) return;
                // ParseLogin leaves the address unset; it comes from the request, not from the
                // body, and must be filled in before the move.
                parsed.value->address = req.remote_key;
                ctx.ledger.Login(std::move(*parsed.value), [reply, device](LoginOutcome out) {
                  // The address cap on new accounts answers as rate limiting does.
                  int status = out.code == 429 ? 429 : api::HttpStatusFor(out.code);
                  reply(api::JsonResponse(status, api::LoginReplyJson(out), device));
                });
              }});

  router.Add({"PUT", std::string(protocol::kUsersPath), "gem_update", 0, [&ctx](Request req, Reply reply) {
                if (!api::Admit(ctx.per_address, req.remote_key, ctx.router, reply)) return;
                auto parsed = api::ParseGemChange(req.body);
                if (!parsed.value) {
                  reply(ctx.router.Error(400, 400, parsed.error));
                  return;
                }
                std::string device = parsed.value->device_id;
                if (!api::Admit(ctx.per_device, device, ctx.router, reply, device)) return;
                // As with the login address, the secret is not among the fields ParseGemChange
                // reads, so it is added here.
                parsed.value->secret = api::SecretOf(req);
                // The callback holds its own copies of reply and device, so it does not depend on
                // this handler's locals.
                ctx.ledger.ApplyChange(std::move(*parsed.value), [reply, device](GemChangeOutcome out) {
                  reply(api::JsonResponse(api::HttpStatusFor(out.code), api::GemChangeReplyJson(out),
                                          device));
                });
              }});
}

}  // namespace server
