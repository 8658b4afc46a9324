/*
 * Wires storage, the gem ledger, the routes and the network layer into one running service. The
 * constructor opens the store and registers the routes; Start then creates the HTTP server,
 * directs ledger callbacks to it and starts the background jobs. Stop takes this apart in a fixed
 * order, and the destructor calls it too. The parts live in one Impl whose member order matters,
 * because later members hold references to earlier ones.
 */
#include "server/app/server_app.h"

#include <filesystem>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/ai/ai_setup.h"
#include "server/api/json_codec.h"
#include "server/api/routes.h"
#include "server/http/http_server.h"
#include "server/http/router.h"
#include "server/http/site_files.h"
#include "server/http/static_files.h"
#include "server/ops/access_log.h"
#include "server/ops/metrics.h"
#include "server/ops/process_metrics.h"
#include "server/ops/event_retention.h"
#include "server/ops/readiness.h"
#include "server/speech/speech_service.h"
#include "server/ops/rate_limiter.h"
#include "server/store/store.h"

namespace server {

// Also reported by /healthz, through the context, and as the version label of solvane_build_info.
const char* ServerVersion() { return "1.3.1"; }

namespace {

// Carries over the pool size and the WAL limit; anything else in StoreOptions keeps its default.
StoreOptions StoreOptionsOf(const ServerConfig& c) {
  StoreOptions o;
  o.pool_size = c.db_pool;
  o.wal_limit = c.sqlite_wal_limit;
  return o;
}

}  // namespace

// Members are built in declaration order, whatever the initializer list says, and destroyed in
// reverse. `config` comes first because the store, the limiters and the routers read it; a new
// member must be declared after those it refers to.
struct ServerApp::Impl {
  Impl(ServerConfig c, UnixClock clock)
      : config(std::move(c)),
        store(OpenStore(config.db, config.data_dir, StoreOptionsOf(config))),
        ledger(*store, config.economy, clock),
        access_log(config.access_log, config.log_format == "json"),
        per_device(config.rate_limit_device, config.rate_limit_device_burst),
        per_address(config.rate_limit_address, config.rate_limit_address_burst),
        content(config.ContentRoot()),
        site(config.web_root),
        router(metrics, access_log, config.body_limit, &api::EnvelopeJson),
        metrics_router(metrics, access_log, config.body_limit, &api::EnvelopeJson),
        context{ledger, *store, per_device, per_address, router, content,
                config.events_body_limit, config.max_events_per_batch, ServerVersion()},
        ai_parts(ai::MakeAiComponents(config, ledger)),
        readiness(*store, std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)),
        retention(ledger, config.events_retention_days, clock, std::chrono::hours(1)) {
    // Handed over to run when metrics are rendered, not now: `http` is still null here and is
    // looked at afresh each time.
    metrics.SetExtra([this](std::string& out) {
      out += "# HELP solvane_gems_granted_total Gems added to balances by this instance.\n";
      out += "# TYPE solvane_gems_granted_total counter\n";
      out += fmt::format("solvane_gems_granted_total {}\n", ledger.gems_granted());
      out += "# HELP solvane_gems_spent_total Gems taken from balances by this instance.\n";
      out += "# TYPE solvane_gems_spent_total counter\n";
      out += fmt::format("solvane_gems_spent_total {}\n", ledger.gems_spent());
      out += "# HELP solvane_accounts_created_total New accounts made by this instance.\n";
      out += "# TYPE solvane_accounts_created_total counter\n";
      out += fmt::format("solvane_accounts_created_total {}\n", ledger.accounts_created());
      out += "# HELP solvane_accounts_refused_total New accounts refused by the per-address daily cap.\n";
      out += "# TYPE solvane_accounts_refused_total counter\n";
      out += fmt::format("solvane_accounts_refused_total {}\n", ledger.accounts_refused());
      out += "# HELP solvane_welcomes_withheld_total New accounts left without the welcome balance by the per-address cap.\n";
      out += "# TYPE solvane_welcomes_withheld_total counter\n";
      out += fmt::format("solvane_welcomes_withheld_total {}\n", ledger.welcomes_withheld());
      out += "# HELP solvane_http_connections_open Connections open now.\n";
      out += "# TYPE solvane_http_connections_open gauge\n";
      out += fmt::format("solvane_http_connections_open {}\n", http ? http->open_connections() : 0);
      out += "# HELP solvane_http_connections_refused_total Connections closed at once by the connection caps.\n";
      out += "# TYPE solvane_http_connections_refused_total counter\n";
      out += fmt::format("solvane_http_connections_refused_total {}\n", http ? http->refused_connections() : 0);
      ai_parts->metrics.Render(out);
      RenderServiceGauges(out);
      RenderProcessMetrics(out);
    });
    AddAccountRoutes(router, context);
    AddEventRoutes(router, context);
    AddChatRoutes(router, context, *ai_parts, config.ai.chat_body_limit, config.speech.max_text);
    AddReadinessRoute(router, readiness);
    auto render = [this] { return metrics.Render(); };
    // Exactly one router gets /metrics: the main one when metrics_listen is empty, else
    // metrics_router. The null function tells AddOpsRoutes to leave the route out.
    if (config.metrics_listen.empty()) {
      AddOpsRoutes(router, context, render);
    } else {
      AddOpsRoutes(router, context, nullptr);
      AddMetricsRoute(metrics_router, render);
    }
    // Must follow AddOpsRoutes, which sets a static fallback of its own; in the reverse order the
    // content-only handler would be the one set last.
    if (!config.web_root.empty()) ServeWebApp();
  }

