// Asio + Beast, C++20 coroutines. Each accepted connection gets its own strand and one
// coroutine that loops: read header (idle time-out), check the route's body limit, read body
// (read time-out), dispatch, write (write time-out). Handlers reply through a callback, which
// resumes the coroutine on its strand, so a request waiting for the database holds no thread.
#include <utility>  // before any asio header (Boost 1.74 with C++20)

#include "server/http/http_server.h"

#include <pthread.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/http/message.h"
#include "server/http/client_address.h"
#include "server/http/router.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// What shutdown needs to reach a connection: its executor and a way to cancel its reads.
// Touched only on the connection's strand (after creation).
struct ConnectionState {
  asio::any_io_executor executor;
  // Captures the connection's stream by reference, so Connection must clear it before that stream
  // goes out of scope.
  std::function<void()> cancel;  // empty once the connection ended
  bool idle = true;              // waiting for the next request
};

// Awaits the router's reply callback, resuming on the coroutine's own executor.
asio::awaitable<Response> DispatchAsync(const Router& router, Request req) {
  auto executor = co_await asio::this_coro::executor;
  auto initiate = [&router, &req, executor](auto handler) {
    // The completion handler can only be moved, while a std::function callback must be copyable;
    // the shared_ptr bridges the two.
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    router.Dispatch(std::move(req), [shared, executor](Response res) {
      // The reply may arrive on any thread, even before Dispatch returns. Posting to the
      // connection's executor keeps the coroutine from being resumed on a foreign thread or from
      // inside the handler.
      asio::post(executor, [shared, res = std::move(res)]() mutable { (*shared)(std::move(res)); });
    });
  };
  Response res =
      co_await asio::async_initiate<decltype(asio::use_awaitable), void(Response)>(initiate,
                                                                                  asio::use_awaitable);
  co_return res;
}

template <class Message>
void ApplyHeaders(Message& msg, const Response& res, bool close) {
  msg.set(http::field::server, "solvane-server");
  msg.set(http::field::content_type, res.content_type);
  // Applied after the two defaults, and set replaces an existing field, so a handler can override
  // Server and Content-Type through its headers.
  for (const auto& [k, v] : res.headers) msg.set(k, v);
  msg.keep_alive(!close);
}

template <class Stream>
asio::awaitable<void> WriteResponse(Stream& stream, Response res, unsigned version, bool close,
                                    bool head, beast::error_code& ec) {
  // A file reply is sent from the open file instead of being loaded into memory. HEAD skips this
  // branch because it needs only the size.
  if (!res.file_path.empty() && !head) {
    http::response<http::file_body> msg{static_cast<http::status>(res.status), version};
    beast::error_code open_ec;
    msg.body().open(res.file_path.c_str(), beast::file_mode::scan, open_ec);
    if (!open_ec) {
      ApplyHeaders(msg, res, close);
      msg.prepare_payload();
      co_await http::async_write(stream, msg, asio::redirect_error(asio::use_awaitable, ec));
      co_return;
    }
    engine::Log::Warning("static: cannot open {}: {}", res.file_path, open_ec.message());
    // Starting from a fresh Response drops the file path and the headers meant for the file, so
    // the 404 carries none of them.
    res = Response{};
    res.status = 404;
    res.content_type = "text/plain";
    res.body = "not found";
  }
  http::response<http::string_body> msg{static_cast<http::status>(res.status), version};
  ApplyHeaders(msg, res, close);
  if (head) {
    // HEAD announces the length the body would have had but sends no body; prepare_payload would
    // announce the empty one instead.
    msg.content_length(res.BodySize());
  } else {
    msg.body() = std::move(res.body);
    msg.prepare_payload();
  }
  co_await http::async_write(stream, msg, asio::redirect_error(asio::use_awaitable, ec));
}

// Ends where the peer has gone away, timed out or been cancelled: nobody is left to read an error
// reply, so Serve closes without one.
bool IsQuietEnd(const beast::error_code& ec) {
  return ec == http::error::end_of_stream || ec == asio::error::eof ||
         ec == asio::error::operation_aborted || ec == beast::error::timeout ||
         ec == asio::error::connection_reset || ec == asio::ssl::error::stream_truncated;
}

}  // namespace

