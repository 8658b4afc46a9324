#pragma once
// One request in flight inside HttpClient's worker: the libcurl easy handle, its callbacks
// and the response being collected. Internal to the web module.
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/net/http_client.h"

namespace engine {

// What the worker and the main thread share about one request.
struct HttpRequestState {
  HttpClient::RequestId id = 0;
  std::atomic<bool> cancelled{false};
  // Latest progress, read by the queued progress callback.
  std::atomic<int64_t> received{0};
  std::atomic<int64_t> total{-1};
  std::atomic<bool> progressQueued{false};
  // Set before the request is handed to the worker; called on the main thread only.
  std::function<void(int64_t, int64_t)> onProgress;
  HttpClient::Callback done;
};

class HttpTransfer {
 public:
  HttpTransfer(HttpRequest request, std::shared_ptr<HttpRequestState> state);
  ~HttpTransfer();  // releases the handle; removes an unfinished temporary file
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Builds the easy handle. False (with `error` set) when the request cannot be started.
  bool Prepare(std::string* error);
  CURL* easy() const { return easy_; }
  const std::shared_ptr<HttpRequestState>& state() const { return state_; }
  // The response for a finished transfer; puts a download in place when it succeeded.
  HttpResponse Finish(CURLcode result);

 private:
  static size_t OnWrite(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  bool OpenSink();
  void ReportProgress();
  bool CommitDownload(std::string* error);
  void DiscardDownload();

  HttpRequest request_;
  std::shared_ptr<HttpRequestState> state_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};

  std::string statusLine_;
  HttpHeaders headers_;
  std::string body_;
  bool sinkOpen_ = false;  // the first body bytes decided where the body goes
  std::FILE* file_ = nullptr;
  std::string tempPath_;
  std::string writeError_;
  int64_t received_ = 0;
  int64_t total_ = -1;
};

}  // namespace engine