  // The web app at "/": API routes first, then the content files, then the app's folder; every
  // reply carries the isolation headers, since the page's own fetches (API, content) must pass
  // its embedder policy too.
  void ServeWebApp() {
    router.SetStatic([this](Request req, Reply reply) {
      Response r = content.Serve(req);
      // Only a 404 moves on to the app's folder; any other status from the content files is final.
      // A file present in both places is therefore served from the content root.
      if (r.status == 404) r = site.Serve(req);
      reply(std::move(r));
    });
    router.SetCommonHeaders(CrossOriginIsolationHeaders());
  }

  // Build information, the store's connections and queue, the WAL size and the speech queue.
  void RenderServiceGauges(std::string& out) {
    out += "# HELP solvane_build_info The running build (always 1).\n# TYPE solvane_build_info gauge\n";
    out += fmt::format("solvane_build_info{{version=\"{}\",storage=\"{}\"}} 1\n", ServerVersion(),
                       config.db.rfind("postgres", 0) == 0 ? "postgresql" : "sqlite");
    StoreGauges g = store->Gauges();
    out += "# HELP solvane_db_connections Database connections of the store.\n# TYPE solvane_db_connections gauge\n";
    out += fmt::format("solvane_db_connections {}\n", g.connections);
    out += "# HELP solvane_db_connections_busy Connections inside a transaction now.\n";
    out += "# TYPE solvane_db_connections_busy gauge\n";
    out += fmt::format("solvane_db_connections_busy {}\n", g.busy);
    out += "# HELP solvane_db_queue_depth Storage works waiting for a connection.\n# TYPE solvane_db_queue_depth gauge\n";
    out += fmt::format("solvane_db_queue_depth {}\n", g.queued);
    // Zero is a real size and is printed; a negative one leaves the metric out, its header lines
    // included.
    if (g.wal_bytes >= 0) {
      out += "# HELP solvane_sqlite_wal_bytes Size of the SQLite write-ahead log.\n";
      out += "# TYPE solvane_sqlite_wal_bytes gauge\n";
      out += fmt::format("solvane_sqlite_wal_bytes {}\n", g.wal_bytes);
    }
    if (ai_parts->speech) {
      out += "# HELP solvane_speech_queue_depth Lines waiting for or being spoken by the speech thread.\n";
      out += "# TYPE solvane_speech_queue_depth gauge\n";
      out += fmt::format("solvane_speech_queue_depth {}\n", ai_parts->speech->queued());
    }
  }

  ServerConfig config;
  // Declared ahead of the ledger, the context and the readiness probe, which are given `*store`.
  // Stop closes it, but it is freed only with Impl.
  std::unique_ptr<Store> store;
  GemLedger ledger;
  Metrics metrics;
  AccessLog access_log;
  RateLimiter per_device;
  RateLimiter per_address;
  StaticFiles content;
  SiteFiles site;  // the web app's folder (web_root), when set
  Router router;
  Router metrics_router;  // serves /metrics alone on metrics_listen
  ServiceContext context;
  std::unique_ptr<ai::AiComponents> ai_parts;
  ReadinessProbe readiness;
  EventRetention retention;
  // Null until Start has the server running, and again after Stop; the metrics and the URL getters
  // test for that.
  std::unique_ptr<HttpServer> http;
  std::unique_ptr<HttpServer> metrics_http;
  bool stopped = false;
};

ServerApp::ServerApp(ServerConfig config, UnixClock clock)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(clock))) {
  // Impl's constructor has opened the store by now, so a failure there throws before this line is
  // logged.
  engine::Log::Info("storage: {} (schema version {})", impl_->store->Describe(),
                    impl_->store->SchemaVersion());
}

ServerApp::~ServerApp() { Stop(); }