// State shared by the accept loop, the connection coroutines and the public methods. Counters are
// atomic, and the TLS pointer, the per-address counts and the connection list each have their own
// mutex. The declaration order matters: trusted is parsed from options, and the acceptor is built
// on ioc and must be destroyed before it.
struct HttpServer::Impl {
  Impl(const Router& r, HttpServerOptions o)
      : router(r),
        options(std::move(o)),
        trusted(TrustedProxies::Parse(options.trusted_proxies)),
        ioc(std::max(1, options.threads)),
        acceptor(ioc) {}

  // Held by reference: the router must outlive the server.
  const Router& router;
  HttpServerOptions options;
  TrustedProxies trusted;
  asio::io_context ioc;
  // Keeps run() from returning while no handler is pending; set by Start and dropped by Stop.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  // The TLS context new connections use; replaced whole by ReloadTls.
  std::shared_ptr<asio::ssl::context> ssl;
  mutable std::mutex ssl_mutex;
  std::shared_ptr<asio::ssl::context> CurrentTls() const {
    std::lock_guard lock(ssl_mutex);
    return ssl;
  }
  tcp::acceptor acceptor;
  uint16_t bound_port = 0;
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};
  std::atomic<int> open{0};
  // Accepted sockets closed without service, because a cap was reached or the peer's address could
  // not be read.
  std::atomic<int64_t> refused{0};
  // Connections per client address, for the caps.
  std::mutex counts_mutex;
  // Total of admitted connections, guarded by counts_mutex like the map. It always changes
  // together with one per_address entry.
  int counted = 0;
  std::unordered_map<std::string, int> per_address;
  std::mutex connections_mutex;
  // A list, because each connection keeps its iterator until Unregister and other insertions and
  // erasures must not invalidate it. The weak pointers do not prolong a connection's state.
  std::list<std::weak_ptr<ConnectionState>> connections;
  bool started = false;
  bool stopped = false;

  std::list<std::weak_ptr<ConnectionState>>::iterator Register(std::shared_ptr<ConnectionState> st) {
    std::lock_guard lock(connections_mutex);
    return connections.insert(connections.end(), st);
  }
  void Unregister(std::list<std::weak_ptr<ConnectionState>>::iterator it) {
    std::lock_guard lock(connections_mutex);
    connections.erase(it);
  }
  // Cancels the reads of connections (only idle ones unless `all`), each on its strand.
  void CancelConnections(bool all) {
    std::lock_guard lock(connections_mutex);
    for (auto& weak : connections) {
      if (auto st = weak.lock()) {
        // Posted rather than called here: idle and cancel belong to the connection's strand, where
        // the stream cannot be destroyed between the check and the call. The captured st keeps the
        // state alive until then.
        asio::post(st->executor, [st, all] {
          if (st->cancel && (all || st->idle)) st->cancel();
        });
      }
    }
  }

  template <class Stream>
  asio::awaitable<void> Reject(Stream& stream, const Request& req, std::string why);
  template <class Stream>
  asio::awaitable<void> Serve(Stream& stream, std::string remote, ConnectionState& st);
  asio::awaitable<void> Connection(tcp::socket socket, std::string remote);
  asio::awaitable<void> AcceptLoop();
  // Counts a new connection from `remote`, or refuses it when a cap is reached.
  bool Admit(const std::string& remote);
  void Release(const std::string& remote);
};

// Answers a request refused before dispatch with HTTP 400 and closes the connection.
template <class Stream>
asio::awaitable<void> HttpServer::Impl::Reject(Stream& stream, const Request& req, std::string why) {
  auto executor = co_await asio::this_coro::executor;
  auto initiate = [this, &req, &why, executor](auto handler) {
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    router.Reject(req, 400, why, [shared, executor](Response res) {
      asio::post(executor, [shared, res = std::move(res)]() mutable { (*shared)(std::move(res)); });
    });
  };
  Response res = co_await asio::async_initiate<decltype(asio::use_awaitable), void(Response)>(
      initiate, asio::use_awaitable);
  // Gives the error reply its own time; the read deadline still running from the request may be
  // almost used up.
  beast::get_lowest_layer(stream).expires_after(options.write_timeout);
  beast::error_code ec;
  // Written as HTTP/1.1 with the close flag set. Write errors are ignored, since every caller ends
  // the connection next.
  co_await WriteResponse(stream, std::move(res), 11, true, false, ec);
}

