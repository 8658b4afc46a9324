/*
 * Builds the backend's JSON requests and fetches the configuration and limit-content files.
 * PostRequest, PutRequest and Login go through SendJson, which adds the headers, parses the reply
 * and runs OnBackendAnswered after a successful one. Gem changes take a longer path: CommonConsume
 * puts a report into GemReportOutbox, which calls SendJson itself when the report's turn comes.
 * The URLs have to be set before use; an empty one gives a failed response without a request being
 * sent.
 */
#include "client/services/http_manager.h"

#include <regex>

#include "client/core/debug_util.h"
#include "client/services/gem_report_outbox.h"
#include "client/services/log_event_manager.h"
#include "client/services/web_request.h"
#include "engine/core/time.h"
#include "engine/platform/app_info.h"
#include "engine/sdk/analytics.h"
#include "protocol/backend_api.h"

namespace solvane {
namespace {

// The whole-hour part of the zone's standard offset (+5:30 → 5, -3:30 → -3).
int TzOffsetHours() { return engine::WallClock::StandardOffsetMinutes() / 60; }

// A reply as the debug log may show it: the per-install secret's value is left out.
std::string WithoutSecret(const std::string& body) {
  if (body.find(protocol::kInstallSecret) == std::string::npos) return body;
  // Compiled once and kept. The pattern steps over escaped quotes, so a value such as "ab\"c" is
  // replaced as a whole by "(secret)" and no tail of it stays in the log.
  static const std::regex secret(R"re(("install_secret"\s*:\s*)"(?:[^"\\]|\\.)*")re");
  return std::regex_replace(body, secret, "$1\"(secret)\"");
}

engine::HttpRequest GetRequest(const std::string& url) {
  engine::HttpRequest req;
  req.method = "GET";
  req.url = url;
  req.timeoutSeconds = HttpManager::kTimeoutSeconds;
  return req;
}

engine::HttpResponse NotConfigured(const char* what) {
  engine::HttpResponse r;
  r.error = std::string(what) + " is not configured";
  return r;
}

}  // namespace

HttpManager::HttpManager() : _appId(engine::AppInfo::Identifier()) {}

// Changes the value SendJson puts in the app id header; the app id in Login's body is read from
// AppInfo and stays as it was.
void HttpManager::SetAppId(std::string appId) { _appId = std::move(appId); }

void HttpManager::SetBaseUrl(std::string baseUrl) {
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
  // Stored without trailing slashes because GetUrl joins base and path with nothing in between.
  _baseUrl = std::move(baseUrl);
}
void HttpManager::SetConfigUrl(std::string url) { _configUrl = std::move(url); }
void HttpManager::SetContentLimitUrl(std::string url) { _contentLimitUrl = std::move(url); }

// Empty when the route has no path or no base URL is set; SendJson turns an empty URL into a "not
// configured" failure.
std::string HttpManager::GetUrl(RequestUrl url) const {
  const char* path = RequestUrlPath(url);
  if (!path || _baseUrl.empty()) return {};
  return _baseUrl + path;
}

RequestResponse HttpManager::ParseResponse(const std::string& response) const {
  return ParseRequestResponse(response);
}

void HttpManager::AddInstallSecret(engine::HttpHeaders& headers) {
  const std::string& secret = engine::Analytics::InstallSecret();
  if (!secret.empty()) headers.emplace_back(std::string(protocol::kInstallSecretHeader), secret);
}

engine::Task<JsonCallResult> HttpManager::SendJson(std::string method, std::string url, JsonParams param,
                                                   bool withInstallSecret) {
  std::string body = param.Dump();
  DebugUtil::Log("后端请求参数：" + body);
  engine::HttpResponse r;
  if (url.empty()) {
    r = NotConfigured("the backend URL");
  } else {
    engine::HttpRequest req;
    req.method = std::move(method);
    req.url = std::move(url);
    req.headers = {{"Content-Type", "application/json"}, {std::string(protocol::kAppIdHeader), _appId}};
    if (withInstallSecret) AddInstallSecret(req.headers);
    req.body = std::move(body);
    req.timeoutSeconds = kTimeoutSeconds;
    r = co_await SendWebRequest(std::move(req));
  }
  JsonCallResult out;
  // Status 0 stands for no answer at all; an HTTP error such as 500 still counts as delivered.
  out.Delivered = r.status != 0;
  out.Status = r.status;
  if (r.success) {
    DebugUtil::Log("后端回调参数：" + WithoutSecret(r.body));
    ParsedReply parsed = ParseReply(r.body);
    out.Response = std::move(parsed.Response);
    out.Document = std::move(parsed.Document);
  } else {
    DebugUtil::Log("后端请求失败：" + r.error);
    out.Response.Success = false;
    out.Response.Message = r.error;
    // An error reply may still hold JSON, so its document is kept for callers such as Login, while
    // Response keeps reporting the transport's error.
    if (out.Delivered) out.Document = ParseReply(r.body).Document;
  }
  out.Body = std::move(r.body);
  // Runs before the caller gets its result. During a gem report this means the report is still
  // queued and _sending is still set, so a Kick from the hook does nothing.
  if (out.Delivered && out.Response.Success && OnBackendAnswered) {
    auto hook = OnBackendAnswered;  // the hook may log in, which calls here again
    hook();
  }
  co_return out;
}

engine::Task<RequestResponse> HttpManager::PostRequest(std::string url, JsonParams param) {
  JsonCallResult r = co_await SendJson("POST", std::move(url), std::move(param));
  co_return std::move(r.Response);
}

engine::Task<RequestResponse> HttpManager::PutRequest(std::string url, JsonParams param) {
  JsonCallResult r = co_await SendJson("PUT", std::move(url), std::move(param));
  co_return std::move(r.Response);
}

// The two time zone fields come from different clock calls: the hours are the standard offset cut
// to whole hours (+5:30 sends 5), the minutes come from UtcOffsetMinutes. Neither should be worked
// out from the other.
engine::Task<LoginResponse> HttpManager::Login(std::string deviceID, std::string taID, int initGems) {
  JsonParams body;
  body.Set(std::string(protocol::kTaId), taID)
      .Set(std::string(protocol::kDeviceId), deviceID)
      .Set(std::string(protocol::kGem), initGems)
      .Set(std::string(protocol::kTzOffset), TzOffsetHours())
      .Set(std::string(protocol::kTzOffsetMinutes), engine::WallClock::UtcOffsetMinutes())
      .Set(std::string(protocol::kAppId), engine::AppInfo::Identifier())
      .Set(std::string(protocol::kAppVersion), engine::AppInfo::Version());
  JsonCallResult r = co_await SendJson("POST", GetUrl(RequestUrl::Login), std::move(body));
  co_return ReadLoginResponse(r.Response, r.Document.get());  // the body parsed once
}

// Returns without waiting for the server; the outbox delivers the report and hands any balance to
// OnServerBalance. If both flags are set, the daily reward wins and the type is 1. With neither it
// is 0, and SendOne leaves the key out.
void HttpManager::CommonConsume(int value, std::string deviceID, bool isDailyReward, bool isRewardAD) {
  GemReport report;
  report.gem = value;
  report.device_id = std::move(deviceID);
  report.update_type = isDailyReward ? 1 : isRewardAD ? 2 : 0;
  GemReportOutbox::Instance().Add(std::move(report));
}

engine::Task<ServerConfig> HttpManager::RequestConfig() {
  // Starts as a failure, so an empty URL takes the same path as a failed download: the event is
  // logged and the caller gets a default ServerConfig.
  engine::HttpResponse r = NotConfigured("the configuration URL");
  if (!_configUrl.empty()) r = co_await SendWebRequest(GetRequest(_configUrl));
  if (!r.success) {
    LogEventManager::Instance().LogNormalEvent(LogEventType::RequestConfigFailed, {{"error", r.error}});
    co_return ServerConfig{};
  }
  co_return ReadServerConfig(r.body);
}

// Works like RequestConfig and logs the same event type on failure, so the two are not told apart
// by the type alone.
engine::Task<LimitContent> HttpManager::RequestContentLimit() {
  engine::HttpResponse r = NotConfigured("the limit-content URL");
  if (!_contentLimitUrl.empty()) r = co_await SendWebRequest(GetRequest(_contentLimitUrl));
  if (!r.success) {
    LogEventManager::Instance().LogNormalEvent(LogEventType::RequestConfigFailed, {{"error", r.error}});
    co_return LimitContent{};
  }
  co_return ReadLimitContent(r.body);
}

}  // namespace solvane
