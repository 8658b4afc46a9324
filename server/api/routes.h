#pragma once
// Route modules. Each Add*Routes registers the endpoints of one area on the router; every
// module is its own translation unit, so an area is added without touching the others.
#include <cstddef>
#include <functional>
#include <string>

namespace server {

class ReadinessProbe;

class Router;
class GemLedger;
class RateLimiter;
class Metrics;
class StaticFiles;
class Store;
namespace ai {
struct AiComponents;
}

// What the handlers share. Every reference outlives the router.
struct ServiceContext {
  GemLedger& ledger;
  Store& store;
  RateLimiter& per_device;
  RateLimiter& per_address;
  const Router& router;
  const StaticFiles& content;
  size_t events_body_limit = 1 << 20;
  size_t max_events_per_batch = 1000;
  std::string version;   // server version for /healthz
};

// POST /api/v1/users/login, PUT /api/v1/users.
void AddAccountRoutes(Router& router, ServiceContext& ctx);
// POST /api/v1/events.
void AddEventRoutes(Router& router, ServiceContext& ctx);
// POST /api/v1/chat (AI reply), POST /api/v1/chat/tts (speech).
void AddChatRoutes(Router& router, ServiceContext& ctx, ai::AiComponents& ai, size_t chat_body_limit,
                   size_t max_speech_text);
// GET /healthz, GET /metrics (rendered by `render_metrics`; left out when it is empty, for a
// server whose metrics have their own address), and the static content fallback.
void AddOpsRoutes(Router& router, ServiceContext& ctx, std::function<std::string()> render_metrics);
// GET /readyz: 200 while the database answers, 503 while it does not.
void AddReadinessRoute(Router& router, const ReadinessProbe& probe);
// GET /metrics alone.
void AddMetricsRoute(Router& router, std::function<std::string()> render_metrics);

}  // namespace server