template <class Stream>
asio::awaitable<void> HttpServer::Impl::Serve(Stream& stream, std::string remote, ConnectionState& st) {
  beast::flat_buffer buffer;
  beast::error_code ec;
  // The route is unknown until the header has been read, so the parser starts with the largest
  // limit of any route and is narrowed afterwards.
  const size_t max_body = router.MaxBodyLimit();
  for (bool first = true;; first = false) {
    // Idle until the first byte of the next request (idle time-out); from then on the whole
    // request must arrive within the read time-out.
    st.idle = true;
    // Checked after idle is set: if Stop begins just after this test, its repeated cancel passes
    // still find the connection idle and end the read below.
    if (stopping.load()) break;
    // Bytes left from the previous read may already hold the next pipelined request; waiting for
    // more input then could stall although a request is ready.
    if (buffer.size() == 0) {
      // A connection that has not sent a byte yet gets a short time: idle connections must not
      // pile up to the descriptor limit.
      beast::get_lowest_layer(stream).expires_after(
          first ? std::min(options.first_request_timeout, options.idle_timeout) : options.idle_timeout);
      size_t n = co_await stream.async_read_some(buffer.prepare(4096),
                                                 asio::redirect_error(asio::use_awaitable, ec));
      if (ec) break;
      buffer.commit(n);
    }
    st.idle = false;
    beast::get_lowest_layer(stream).expires_after(options.read_timeout);
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(options.header_limit));
    parser.body_limit(max_body);
    co_await http::async_read_header(stream, buffer, parser,
                                     asio::redirect_error(asio::use_awaitable, ec));

    Request req;
    req.remote = remote;
    // With body_limit the start line and fields have already been parsed, so the refusal can still
    // name the method, path and route limit.
    if (!ec || ec == http::error::body_limit) {
      auto& header = parser.get();
      req.method = std::string(header.method_string());
      req.target = std::string(header.target());
      req.path = req.target.substr(0, req.target.find('?'));
    }
    // Raised while reading the header when the declared length exceeds even the largest limit. The
    // message quotes the route's own limit, which may be smaller.
    if (ec == http::error::body_limit) {
      std::string why =
          fmt::format("request body larger than {} bytes", router.BodyLimit(req.method, req.path));
      co_await Reject(stream, req, why);
      break;
    }
    if (ec) {
      // Only errors of Beast's HTTP category earn a 400; bad_target merely serves to fetch that
      // category. The quiet test is needed as well, because end_of_stream belongs to the same
      // category.
      if (!IsQuietEnd(ec) && ec.category() == http::make_error_code(http::error::bad_target).category()) {
        std::string why = fmt::format("malformed request: {}", ec.message());
        co_await Reject(stream, req, why);
      }
      break;
    }
    // HTTP/1.1 requires Host (RFC 9112 3.2): a request without one is answered 400.
    if (parser.get().version() >= 11 && parser.get().find(http::field::host) == parser.get().end()) {
      co_await Reject(stream, req, "malformed request: HTTP/1.1 without a Host header");
      break;
    }
    const size_t limit = router.BodyLimit(req.method, req.path);
    // A declared length is judged before waiting for the rest of the body: with a limit of 65536,
    // a Content-Length of 65537 is refused here and 65536 passes. A chunked body has no declared
    // length and is caught by the parser limit set below.
    if (parser.content_length() && *parser.content_length() > limit) {
      std::string why = fmt::format("request body larger than {} bytes", limit);
      co_await Reject(stream, req, why);
      break;
    }
    parser.body_limit(limit);
    // A request without a body is already complete after its header and needs no further read.
    if (!parser.is_done()) {
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
      if (ec == http::error::body_limit) {
        std::string why = fmt::format("request body larger than {} bytes", limit);
        co_await Reject(stream, req, why);
        break;
      }
      if (ec) break;
    }
    http::request<http::string_body> msg = parser.release();
    // Version, keep-alive and the HEAD flag are saved now because the reply needs them after the
    // request has been moved into the handler.
    const unsigned version = msg.version();
    const bool keep_alive = msg.keep_alive();
    const bool head = msg.method() == http::verb::head;
    for (const auto& field : msg) {
      req.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    req.body = std::move(msg.body());
    // Repeated X-Forwarded-For headers are joined in order of arrival, "a" and "b" giving "a,b",
    // because ClientOf reads from the right. Without configured proxies the header is ignored and
    // req.remote stays the socket's peer.
    if (!trusted.empty()) {
      std::string forwarded;
      for (const auto& [name, value] : req.headers) {
        if (beast::iequals(name, "X-Forwarded-For")) forwarded += (forwarded.empty() ? "" : ",") + value;
      }
      req.remote = trusted.ClientOf(remote, forwarded);
    }
    req.remote_key = AddressKey(req.remote);

    // Clears the read deadline: the handler's time is not limited here, and the write below sets a
    // deadline of its own.
    beast::get_lowest_layer(stream).expires_never();
    Response res = co_await DispatchAsync(router, std::move(req));
    // Evaluated after the handler has run, so a stop that began meanwhile closes the connection
    // after this reply and the client is told so in the headers.
    const bool close = res.close || !keep_alive || stopping.load();
    beast::get_lowest_layer(stream).expires_after(options.write_timeout);
    co_await WriteResponse(stream, std::move(res), version, close, head, ec);
    if (ec || close) break;
  }
}

