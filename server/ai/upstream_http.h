#pragma once
// An asynchronous HTTP/1.1 client for model servers, run on the server's own network
// threads (one coroutine per call, no thread per call), with keep-alive connections reused
// per host, HTTPS with certificate and host-name checks, and one deadline per call. Asio and
// Beast stay inside upstream_http.cpp.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace server::ai {

struct HttpCall {
  std::string url;  // http://HOST[:PORT]/PATH or https://...
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body; // sent with POST
  std::chrono::milliseconds timeout{30'000};  // the whole exchange, connecting included
};

struct HttpOutcome {
  int status = 0;          // 0 when no response arrived
  std::string body;
  std::string error;       // transport failure (connect refused, reset, bad URL, ...)
  bool timed_out = false;
  std::chrono::steady_clock::duration elapsed{};
};

class UpstreamHttp {
 public:
  UpstreamHttp();
  ~UpstreamHttp();
  UpstreamHttp(const UpstreamHttp&) = delete;
  UpstreamHttp& operator=(const UpstreamHttp&) = delete;

  // Calls run on `context` from now on (the server attaches its network context before it
  // starts serving). `context` must stay alive until Detach.
  void Attach(boost::asio::io_context& context);
  // Forgets the context and closes idle connections; call once the context stopped running.
  void Detach();

  // POSTs `call`; `done` runs exactly once on a network thread (never, if the context is
  // destroyed first). Without an attached context it runs at once with an error.
  void Post(HttpCall call, std::function<void(HttpOutcome)> done);

  // Idle connections kept now (for tests).
  size_t idle_connections() const;

  struct Impl;  // upstream_http.cpp only

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace server::ai
