/*
 * Finds the handler for a request by a linear scan of the registered routes, and wraps the reply
 * callback so that metrics, access log and common headers are handled at the moment of answering,
 * on whichever thread that is. Dispatch looks up the route, wraps the reply and then runs the
 * handler; Reject sends refusals through the same wrapper. Registration has to be finished first,
 * since the const methods read the tables without a lock.
 */
#include "server/http/router.h"

#include <atomic>
#include <memory>

#include "engine/core/log.h"
#include "server/ops/access_log.h"
#include "server/ops/metrics.h"

namespace server {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The view points into this request's header storage, so it must not outlive the request or a move
// of it.
std::string_view Request::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (EqualsIgnoreCase(k, name)) return v;
  }
  return {};
}

Router::Router(Metrics& metrics, AccessLog& log, size_t default_body_limit, ErrorBodyFn error_body)
    : metrics_(metrics),
      log_(log),
      default_body_limit_(default_body_limit),
      error_body_(std::move(error_body)) {
  static_metric_ = metrics_.AddRoute("static");
  none_metric_ = metrics_.AddRoute("none");
}

void Router::Add(RouteSpec spec) {
  // The name is read before `spec` is moved away; in the other order the label could be empty.
  int metric = metrics_.AddRoute(spec.name);
  routes_.push_back({std::move(spec), metric});
}

void Router::SetStatic(Handler handler) { static_ = std::move(handler); }

void Router::SetCommonHeaders(std::vector<std::pair<std::string, std::string>> headers) {
  common_headers_ = std::move(headers);
}

// `path_known` tells a wrong method from an unknown path, which lets Dispatch choose between 405
// and 404. The first match in registration order wins, so an explicit HEAD route must be added
// before the GET route of the same path. The pointer aims into `routes_`, and a later Add may
// invalidate it.
const Router::Entry* Router::Find(std::string_view method, std::string_view path,
                                  bool* path_known) const {
  *path_known = false;
  for (const Entry& e : routes_) {
    if (e.spec.path != path) continue;
    *path_known = true;
    if (e.spec.method == method || (method == "HEAD" && e.spec.method == "GET")) return &e;
  }
  return nullptr;
}

size_t Router::BodyLimit(std::string_view method, std::string_view path) const {
  bool known = false;
  const Entry* e = Find(method, path, &known);
  if (e && e->spec.body_limit) return e->spec.body_limit;
  return default_body_limit_;
}

size_t Router::MaxBodyLimit() const {
  size_t most = default_body_limit_;
  for (const Entry& e : routes_) most = std::max(most, e.spec.body_limit);
  return most;
}

Response Router::Error(int http_status, int code, std::string_view message) const {
  Response r;
  r.status = http_status;
  r.body = error_body_(code, message);
  return r;
}

// The request's fields are copied because Dispatch moves the request into the handler afterwards.
// The context is shared: a std::function must be copyable, the atomic flag is not, and all copies
// need the one flag. The lambda holds `this`, so the router must outlive pending replies.
Reply Router::Instrument(const Request& req, std::string_view route, int metric, Reply reply) const {
  struct Context {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::string remote, method, path, route;
    int metric;
    std::atomic<bool> answered{false};
    Reply reply;
  };
  auto ctx = std::make_shared<Context>();
  ctx->remote = req.remote;
  ctx->method = req.method;
  ctx->path = req.path;
  ctx->route = std::string(route);
  ctx->metric = metric;
  ctx->reply = std::move(reply);
  return [this, ctx](Response res) {
    // The exchange lets just the first caller through, even when two threads reply at once.
    if (ctx->answered.exchange(true)) {
      engine::Log::Error("route {}: replied twice; second reply dropped", ctx->route);
      return;
    }
    auto elapsed = std::chrono::steady_clock::now() - ctx->start;
    double seconds = std::chrono::duration<double>(elapsed).count();
    metrics_.Record(ctx->metric, res.status, seconds);
    if (log_.enabled()) {
      AccessRecord rec;
      rec.remote = ctx->remote;
      rec.method = ctx->method;
      rec.path = ctx->path;
      rec.route = ctx->route;
      rec.status = res.status;
      rec.bytes = res.BodySize();
      rec.micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
      rec.device = res.log_device;
      log_.Write(rec);
    }
    for (const auto& [name, value] : common_headers_) {
      bool set = false;
      for (const auto& header : res.headers) set = set || EqualsIgnoreCase(header.first, name);
      if (!set) res.headers.emplace_back(name, value);
    }
    ctx->reply(std::move(res));
  };
}

void Router::Dispatch(Request req, Reply reply) const {
  bool path_known = false;
  const Entry* e = Find(req.method, req.path, &path_known);
  const Handler* handler = nullptr;
  Reply done;
  if (e) {
    handler = &e->spec.handler;
    done = Instrument(req, e->spec.name, e->metric, std::move(reply));
  } else if (!path_known && static_ && (req.method == "GET" || req.method == "HEAD") &&
             req.path.rfind("/api/", 0) != 0) {
    handler = &static_;
    done = Instrument(req, "static", static_metric_, std::move(reply));
  } else {
    done = Instrument(req, "none", none_metric_, std::move(reply));
    done(path_known ? Error(405, 405, "method not allowed") : Error(404, 404, "no such endpoint"));
    return;
  }
  // `done` is passed as a copy with the same context, so when a handler replies and then throws,
  // the 500 is dropped as a second reply.
  try {
    (*handler)(std::move(req), done);
  } catch (const std::exception& ex) {
    engine::Log::Error("handler for {} threw: {}", e ? e->spec.name : "static", ex.what());
    done(Error(500, 500, "internal error"));
  }
}

void Router::Reject(const Request& req, int http_status, std::string_view message, Reply reply) const {
  Reply done = Instrument(req, "none", none_metric_, std::move(reply));
  Response r = Error(http_status, http_status, message);
  r.close = true;
  done(std::move(r));
}

}  // namespace server
