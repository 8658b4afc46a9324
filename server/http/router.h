#pragma once
// Routes requests to handlers by method and exact path, with a static-file fallback for GET and
// HEAD outside /api/. Every answered request is counted in the metrics and written to the
// access log. Route modules register themselves (api/*_routes.h), each in its own translation
// unit, so new endpoints are added without touching the network layer.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http/message.h"

namespace server {

class Metrics;
class AccessLog;

struct RouteSpec {
  std::string method;      // "GET", "POST", "PUT", ...
  std::string path;        // exact path, e.g. "/api/v1/users/login"
  std::string name;        // metrics label, e.g. "login"
  size_t body_limit = 0;   // 0 = the router's default
  Handler handler;
};

// Builds the JSON envelope body {"code", "message", "data": null} for an error reply.
using ErrorBodyFn = std::function<std::string(int code, std::string_view message)>;

class Router {
 public:
  // `metrics` and `log` must outlive the router.
  Router(Metrics& metrics, AccessLog& log, size_t default_body_limit, ErrorBodyFn error_body);

  // Registration happens before serving (not thread-safe).
  void Add(RouteSpec spec);
  void SetStatic(Handler handler);
  // Headers added to every reply (API, static, errors) that does not set them itself.
  void SetCommonHeaders(std::vector<std::pair<std::string, std::string>> headers);

  // The largest body the route of (method, path) accepts.
  size_t BodyLimit(std::string_view method, std::string_view path) const;
  // The largest body any route accepts (the network layer's ceiling while reading headers).
  size_t MaxBodyLimit() const;

  // Runs the handler; `reply` is called exactly once. Handler exceptions become HTTP 500.
  void Dispatch(Request req, Reply reply) const;
  // Answers a request the network layer refused before dispatch (malformed, too large).
  void Reject(const Request& req, int http_status, std::string_view message, Reply reply) const;

  // An error reply: the given HTTP status with the envelope carrying `code` and `message`.
  Response Error(int http_status, int code, std::string_view message) const;

 private:
  struct Entry {
    RouteSpec spec;
    int metric = 0;
  };
  const Entry* Find(std::string_view method, std::string_view path, bool* path_known) const;
  Reply Instrument(const Request& req, std::string_view route, int metric, Reply reply) const;

  Metrics& metrics_;
  AccessLog& log_;
  size_t default_body_limit_;
  ErrorBodyFn error_body_;
  std::vector<Entry> routes_;
  Handler static_;
  std::vector<std::pair<std::string, std::string>> common_headers_;
  int static_metric_ = 0;
  int none_metric_ = 0;
};

}  // namespace server
