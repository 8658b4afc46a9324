/*
 * Runs web requests on a single worker thread and hands the results back to the main thread. Send
 * registers a request in `live`, prepares its transfer and queues it in `incoming`; Run takes the
 * queue, drives the transfers through one curl multi handle and passes each finished one to
 * Deliver, which posts the callback. Cancel and Shutdown mark the shared request state, so a
 * result that is already posted is dropped when its turn comes. The mutex guards the queues, while
 * the running transfers belong to Run alone.
 */
#include "engine/net/http_client.h"

#include <algorithm>
#include <atomic>

#include <curl/curl.h>

#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/net/http_transfer.h"

namespace engine {

struct HttpClient::Worker : std::enable_shared_from_this<HttpClient::Worker> {
  std::mutex mutex;
  // Sent and neither delivered nor cancelled (main-thread view).
  std::unordered_map<RequestId, std::shared_ptr<HttpRequestState>> live;
  // Handed over to the worker thread.
  std::vector<std::unique_ptr<HttpTransfer>> incoming;
  std::vector<RequestId> cancels;
  bool stopping = false;
  std::thread thread;
  CURLM* multi = nullptr;
  RequestId nextId = 1;

  void StartLocked();
  void Run();
  void Deliver(const std::shared_ptr<HttpRequestState>& state, HttpResponse response);
  // A wakeup sent while Run is not polling makes its next poll return at once, so work queued just
  // after the swap does not wait out the timeout.
  void Wake() {
    if (multi) curl_multi_wakeup(multi);
  }
};

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Call with `mutex` held: the new thread blocks on it in Run until Send has queued the transfer.
// `stopping` is reset because an earlier Shutdown leaves it true and Run would exit at once.
void HttpClient::Worker::StartLocked() {
  if (thread.joinable()) return;
  GlobalInit();
  multi = curl_multi_init();
  stopping = false;
  thread = std::thread([this] { Run(); });
}

// Takes no lock itself, since Send calls it with `mutex` held; the posted closure locks later.
// That closure also shares ownership of the worker, which keeps it alive if the client is
// destroyed first.
void HttpClient::Worker::Deliver(const std::shared_ptr<HttpRequestState>& state, HttpResponse response) {
  MainThread::Post([self = shared_from_this(), state, response = std::move(response)]() mutable {
    {
      std::lock_guard lock(self->mutex);
      self->live.erase(state->id);
    }
    if (state->cancelled) return;
    // Done outside the lock so that the callback may call Send or Cancel, which take the same
    // mutex.
    auto done = std::move(state->done);
    state->done = nullptr;
    state->onProgress = nullptr;
    if (done) done(std::move(response));
  });
}

void HttpClient::Worker::Run() {
  std::unordered_map<RequestId, std::unique_ptr<HttpTransfer>> active;
  for (;;) {
    std::vector<std::unique_ptr<HttpTransfer>> added;
    std::vector<RequestId> cancelled;
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
      added.swap(incoming);
      cancelled.swap(cancels);
    }
    for (auto& t : added) {
      if (t->state()->cancelled) continue;
      CURLMcode rc = curl_multi_add_handle(multi, t->easy());
      if (rc != CURLM_OK) {
        HttpResponse r;
        r.error = curl_multi_strerror(rc);
        Deliver(t->state(), std::move(r));
        continue;
      }
      RequestId id = t->state()->id;
      active.emplace(id, std::move(t));
    }
    for (RequestId id : cancelled) {
      auto it = active.find(id);
      if (it == active.end()) continue;
      curl_multi_remove_handle(multi, it->second->easy());
      active.erase(it);  // removes a partial download
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      HttpTransfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      // Removing the handle invalidates `msg`, so the result is copied out first. Finish can still
      // query the easy handle, which lives until the erase below.
      CURLcode result = msg->data.result;
      curl_multi_remove_handle(multi, msg->easy_handle);
      HttpResponse response = t->Finish(result);
      Deliver(t->state(), std::move(response));
      active.erase(t->state()->id);
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy());
  active.clear();
}

namespace {
std::atomic<int64_t> gDownloadRateLimit{0};
}  // namespace

void HttpClient::SetDownloadRateLimit(int64_t bytesPerSecond) { gDownloadRateLimit = std::max<int64_t>(bytesPerSecond, 0); }
int64_t HttpClient::DownloadRateLimit() { return gDownloadRateLimit; }

HttpClient& HttpClient::Instance() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() : worker_(std::make_shared<Worker>()) {
  // The main-thread queue must outlive this client (the worker posts to it until it is
  // joined), so make sure it exists first and is therefore destroyed after a static client.
  MainThread::IsMainThread();
}

HttpClient::~HttpClient() { Shutdown(); }

HttpClient::RequestId HttpClient::Send(HttpRequest request, Callback done) {
  auto state = std::make_shared<HttpRequestState>();
  state->onProgress = std::move(request.onProgress);
  state->done = std::move(done);
  std::lock_guard lock(worker_->mutex);
  state->id = worker_->nextId++;
  auto transfer = std::make_unique<HttpTransfer>(std::move(request), state);
  // Registered before Prepare, so a request that cannot start still counts as pending and can be
  // cancelled until its error is delivered.
  worker_->live.emplace(state->id, state);
  std::string error;
  if (!transfer->Prepare(&error)) {
    Log::Error("web: cannot start a request: {}", error);
    HttpResponse r;
    r.error = error;
    worker_->Deliver(state, std::move(r));
    return state->id;
  }
  worker_->StartLocked();
  worker_->incoming.push_back(std::move(transfer));
  worker_->Wake();
  return state->id;
}

bool HttpClient::Cancel(RequestId id) {
  std::lock_guard lock(worker_->mutex);
  auto it = worker_->live.find(id);
  if (it == worker_->live.end()) return false;
  it->second->cancelled = true;
  worker_->live.erase(it);
  worker_->cancels.push_back(id);
  worker_->Wake();
  return true;
}

size_t HttpClient::Pending() const {
  std::lock_guard lock(worker_->mutex);
  return worker_->live.size();
}

void HttpClient::Shutdown() {
  std::vector<std::unique_ptr<HttpTransfer>> dropped;
  {
    std::lock_guard lock(worker_->mutex);
    if (!worker_->thread.joinable()) return;
    worker_->stopping = true;
    for (auto& [id, state] : worker_->live) state->cancelled = true;
    worker_->live.clear();
    dropped.swap(worker_->incoming);
    worker_->cancels.clear();
    worker_->Wake();
  }
  // Joined without the mutex, which Run needs in order to see `stopping`. The multi handle is
  // freed only once that thread has stopped using it.
  worker_->thread.join();
  std::lock_guard lock(worker_->mutex);
  curl_multi_cleanup(worker_->multi);
  worker_->multi = nullptr;
}

}  // namespace engine
