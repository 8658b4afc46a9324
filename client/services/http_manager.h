#pragma once
// The app's one client for its backend service and for the two JSON files it reads from
// the content server. Keeps no state between calls: every operation builds a fresh request.
//
// Network operations return lazy tasks that run on the main thread (await them, or Spawn
// them); nothing blocks. Several calls may be in flight at once.
//
// Configuration (set at start-up from the app configuration; nothing is built in):
//   SetBaseUrl         the backend origin, e.g. "https://api.example.net" (no trailing "/")
//   SetConfigUrl       the full URL of "config.json" on the content server
//   SetContentLimitUrl the full URL of ".../Solvane/Release/limitcontent.json"
//   SetAppId           the value of "X-Chat-AppId" (default: the package identifier)
// An operation whose URL is not configured fails like a transport failure ("… is not
// configured"), without a request.
//
// Diagnostic lines (debug log): "后端请求参数：" + request JSON before every JSON call,
// "后端回调参数：" + reply text after a call the engine reports successful, "后端请求失败：" +
// the engine's error text otherwise.
#include <functional>
#include <string>

#include "client/core/singleton.h"
#include "client/services/json_params.h"
#include "client/services/limit_content.h"
#include "client/services/login_response.h"
#include "client/services/request_response.h"
#include "client/services/request_url.h"
#include "client/services/server_config.h"
#include "engine/net/http_types.h"
#include "engine/task/task.h"

namespace solvane {

// A JSON call's outcome with what the envelope does not say: whether a reply arrived at
// all, its HTTP status and its raw text. Used by callers that must tell a transport
// failure (worth retrying) from an answer.
struct JsonCallResult {
  RequestResponse Response;
  bool Delivered = false;  // an HTTP reply arrived (any status)
  long Status = 0;         // its HTTP status; 0 when none arrived
  std::string Body;        // its body as received
  // The body parsed once, for callers that read more than the envelope (any status; null
  // when no reply arrived or the body is not JSON).
  std::shared_ptr<const nlohmann::json> Document;
};

class HttpManager : public SingletonClass<HttpManager> {
 public:
  static constexpr double kTimeoutSeconds = 30;

  void SetBaseUrl(std::string baseUrl);
  void SetConfigUrl(std::string url);
  void SetContentLimitUrl(std::string url);
  void SetAppId(std::string appId);
  const std::string& BaseUrl() const { return _baseUrl; }

  // The full URL of an endpoint; "" for a value outside the table or when no base URL is set.
  std::string GetUrl(RequestUrl url) const;

  // The common JSON call: the body is the parameter map's JSON (insertion order, UTF-8),
  // with "Content-Type: application/json" and "X-Chat-AppId", time-out 30 s. Success false with the engine's error text on a
  // transport failure or an HTTP error status; otherwise ParseResponse of the reply.
  engine::Task<RequestResponse> PostRequest(std::string url, JsonParams param);
  engine::Task<RequestResponse> PutRequest(std::string url, JsonParams param);
  // The same call, also telling whether and how the server answered.
  // `withInstallSecret` adds the per-install secret header (gem calls) once the app has one.
  engine::Task<JsonCallResult> SendJson(std::string method, std::string url, JsonParams param,
                                        bool withInstallSecret = false);
  // Adds "X-Chat-Secret" with the per-install secret the login stored, when there is one
  // (gem and AI calls). The value is never logged.
  static void AddInstallSecret(engine::HttpHeaders& headers);

  // Called after a JSON call the backend answered with success: the network works (a failed
  // login uses it to try again). Main thread.
  std::function<void()> OnBackendAnswered;

  // Parses a reply body (see ParseRequestResponse). Never throws.
  RequestResponse ParseResponse(const std::string& response) const;

  // POST "/api/v1/users/login" with {"ta_id", "device_id", "gem", "tz_offset",
  // "tz_offset_minutes", "app_id", "app_version"}; "tz_offset" is the whole-hour part of the
  // zone's standard offset (+5:30 sends 5, -3:30 sends -3), "tz_offset_minutes" the offset in
  // force now, summer time included (+5:30 sends 330, Berlin in July 120), so a server that
  // knows it turns the day at the player's real midnight; older servers ignore it. On a successful envelope a missing "uid", "ta_id",
  // "device_id" or "gem" fails the task with BackendFormatError.
  engine::Task<LoginResponse> Login(std::string deviceID, std::string taID, int initGems);

  // Reports a gem change (fire and forget): "gem" = value, "device_id", and "update_type" 1
  // for the daily reward or 2 for a rewarded advert. The report goes through the durable
  // outbox (GemReportOutbox), which adds a "report_id", keeps it until the server answers
  // and logs "通知服务器消耗金币成功" / "通知服务器消耗金币失败" for each attempt.
  void CommonConsume(int value, std::string deviceID, bool isDailyReward, bool isRewardAD);

  // GET "config.json" (30 s). A transport failure logs the analytics event
  // RequestConfigFailed {"error"} and returns a record with Success false; a file with a
  // missing key or a value that does not convert fails the task with BackendFormatError.
  engine::Task<ServerConfig> RequestConfig();
  // GET the limit-content file (30 s). A transport failure logs RequestConfigFailed
  // {"error"} and returns an empty record; a malformed file fails the task with
  // BackendFormatError.
  engine::Task<LimitContent> RequestContentLimit();

 private:
  friend class SingletonClass<HttpManager>;
  HttpManager();

  std::string _baseUrl;
  std::string _configUrl;
  std::string _contentLimitUrl;
  std::string _appId;
};

}  // namespace solvane