void ServerApp::Start() {
  Impl& s = *impl_;
  if (s.http) return;
  HttpServerOptions o;
  o.host = s.config.ListenHost();
  // ListenPort has already checked 0..65535, so the narrowing cast loses nothing.
  o.port = static_cast<uint16_t>(s.config.ListenPort());
  o.threads = s.config.threads;
  o.read_timeout = std::chrono::milliseconds(s.config.read_timeout_ms);
  o.idle_timeout = std::chrono::milliseconds(s.config.idle_timeout_ms);
  o.write_timeout = std::chrono::milliseconds(s.config.write_timeout_ms);
  o.first_request_timeout = std::chrono::milliseconds(s.config.first_request_timeout_ms);
  o.max_connections = s.config.max_connections;
  o.max_connections_per_address = s.config.max_connections_per_address;
  o.tls_cert = s.config.tls_cert;
  o.tls_key = s.config.tls_key;
  o.trusted_proxies = s.config.trusted_proxies;
  // Held in a local until its Start has returned: if that throws, s.http stays null, so BaseUrl
  // and port go on answering empty and 0.
  auto http = std::make_unique<HttpServer>(s.router, o);
  // The AI parts get the network context before the server starts, and so before a first chat
  // request can arrive.
  s.ai_parts->AttachNetwork(http->context());
  http->Start();
  // Replies are built and logged on the network threads, not on the storage thread.
  HttpServer* raw = http.get();
  // The bare pointer obliges the server to outlive the ledger's callbacks; Stop keeps to this by
  // closing the store before it resets `http`.
  s.ledger.SetDispatcher([raw](std::function<void()> task) { raw->Post(std::move(task)); });
  s.http = std::move(http);
  s.readiness.Start();
  s.retention.Start();
  engine::Log::Info("serving {} with content root {}", s.http->BaseUrl(), s.content.root().string());
  if (!s.config.web_root.empty()) {
    std::error_code ec;
    // The error_code overload does not throw: a missing or unreadable folder counts as having no
    // index.html and leads to a warning, while the server goes on.
    if (!std::filesystem::is_regular_file(s.site.root() / "index.html", ec)) {
      engine::Log::Warning("web_root {}: no index.html there yet; / answers 404 until the site is built",
                           s.site.root().string());
    } else {
      engine::Log::Info("web app at {}/ from {}", s.http->BaseUrl(), s.site.root().string());
    }
  }
  if (!s.config.metrics_listen.empty()) {
    // A scratch config, used to split metrics_listen by the same HOST:PORT rules as the main
    // address.
    ServerConfig where;
    where.listen = s.config.metrics_listen;
    // Starts as a copy, so the metrics server has the same timeouts and connection caps as the
    // main one.
    HttpServerOptions m = o;
    m.host = where.ListenHost();
    m.port = static_cast<uint16_t>(where.ListenPort());
    m.threads = 1;
    m.tls_cert.clear();  // a private scrape address: plain HTTP
    m.tls_key.clear();
    s.metrics_http = std::make_unique<HttpServer>(s.metrics_router, m);
    s.metrics_http->Start();
    engine::Log::Info("metrics on {}/metrics", s.metrics_http->BaseUrl());
  }
}

void ServerApp::Stop() {
  Impl& s = *impl_;
  if (s.stopped) return;
  s.stopped = true;
  // Network first (requests in flight still need the store), then the store drains, and only
  // then the network layer is destroyed, so a late storage callback never posts to freed memory.
  s.readiness.Stop();
  s.retention.Stop();
  if (s.metrics_http) s.metrics_http->Stop(std::chrono::milliseconds(0));
  if (s.http) s.http->Stop(std::chrono::milliseconds(s.config.shutdown_grace_ms));
  // Comes before the store closes, since the AI parts were built on the ledger, which works on
  // that store.
  s.ai_parts->Stop();
  s.store->Close();
  s.http.reset();
  s.metrics_http.reset();
  s.access_log.Flush();
}

// Each step catches its own exception, so a log that cannot be reopened does not keep the
// certificate from being loaded. The messages are joined with "; " and thrown as one at the end.
void ServerApp::Reload() {
  Impl& s = *impl_;
  std::string failures;
  try {
    s.access_log.Reopen();
  } catch (const std::exception& e) {
    failures += e.what();
  }
  try {
    if (s.http) s.http->ReloadTls();
  } catch (const std::exception& e) {
    failures += (failures.empty() ? "" : "; ") + std::string(e.what());
  }
  if (!failures.empty()) throw std::runtime_error(failures);
}

int64_t ServerApp::PurgeExpiredEvents() { return impl_->retention.RunOnce(); }

std::string ServerApp::MetricsUrl() const {
  return impl_->metrics_http ? impl_->metrics_http->BaseUrl() : std::string();
}

std::string ServerApp::BaseUrl() const { return impl_->http ? impl_->http->BaseUrl() : std::string(); }
int ServerApp::port() const { return impl_->http ? impl_->http->port() : 0; }
// The references handed out here point into Impl and are good only while the ServerApp lives.
GemLedger& ServerApp::ledger() { return impl_->ledger; }
Store& ServerApp::store() { return *impl_->store; }
Router& ServerApp::router() { return impl_->router; }
const ServerConfig& ServerApp::config() const { return impl_->config; }

}  // namespace server
