#pragma once
// Small helpers shared by the route modules.
#include <optional>
#include <string>
#include <string_view>

#include "protocol/backend_api.h"

#include "server/http/message.h"
#include "server/http/router.h"
#include "server/ops/rate_limiter.h"

namespace server::api {

inline Response JsonResponse(int status, std::string body, std::string_view device = {}) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.log_device = std::string(device);
  return r;
}

// HTTP status for an outcome code: business outcomes are HTTP 200; storage trouble is not.
inline int HttpStatusFor(int code) { return code == 500 || code == 503 ? code : 200; }

// The install secret a call carries (X-Chat-Secret), or nothing when absent or empty.
inline std::optional<std::string> SecretOf(const Request& req) {
  std::string_view v = req.Header(protocol::kInstallSecretHeader);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

// Replies 429 and returns false when the limiter refuses `key`.
inline bool Admit(RateLimiter& limiter, std::string_view key, const Router& router, const Reply& reply,
                  std::string_view device = {}) {
  if (limiter.Allow(key)) return true;
  Response r = router.Error(429, 429, "too many requests; slow down");
  r.headers.emplace_back("Retry-After", "1");
  r.log_device = std::string(device);
  reply(std::move(r));
  return false;
}

}  // namespace server::api
