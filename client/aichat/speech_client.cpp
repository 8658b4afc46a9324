// The speech request (nlohmann/json kept to this file).
#include "client/aichat/speech_client.h"

#include <nlohmann/json.hpp>

#include "client/aichat/speech_store.h"
#include "client/core/app_config.h"
#include "client/core/debug_util.h"
#include "client/services/http_manager.h"
#include "client/services/user_info_manager.h"
#include "client/services/web_request.h"
#include "engine/sdk/analytics.h"
#include "protocol/backend_api.h"

namespace solvane {

// Builds everything except the download path, which GetAudio adds once it has a clip name.
engine::HttpRequest BuildSpeechRequest(const std::string& text, const std::string& speaker, int pitch) {
  nlohmann::ordered_json body;
  body["text"] = text;
  body["speaker"] = speaker;
  body["pitch"] = pitch;
  engine::HttpRequest request;
  request.method = "POST";
  request.url = HttpManager::Instance().GetUrl(RequestUrl::TTS);
  request.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  // While the user info has no device ID, the analytics ID is sent instead.
  const std::string& id = UserInfoManager::Instance().DeviceID;
  // The body must be complete by now: Content-Length counts its encoded bytes, so "é" adds two.
  request.headers = {{"Content-Type", "application/json"},
                     {std::string(protocol::kDeviceIdHeader), id.empty() ? engine::Analytics::DeviceId() : id},
                     {"Content-Length", std::to_string(request.body.size())}};
  HttpManager::AddInstallSecret(request.headers);
  return request;
}

// The strings are taken by value so that they live in the coroutine's frame and do not depend on
// the caller's. The result is a local path or the fallback address, never an error.
engine::Task<std::string> GetAudio(std::string text, std::string speaker, int pitch) {
  engine::HttpRequest request = BuildSpeechRequest(text, speaker, pitch);
  std::string headers;
  // The install secret's value is swapped for a marker before the headers are logged.
  for (const auto& [k, v] : request.headers)
    headers += k + ": " + (k == protocol::kInstallSecretHeader ? std::string("(secret)") : v) + "; ";
  DebugUtil::Log("------url:" + request.url);
  DebugUtil::Log("------body:" + request.body);
  DebugUtil::Log("------header:" + headers);
  std::string fallback = AppConfig::Current().VoiceFallbackClip();
  if (request.url.empty()) {
    DebugUtil::Log("the speech address is not configured");
    co_return fallback;
  }
  // Kept in a local because the request, path included, is moved into the send.
  std::string path = SpeechStore::NewClipPath();
  request.downloadPath = path;
  DebugUtil::Log("----------------------------------2------------");
  engine::HttpResponse reply = co_await SendWebRequest(std::move(request));
  DebugUtil::Log("----------------------------------22------------");
  if (!reply.success) {
    DebugUtil::Log("speech request failed: " + reply.error);
    co_return fallback;
  }
  DebugUtil::Log("----------------------------------6------------" + path);
  // A successful reply is not enough: the caller gets the path only if the clip is really on disk.
  if (!SpeechStore::HasLocalFile(path)) {
    DebugUtil::Log("speech file missing after the download: " + path);
    co_return fallback;
  }
  co_return path;
}

}  // namespace solvane
