// The analytics receiver: batches of events from the app, stored once per batch id.
#include "server/api/json_codec.h"
#include "server/api/reply_helpers.h"
#include "server/api/routes.h"
#include "server/ledger/gem_ledger.h"
#include "protocol/backend_api.h"

namespace server {

// Admit runs once per limit for a whole batch, however many events it holds; max_events_per_batch
// bounds that number. The device limit comes after parsing because the id is in the body.
void AddEventRoutes(Router& router, ServiceContext& ctx) {
  router.Add({"POST", std::string(protocol::kEventsPath), "events", ctx.events_body_limit,
              [&ctx](Request req, Reply reply) {
                if (!api::Admit(ctx.per_address, req.remote_key, ctx.router, reply)) return;
                auto parsed = api::ParseEventBatch(req.body, ctx.max_events_per_batch);
                if (!parsed.value) {
                  reply(ctx.router.Error(400, 400, parsed.error));
                  return;
                }
                std::string device = parsed.value->device_id;
                if (!api::Admit(ctx.per_device, device, ctx.router, reply, device)) return;
                // The device was copied out before this move, and the reply's duplicate field
                // tells the app when the ledger reported the batch as a repeat.
                ctx.ledger.RecordEvents(std::move(*parsed.value), [reply, device](EventsOutcome out) {
                  reply(api::JsonResponse(api::HttpStatusFor(out.code), api::EventsReplyJson(out), device));
                });
              }});
}

}  // namespace server
