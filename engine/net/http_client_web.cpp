// HttpClient in the browser: every transfer is the browser's own request (emscripten_fetch),
// started on the main thread, with its completion and progress handed on through
// engine::MainThread as the native client does. The browser follows redirects itself.
// The download rate cap (a test aid of the native client) is not applied here.
#include "engine/net/http_client.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/net/http_error_text.h"

namespace engine {

namespace {

std::atomic<int64_t> gDownloadRateLimit{0};

bool IsWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// Headers the browser sets itself and refuses from a page (it computes the length, say).
bool IsBrowserHeader(std::string_view name) {
  static constexpr std::string_view kOwn[] = {"content-length", "host", "connection", "accept-encoding",
                                              "transfer-encoding", "keep-alive", "expect", "te"};
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view own : kOwn)
    if (lower == own) return true;
  return false;
}

// "HTTP/1.1 200 OK" as the native client reports it; the browser gives the reason only.
std::string StatusLine(const emscripten_fetch_t* fetch) {
  std::string line = "HTTP/1.1 " + std::to_string(fetch->status);
  if (fetch->statusText[0]) line += std::string(" ") + fetch->statusText;
  return line;
}

HttpHeaders ResponseHeaders(emscripten_fetch_t* fetch) {
  HttpHeaders out;
  size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length == 0) return out;
  std::string raw(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
  char** pairs = emscripten_fetch_unpack_response_headers(raw.c_str());
  if (!pairs) return out;
  // The unpacked pairs keep the space after the colon and the line's end: trimmed, as the
  // native client gives them.
  auto trimmed = [](std::string_view v) {
    constexpr std::string_view kSpace = " \t\r\n";
    const size_t first = v.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return std::string();
    return std::string(v.substr(first, v.find_last_not_of(kSpace) - first + 1));
  };
  for (char** p = pairs; p[0] && p[1]; p += 2) out.emplace_back(trimmed(p[0]), trimmed(p[1]));
  emscripten_fetch_free_unpacked_response_headers(pairs);
  return out;
}

}  // namespace

struct HttpClient::Worker : std::enable_shared_from_this<HttpClient::Worker> {
  // One request in the browser's hands: kept until the browser reports its end, even when
  // it was cancelled or the client shut down meanwhile (the browser still owns the fetch).
  struct Flight {
    std::shared_ptr<Worker> worker;
    RequestId id = 0;
    HttpRequest request;
    std::vector<std::string> headerStrings;   // name, value, name, value…
    std::vector<const char*> headerPointers;  // the same, null-terminated, for the browser
  };
  struct Live {
    HttpClient::Callback done;
    std::function<void(int64_t, int64_t)> onProgress;
  };
  mutable std::mutex mutex;
  // Sent and neither delivered nor cancelled.
  std::unordered_map<RequestId, Live> live;
  RequestId nextId = 1;

  // Hands `response` to the request's callback on the main thread, unless it was cancelled.
  void Deliver(RequestId id, HttpResponse response) {
    MainThread::Post([self = shared_from_this(), id, response = std::move(response)]() mutable {
      Callback done;
      {
        std::lock_guard lock(self->mutex);
        auto it = self->live.find(id);
        if (it == self->live.end()) return;
        done = std::move(it->second.done);
        self->live.erase(it);
      }
      if (done) done(std::move(response));
    });
  }

  void Start(std::unique_ptr<Flight> flight);
  static void OnEnd(emscripten_fetch_t* fetch);
  static void OnProgress(emscripten_fetch_t* fetch);
};

void HttpClient::Worker::Start(std::unique_ptr<Flight> flight) {
  {
    std::lock_guard lock(mutex);
    if (!live.count(flight->id)) return;  // cancelled before it reached the browser
  }
  const HttpRequest& r = flight->request;
  for (const auto& [name, value] : r.headers) {
    if (IsBrowserHeader(name)) continue;
    flight->headerStrings.push_back(name);
    flight->headerStrings.push_back(value);
  }
  for (const auto& s : flight->headerStrings) flight->headerPointers.push_back(s.c_str());
  flight->headerPointers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", r.method.c_str());
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.requestHeaders = flight->headerPointers.data();
  if (!r.body.empty()) {
    attr.requestData = r.body.data();
    attr.requestDataSize = r.body.size();
  }
  if (r.timeoutSeconds > 0) attr.timeoutMSecs = static_cast<unsigned long>(r.timeoutSeconds * 1000.0 + 0.5);
  attr.onsuccess = &Worker::OnEnd;
  attr.onerror = &Worker::OnEnd;
  attr.onprogress = &Worker::OnProgress;
  attr.userData = flight.release();
  emscripten_fetch(&attr, r.url.c_str());
}

