// Health, metrics and the static content fallback.
#include "server/api/json_codec.h"
#include "server/api/reply_helpers.h"
#include "server/api/routes.h"
#include "server/http/static_files.h"
#include "server/ops/readiness.h"
#include "server/store/store.h"
#include "protocol/backend_api.h"

namespace server {

// The handlers keep `ctx` by reference and read it again when a request arrives, so it must
// outlive the router.
void AddOpsRoutes(Router& router, ServiceContext& ctx, std::function<std::string()> render_metrics) {
  // Healthy when the database answers a read (on a read connection: not behind the writer).
  router.Add({"GET", std::string(protocol::kHealthPath), "healthz", 0, [&ctx](Request, Reply reply) {
                ctx.store.Read([](Txn& t) { t.Ping(); }, [reply, &ctx](std::exception_ptr error) {
                  // The answer waits for this callback: `error` is null after a good read, and
                  // exactly one branch replies.
                  if (error) {
                    reply(api::JsonResponse(503, api::FlatObjectJson({{"status", "unavailable"}})));
                  } else {
                    reply(api::JsonResponse(
                        200, api::FlatObjectJson({{"status", "ok"}, {"version", ctx.version}})));
                  }
                });
              }});

  if (render_metrics) AddMetricsRoute(router, std::move(render_metrics));

  router.SetStatic([&ctx](Request req, Reply reply) { reply(ctx.content.Serve(req)); });
}

void AddReadinessRoute(Router& router, const ReadinessProbe& probe) {
  router.Add({"GET", "/readyz", "readyz", 0, [&probe](Request, Reply reply) {
                // Read once, so the status code and the status text agree even if the probe
                // changes in between.
                bool ready = probe.ready();
                reply(api::JsonResponse(ready ? 200 : 503,
                                        api::FlatObjectJson({{"status", ready ? "ready" : "unavailable"}})));
              }});
}

void AddMetricsRoute(Router& router, std::function<std::string()> render_metrics) {
  // The handler owns the render function and calls it anew for each scrape, so the text shows the
  // figures of that moment.
  router.Add({"GET", std::string(protocol::kMetricsPath), "metrics", 0,
              [render = std::move(render_metrics)](Request, Reply reply) {
                Response r;
                // The media type of the Prometheus text format; 0.0.4 is the version of that
                // format, not of the server.
                r.content_type = "text/plain; version=0.0.4; charset=utf-8";
                r.body = render();
                reply(std::move(r));
              }});
}

}  // namespace server