// Runs before any request is read, so remote is the socket's peer and not an address from a
// header. A cap of 0 or less is off. With a cap of 256 per address, the 257th simultaneous
// connection under one key is refused. Each true result must be paired with one Release of the
// same address.
bool HttpServer::Impl::Admit(const std::string& remote) {
  std::lock_guard lock(counts_mutex);
  int& mine = per_address[AddressKey(remote)];
  bool over = (options.max_connections > 0 && counted >= options.max_connections) ||
              (options.max_connections_per_address > 0 && mine >= options.max_connections_per_address);
  if (over) {
    // The lookup above creates a zero entry for an unseen address; removing it on refusal keeps
    // the map from growing with every refused client.
    if (mine == 0) per_address.erase(AddressKey(remote));
    return false;
  }
  ++mine;
  ++counted;
  return true;
}

void HttpServer::Impl::Release(const std::string& remote) {
  std::lock_guard lock(counts_mutex);
  auto it = per_address.find(AddressKey(remote));
  // Dropping the entry at zero keeps only addresses with open connections in the map.
  if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
  --counted;
}

// Owns one admitted connection from start to end: registers it for shutdown, performs the TLS
// handshake if a context is loaded, runs Serve, then gives back the registration and the counts.
// It runs on the strand the socket was accepted with.
asio::awaitable<void> HttpServer::Impl::Connection(tcp::socket socket, std::string remote) {
  open.fetch_add(1);
  auto st = std::make_shared<ConnectionState>();
  st->executor = socket.get_executor();
  auto registration = Register(st);
  beast::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  // The local shared_ptr keeps this context alive for the whole connection, even if ReloadTls
  // swaps in another one meanwhile.
  if (std::shared_ptr<asio::ssl::context> tls = CurrentTls()) {
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
    st->cancel = [&stream] { beast::get_lowest_layer(stream).cancel(); };
    // The handshake has to finish within the read time-out, so a silent peer cannot hold the
    // connection open. If it fails, neither Serve nor the TLS shutdown runs.
    beast::get_lowest_layer(stream).expires_after(options.read_timeout);
    co_await stream.async_handshake(asio::ssl::stream_base::server,
                                    asio::redirect_error(asio::use_awaitable, ec));
    if (!ec) {
      co_await Serve(stream, remote, *st);
      // At most two seconds for the TLS closing exchange, as the peer may never answer it; the
      // result is not used.
      beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(2));
      co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
    }
    // Still inside the stream's scope: a cancel posted later finds the function empty instead of
    // calling into a destroyed stream.
    st->cancel = nullptr;
  } else {
    beast::tcp_stream stream(std::move(socket));
    st->cancel = [&stream] { stream.cancel(); };
    co_await Serve(stream, remote, *st);
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    st->cancel = nullptr;
  }
  Unregister(registration);
  Release(remote);
  // Last on purpose: Stop waits for this counter to reach zero, by which time the registration and
  // the address count have been given back.
  open.fetch_sub(1);
}