void HttpClient::Worker::OnProgress(emscripten_fetch_t* fetch) {
  auto* flight = static_cast<Flight*>(fetch->userData);
  const int64_t received = static_cast<int64_t>(fetch->dataOffset + fetch->numBytes);
  const int64_t total = fetch->totalBytes > 0 ? static_cast<int64_t>(fetch->totalBytes) : -1;
  MainThread::Post([self = flight->worker, id = flight->id, received, total] {
    std::function<void(int64_t, int64_t)> progress;
    {
      std::lock_guard lock(self->mutex);
      auto it = self->live.find(id);
      if (it == self->live.end()) return;
      progress = it->second.onProgress;
    }
    if (progress) progress(received, total);
  });
}

void HttpClient::Worker::OnEnd(emscripten_fetch_t* fetch) {
  std::unique_ptr<Flight> flight(static_cast<Flight*>(fetch->userData));
  const HttpRequest& request = flight->request;
  HttpResponse r;
  r.status = fetch->status;
  if (r.status == 0) {
    // The browser tells no more than that the request did not complete (refused, offline,
    // timed out, or refused by the page's origin rules).
    r.error = "the request did not complete (" + request.method + " " + request.url + ")";
    r.transportError = 7;
    Log::Warning("web: {} {} failed: {}", request.method, request.url, r.error);
  } else {
    r.statusLine = StatusLine(fetch);
    r.headers = ResponseHeaders(fetch);
    std::string_view body(fetch->data ? fetch->data : "", static_cast<size_t>(fetch->numBytes));
    if (r.status >= 400) {
      r.body = std::string(body);
      r.error = HttpErrorText(r.statusLine, r.status, r.body);
      Log::Warning("web: {} {} answered {}", request.method, request.url, r.error);
    } else if (!request.downloadPath.empty()) {
      r.success = WriteFileAtomically(request.downloadPath, body, &r.error);
      if (!r.success) Log::Error("web: download of {} failed: {}", request.url, r.error);
    } else {
      r.body = std::string(body);
      r.success = true;
    }
  }
  emscripten_fetch_close(fetch);
  flight->worker->Deliver(flight->id, std::move(r));
}

void HttpClient::SetDownloadRateLimit(int64_t bytesPerSecond) { gDownloadRateLimit = std::max<int64_t>(bytesPerSecond, 0); }
int64_t HttpClient::DownloadRateLimit() { return gDownloadRateLimit; }

HttpClient& HttpClient::Instance() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : worker_(std::make_shared<Worker>()) { MainThread::IsMainThread(); }

HttpClient::~HttpClient() { Shutdown(); }

HttpClient::RequestId HttpClient::Send(HttpRequest request, Callback done) {
  auto flight = std::make_unique<Worker::Flight>();
  flight->worker = worker_;
  {
    std::lock_guard lock(worker_->mutex);
    flight->id = worker_->nextId++;
    worker_->live.emplace(flight->id, Worker::Live{std::move(done), std::move(request.onProgress)});
  }
  const RequestId id = flight->id;
  if (!IsWebUrl(request.url)) {
    HttpResponse r;
    r.error = "not a web address: " + request.url;
    Log::Error("web: cannot start a request: {}", r.error);
    worker_->Deliver(id, std::move(r));
    return id;
  }
  flight->request = std::move(request);
  // The browser runs requests for the main thread's event loop only.
  if (MainThread::IsMainThread()) {
    worker_->Start(std::move(flight));
  } else {
    auto shared = std::make_shared<std::unique_ptr<Worker::Flight>>(std::move(flight));
    MainThread::Post([worker = worker_, shared] { worker->Start(std::move(*shared)); });
  }
  return id;
}

bool HttpClient::Cancel(RequestId id) {
  std::lock_guard lock(worker_->mutex);
  return worker_->live.erase(id) > 0;
}

size_t HttpClient::Pending() const {
  std::lock_guard lock(worker_->mutex);
  return worker_->live.size();
}

void HttpClient::Shutdown() {
  std::lock_guard lock(worker_->mutex);
  worker_->live.clear();
}

}  // namespace engine
