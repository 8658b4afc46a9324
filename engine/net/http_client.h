#pragma once
// Web requests. One worker thread runs every transfer at once (libcurl multi interface);
// completions and progress are handed to the main thread through engine::MainThread, so
// callbacks run inside MainThread::Drain() and never concurrently with app code.
//
// Lifetimes: the client copies the request; the callback is kept until it has run or the
// request was cancelled. Send may be called from any thread; Cancel and the callbacks belong
// to the main thread. Shutdown (also run by the destructor) stops the worker and abandons
// requests still in flight — their callbacks never run and their temporary files are
// removed; a later Send starts the worker again.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/net/http_types.h"

namespace engine {

class HttpClient {
 public:
  using RequestId = uint64_t;
  using Callback = std::function<void(HttpResponse)>;

  // The client the app uses.
  static HttpClient& Instance();

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a request; `done` runs exactly once on the main thread unless the request is
  // cancelled or the client shut down first. Returns an id for Cancel (never 0).
  RequestId Send(HttpRequest request, Callback done);
  // Stops a request: from now on neither its completion nor its progress callback runs, even
  // when its completion is already queued, and a partial download is removed. Returns false
  // when its callback already ran or the id is unknown.
  bool Cancel(RequestId id);
  // Requests sent and not yet completed or cancelled.
  size_t Pending() const;
  void Shutdown();

  // Caps every download to a file (HttpRequest::downloadPath) at this many bytes a second,
  // for every client; 0 lifts the cap. Applies to transfers started afterwards.
  static void SetDownloadRateLimit(int64_t bytesPerSecond);
  static int64_t DownloadRateLimit();

 private:
  struct Worker;
  std::shared_ptr<Worker> worker_;
};

}  // namespace engine
