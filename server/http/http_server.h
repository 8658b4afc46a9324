#pragma once
// The network layer: HTTP/1.1 with keep-alive on a fixed pool of threads, one coroutine per
// connection, optional TLS. Reads a request (header and body within the time-outs and the
// route's body limit), hands it to the router and writes the reply. Asio and Beast stay inside
// http_server.cpp.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace server {

class Router;

struct HttpServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 0;                                     // 0 = any free port
  int threads = 2;
  std::chrono::milliseconds read_timeout{10'000};        // header and body of one request
  std::chrono::milliseconds idle_timeout{60'000};        // between keep-alive requests
  std::chrono::milliseconds write_timeout{30'000};
  std::chrono::milliseconds first_request_timeout{5'000};  // a new connection's first byte
  int max_connections = 4096;                            // in total (0 = no cap); beyond, closed at once
  int max_connections_per_address = 256;                 // from one client address (0 = no cap)
  size_t header_limit = 16 * 1024;
  std::string tls_cert;                                  // PEM chain; TLS when cert and key are set
  std::string tls_key;                                   // PEM private key
  // Reverse proxies whose X-Forwarded-For names the client (comma-separated addresses and
  // CIDR blocks; empty: the peer is always the client).
  std::string trusted_proxies;
};

class HttpServer {
 public:
  // `router` must outlive the server.
  HttpServer(const Router& router, HttpServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds, listens and starts the threads. Throws std::runtime_error naming the address or
  // TLS file on failure.
  void Start();
  // Stops accepting, closes idle connections, lets requests in flight finish for up to
  // `grace`, then stops the threads. Idempotent. Replies still pending afterwards are dropped.
  void Stop(std::chrono::milliseconds grace);

  uint16_t port() const;       // the bound port (after Start)
  const std::string& host() const;
  bool tls() const;
  // Loads the certificate and key files again for connections accepted from now on; open
  // connections keep the context they began with. Throws std::runtime_error naming the file
  // (the old certificate stays in use). No-op without TLS.
  void ReloadTls();
  // "http://HOST:PORT" or "https://HOST:PORT".
  std::string BaseUrl() const;
  int open_connections() const;
  // Connections closed at once because a cap was reached (since start).
  int64_t refused_connections() const;
  // Runs `task` on one of the network threads (dropped once the server has stopped).
  void Post(std::function<void()> task);
  // The network threads' context, for clients that share these threads (the AI model-server
  // calls). Lives as long as this object.
  boost::asio::io_context& context();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