asio::awaitable<void> HttpServer::Impl::AcceptLoop() {
  // Accept failures (out of descriptors and the like) back off from 10 ms to 1 s while they
  // last, and are logged once a minute at most, with their count, instead of once each.
  auto backoff = std::chrono::milliseconds(0);
  int64_t failures = 0;
  auto next_log = std::chrono::steady_clock::time_point{};
  for (;;) {
    beast::error_code ec;
    // Every socket gets a strand of its own, so the handlers of one connection never run at the
    // same time even with several network threads.
    tcp::socket socket = co_await acceptor.async_accept(asio::make_strand(ioc),
                                                        asio::redirect_error(asio::use_awaitable, ec));
    if (stopping.load() || ec == asio::error::operation_aborted) co_return;
    if (ec) {
      ++failures;
      auto now = std::chrono::steady_clock::now();
      if (now >= next_log) {
        engine::Log::Warning("accept failed: {} ({} time(s) since the last report); backing off", ec.message(), failures);
        failures = 0;
        next_log = now + std::chrono::minutes(1);
      }
      // Doubling zero gives zero, which the clamp lifts to 10 ms; the following pauses are 20, 40
      // and so on up to 640 ms, then 1000 ms. A successful accept resets it.
      backoff = std::clamp(backoff * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
      asio::steady_timer pause(ioc, backoff);
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    backoff = std::chrono::milliseconds(0);
    std::string remote = socket.remote_endpoint(ec).address().to_string();
    // Reading the address fails if the peer has already disconnected. Admit is then not called, so
    // there is no count to release.
    if (ec || !Admit(remote)) {
      // Over a cap: closed at once, so a flood holds no descriptor and others keep being served.
      refused.fetch_add(1);
      socket.close(ec);
      continue;
    }
    // Taken before the call below, because the order in which arguments are evaluated is
    // unspecified and the socket might already have been moved from.
    auto executor = socket.get_executor();
    asio::co_spawn(executor, Connection(std::move(socket), std::move(remote)), asio::detached);
  }
}

namespace {

// Returns a fully loaded context or throws, so a caller never installs one with only a certificate
// or only a key. With the older protocols switched off, TLS 1.2 and later remain.
std::shared_ptr<asio::ssl::context> LoadTls(const std::string& cert, const std::string& key) {
  auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
  context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                       asio::ssl::context::no_tlsv1_1);
  beast::error_code ec;
  context->use_certificate_chain_file(cert, ec);
  if (ec) throw std::runtime_error(fmt::format("tls: cannot load certificate {}: {}", cert, ec.message()));
  context->use_private_key_file(key, asio::ssl::context::pem, ec);
  if (ec) throw std::runtime_error(fmt::format("tls: cannot load key {}: {}", key, ec.message()));
  return context;
}

}  // namespace

HttpServer::HttpServer(const Router& router, HttpServerOptions options)
    : impl_(std::make_unique<Impl>(router, std::move(options))) {}

HttpServer::~HttpServer() { Stop(std::chrono::milliseconds(0)); }

void HttpServer::Start() {
  Impl& s = *impl_;
  // A second call after a successful start does nothing. The flag is set only at the end, so a
  // start that threw does not count as started.
  if (s.started) return;
  const auto& o = s.options;
  // Setting either file asks for TLS; with only one of them the start fails instead of falling
  // back to plain HTTP.
  if (!o.tls_cert.empty() || !o.tls_key.empty()) {
    if (o.tls_cert.empty() || o.tls_key.empty()) {
      throw std::runtime_error("tls: both tls_cert and tls_key must be set");
    }
    s.ssl = LoadTls(o.tls_cert, o.tls_key);
  }
  // The total cap stays below the descriptor limit, with room for files, the database and
  // model-server connections, so the cap (not the limit) is what a flood runs into.
  if (rlimit nofile{}; getrlimit(RLIMIT_NOFILE, &nofile) == 0 && nofile.rlim_cur != RLIM_INFINITY) {
    // A descriptor limit of 1024 leaves 896 connections; a limit of 100 would give -28 and is
    // raised to 16.
    int usable = std::max<int>(16, static_cast<int>(nofile.rlim_cur) - 128);
    // A configured cap of 0 or less means no cap, so it is replaced as well; a smaller positive
    // cap stays as it is.
    if (s.options.max_connections <= 0 || s.options.max_connections > usable) {
      engine::Log::Info("connections: at most {} (the descriptor limit is {})", usable, nofile.rlim_cur);
      s.options.max_connections = usable;
    }
  }
  beast::error_code ec;
  tcp::resolver resolver(s.ioc);
  auto results = resolver.resolve(o.host, std::to_string(o.port), tcp::resolver::passive, ec);
  if (ec || results.empty()) {
    throw std::runtime_error(fmt::format("listen {}:{}: cannot resolve: {}", o.host, o.port, ec.message()));
  }
  // Only the first resolved address is bound, even if the host name has several.
  tcp::endpoint endpoint = results.begin()->endpoint();
  s.acceptor.open(endpoint.protocol(), ec);
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT. Each
  // step runs only if the one before succeeded, so ec keeps the first error.
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error(fmt::format("listen {}:{}: {}", o.host, o.port, ec.message()));
  // Asked from the socket, because a configured port of 0 lets the system choose one.
  s.bound_port = s.acceptor.local_endpoint().port();
  s.work.emplace(s.ioc.get_executor());
  asio::co_spawn(s.ioc, s.AcceptLoop(), asio::detached);
  for (int i = 0; i < std::max(1, o.threads); ++i) {
    s.threads.emplace_back([&s] {
      pthread_setname_np(pthread_self(), "http");
      // An exception from a handler leaves run() but does not stop the context, so the thread logs
      // it and goes back in. A normal return means the context was stopped or ran out of work.
      for (;;) {
        try {
          s.ioc.run();
          return;
        } catch (const std::exception& e) {
          engine::Log::Error("network thread: {}", e.what());
        }
      }
    });
  }
  s.started = true;
}

// Closes idle connections at once, gives busy ones up to grace to finish, then cancels the rest
// and joins the threads. It must not be called from a network thread, which would have to join
// itself. Later calls, including the destructor's, return immediately.
void HttpServer::Stop(std::chrono::milliseconds grace) {
  Impl& s = *impl_;
  if (!s.started || s.stopped) return;
  s.stopped = true;
  // Set before the acceptor is closed and reads are cancelled, so that the coroutines they wake
  // see it.
  s.stopping.store(true);
  asio::post(s.ioc, [&s] {
    beast::error_code ec;
    s.acceptor.close(ec);
  });
  s.CancelConnections(false);
  auto deadline = std::chrono::steady_clock::now() + grace;
  while (s.open.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    s.CancelConnections(false);  // connections that finished a reply since are idle now
  }
  if (s.open.load() > 0) {
    engine::Log::Warning("shutdown: closing {} connection(s) still busy", s.open.load());
    s.CancelConnections(true);
    // The cancels were only posted; this short pause gives the network threads time to run them
    // before the context stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  s.work.reset();
  // Makes run() return even if work is still pending; without it the joins below could wait for a
  // handler that never finishes.
  s.ioc.stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
}

// Zero until Start has bound the socket.
uint16_t HttpServer::port() const { return impl_->bound_port; }
const std::string& HttpServer::host() const { return impl_->options.host; }
bool HttpServer::tls() const { return impl_->CurrentTls() != nullptr; }

void HttpServer::ReloadTls() {
  Impl& s = *impl_;
  if (!tls()) return;
  // Loaded before the lock is taken, so new connections do not wait for file access. If loading
  // throws, the old context stays in use.
  auto fresh = LoadTls(s.options.tls_cert, s.options.tls_key);
  std::lock_guard lock(s.ssl_mutex);
  s.ssl = std::move(fresh);
}
int HttpServer::open_connections() const { return impl_->open.load(); }
int64_t HttpServer::refused_connections() const { return impl_->refused.load(); }

// The task runs on a network thread, so a slow one holds up connections. Before Start it waits in
// the queue, and one still queued when Stop ends the context is not run.
void HttpServer::Post(std::function<void()> task) { asio::post(impl_->ioc, std::move(task)); }

asio::io_context& HttpServer::context() { return impl_->ioc; }

std::string HttpServer::BaseUrl() const {
  const std::string& h = host();
  bool v6 = h.find(':') != std::string::npos;
  return fmt::format("{}://{}{}{}:{}", tls() ? "https" : "http", v6 ? "[" : "", h, v6 ? "]" : "",
                     port());
}

}  // namespace server
