// Asio + Beast, C++20 coroutines. Each call is one coroutine on its own strand of the server's
// network context: take an idle keep-alive connection to the host (or resolve and connect,
// with a TLS handshake for https), write the request, read the response, and put the
// connection back when the server keeps it open. A reused connection that the peer closed
// meanwhile is replaced once, transparently. One deadline covers the whole call.
#include <utility>  // before any asio header (Boost 1.74 with C++20)

#include "server/ai/upstream_http.h"
#include "server/http/percent_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <fmt/format.h>

namespace server::ai {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

constexpr size_t kMaxIdlePerHost = 1024;
constexpr auto kMaxIdleTime = std::chrono::seconds(30);  // model servers close idle connections too
// 8 MiB (8 x 1,048,576 bytes); a longer response body makes the read fail instead of filling
// memory.
constexpr size_t kMaxResponseBytes = 8u << 20;
constexpr auto kResolveTtl = std::chrono::seconds(60);

struct Url {
  bool tls = false;
  std::string host;         // without brackets
  std::string port;
  std::string target;       // path and query
  std::string host_header;  // host[:port] as written
};

// Splits by hand and fills `error` whenever it returns nothing. After the scheme, "model:8000/v1"
// gives host "model", port "8000", target "/v1" and host_header "model:8000".
std::optional<Url> ParseUrl(std::string_view url, std::string& error) {
  Url u;
  std::string_view rest;
  if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    rest = url.substr(8);
    u.tls = true;
  } else {
    error = "the model server URL must start with http:// or https://";
    return std::nullopt;
  }
  size_t slash = rest.find('/');
  // Without a slash the npos count takes all of `rest`, and the target becomes "/".
  std::string_view authority = rest.substr(0, slash);
  u.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (authority.find('@') != std::string_view::npos) {
    error = "the model server URL must not carry credentials; use the API key setting";
    return std::nullopt;
  }
  u.host_header = std::string(authority);
  // An IPv6 address has colons of its own, so the brackets must be handled before looking for a
  // port. For "[::1]:8000" close is 4, which gives host "::1" and port "8000".
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "the model server URL has a malformed IPv6 address";
      return std::nullopt;
    }
    u.host = std::string(authority.substr(1, close - 1));
    if (close + 1 < authority.size() && authority[close + 1] == ':') u.port = std::string(authority.substr(close + 2));
  } else {
    size_t colon = authority.rfind(':');
    u.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) u.port = std::string(authority.substr(colon + 1));
  }
  if (u.host.empty()) {
    error = "the model server URL has no host";
    return std::nullopt;
  }
  if (u.port.empty()) u.port = u.tls ? "443" : "80";
  return u;
}

// An HTTP proxy from the usual environment variables (as curl reads them): http_proxy for
// http:// model servers, https_proxy or HTTPS_PROXY for https:// ones, all_proxy or
// ALL_PROXY for both, and no_proxy or NO_PROXY listing hosts reached directly.
struct Proxy {
  std::string host;
  std::string port;
  std::string authorization;  // "Basic …" when the proxy URL carries user:password
};

struct ProxySettings {
  std::optional<Proxy> for_http;
  std::optional<Proxy> for_https;
  std::vector<std::string> bypass;  // no_proxy entries, lower case, without a leading '.'
  std::string http_error;           // why the proxy set for http:// cannot be used
  std::string https_error;          // … for https://
};

// Packs three bytes into 24 bits and emits four 6-bit digits, with '=' for missing bytes. "ab"
// gives 0x616200, whose digits 24, 22 and 8 plus one pad make "YWI=".
std::string Base64(std::string_view in) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << 16;
    if (i + 1 < in.size()) n |= static_cast<uint32_t>(static_cast<unsigned char>(in[i + 1])) << 8;
    if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < in.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kDigits[n & 63] : '=';
  }
  return out;
}


// "http://[user:password@]host[:port][/]" (the scheme may be left out).
std::optional<Proxy> ParseProxy(std::string_view text, std::string& error) {
  std::string_view rest = text;
  if (rest.rfind("http://", 0) == 0) {
    rest.remove_prefix(7);
  } else if (rest.find("://") != std::string_view::npos) {
    error = "only http:// proxies are supported";
    return std::nullopt;
  }
  // Cut before the credentials are looked for, so a '/' in a password has to be written as %2F.
  if (size_t slash = rest.find('/'); slash != std::string_view::npos) rest = rest.substr(0, slash);
  Proxy p;
  // The last '@' ends the credentials, so a password may hold one: "user:p@ss@proxy:3128" gives
  // "user:p@ss" and the host "proxy". They are percent-decoded first because the Basic header
  // encodes the real characters.
  if (size_t at = rest.rfind('@'); at != std::string_view::npos) {
    p.authorization = "Basic " + Base64(PercentDecodedLeniently(rest.substr(0, at)));
    rest.remove_prefix(at + 1);
  }
  if (!rest.empty() && rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      error = "the proxy has a malformed IPv6 address";
      return std::nullopt;
    }
    p.host = std::string(rest.substr(1, close - 1));
    if (close + 1 < rest.size() && rest[close + 1] == ':') p.port = std::string(rest.substr(close + 2));
  } else {
    size_t colon = rest.rfind(':');
    p.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) p.port = std::string(rest.substr(colon + 1));
  }
  if (p.host.empty()) {
    error = "the proxy setting has no host";
    return std::nullopt;
  }
  if (p.port.empty()) p.port = "1080";
  return p;
}

// Runs once, from the Impl constructor, so later changes to the environment have no effect on an
// existing client.
ProxySettings ProxiesFromEnvironment() {
  auto get = [](std::initializer_list<const char*> names) -> std::string {
    for (const char* name : names) {
      // A variable set to the empty string counts as unset, and the next name is tried.
      if (const char* v = std::getenv(name); v && *v) return v;
    }
    return {};
  };
  ProxySettings out;
  // Empty text means no proxy and no error. Text that does not parse also yields no proxy but
  // leaves the reason in `why`, which Exchange checks so that the call fails rather than going out
  // directly.
  auto take = [&](const std::string& text, const char* which, std::string& why) -> std::optional<Proxy> {
    if (text.empty()) return std::nullopt;
    std::string error;
    auto p = ParseProxy(text, error);
    if (!p) why = fmt::format("{}: {}", which, error);
    return p;
  };
  // The upper-case HTTP_PROXY is left alone on purpose: a CGI-style environment lets a client
  // set it through a "Proxy:" header.
  std::string all = get({"all_proxy", "ALL_PROXY"});
  out.for_http = take(get({"http_proxy"}).empty() ? all : get({"http_proxy"}), "http_proxy", out.http_error);
  std::string https = get({"https_proxy", "HTTPS_PROXY"});
  out.for_https = take(https.empty() ? all : https, "https_proxy", out.https_error);
  std::string bypass = get({"no_proxy", "NO_PROXY"});
  size_t pos = 0;
  while (pos <= bypass.size()) {
    size_t comma = bypass.find(',', pos);
    std::string entry = bypass.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // For an entry of blanks only, both searches return npos: the first erase empties it, and npos
    // + 1 wraps to 0 for the second, which is valid on an empty string. " .LAN " ends up as "lan".
    entry.erase(0, entry.find_first_not_of(" \t"));
    entry.erase(entry.find_last_not_of(" \t") + 1);
    while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    for (char& c : entry) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!entry.empty()) out.bypass.push_back(entry);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

// Whether no_proxy sends calls to `url` directly.
bool Bypassed(const ProxySettings& settings, const Url& url) {
  std::string host = url.host;
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& entry : settings.bypass) {
    if (entry == "*" || host == entry) return true;
    // Matches whole labels only: the entry "lan" covers "box.lan", but not "vlan", where the
    // character before the suffix is 'v' and not a dot.
    if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
        host[host.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

// The proxy a call to `url` goes through, or none (no proxy set, or the host bypasses it).
const Proxy* ProxyFor(const ProxySettings& settings, const Url& url) {
  const std::optional<Proxy>& proxy = url.tls ? settings.for_https : settings.for_http;
  if (!proxy || Bypassed(settings, url)) return nullptr;
  // Points into `settings`, so the result is valid only as long as that object lives and is not
  // changed.
  return &*proxy;
}

bool IsTimeout(const beast::error_code& ec) { return ec == beast::error::timeout; }

// Sets timed_out apart from the text, because callers report a timeout differently from other
// errors.
HttpOutcome Failure(const beast::error_code& ec, std::string_view during) {
  HttpOutcome out;
  out.timed_out = IsTimeout(ec);
  out.error = out.timed_out ? "timed out" : fmt::format("{}: {}", during, ec.message());
  return out;
}

// Deadlines and the socket belong to the tcp_stream. For a TLS stream that is the layer
// underneath; a plain stream is returned as it is.
template <class S>
beast::tcp_stream& Lowest(S& s) {
  return beast::get_lowest_layer(s);
}

}  // namespace

// State held by shared_ptr, both by UpstreamHttp and by each running call, so a call can finish
// after its UpstreamHttp is gone. `mu` guards ioc, both idle pools and the resolved addresses; the
// proxies are set in the constructor and only read afterwards, without the lock.
struct UpstreamHttp::Impl {
  Impl() : tls(ssl::context::tls_client), proxies(ProxiesFromEnvironment()) {
    tls.set_default_verify_paths();
    // With verify_peer the handshake fails when the server's certificate does not chain to one of
    // the system's authorities. The check that it names the right host is added for each
    // connection in Connect.
    tls.set_verify_mode(ssl::verify_peer);
  }

  template <class S>
  struct Idle {
    std::unique_ptr<S> stream;
    Clock::time_point since;
  };

  mutable std::mutex mu;
  // Null before Attach and after Detach. Post then refuses calls, and PutIdle drops connections
  // instead of storing them.
  asio::io_context* ioc = nullptr;
  std::map<std::string, std::vector<Idle<PlainStream>>> idle_plain;
  std::map<std::string, std::vector<Idle<TlsStream>>> idle_tls;
  struct Resolved {
    std::vector<tcp::endpoint> endpoints;
    Clock::time_point expires;
  };
  std::map<std::string, Resolved> resolved;
  ssl::context tls;
  ProxySettings proxies;

  // The argument is a null pointer that is never read; its type alone lets the templates below
  // choose the map that fits their stream.
  auto& Pool(PlainStream*) { return idle_plain; }
  auto& Pool(TlsStream*) { return idle_tls; }

  // The most recently used idle connection to `key`; older ones than kMaxIdleTime are closed.
  template <class S>
  std::unique_ptr<S> TakeIdle(const std::string& key) {
    // Declared ahead of the locked block so that it is destroyed after the unlock: closing many
    // sockets must not hold up other calls.
    std::vector<Idle<S>> stale;
    std::unique_ptr<S> found;
    {
      std::lock_guard lock(mu);
      auto& pool = Pool(static_cast<S*>(nullptr));
      auto it = pool.find(key);
      if (it == pool.end()) return nullptr;
      auto& list = it->second;
      const auto oldest = Clock::now() - kMaxIdleTime;
      // Moves the expired entries to the front and returns the first one to keep. With ages of 40,
      // 5 and 31 seconds, two go to `stale` and one stays.
      auto fresh = std::partition(list.begin(), list.end(), [oldest](const Idle<S>& i) { return i.since < oldest; });
      std::move(list.begin(), fresh, std::back_inserter(stale));
      list.erase(list.begin(), fresh);
      while (!list.empty() && !found) {
        std::unique_ptr<S> s = std::move(list.back().stream);
        list.pop_back();
        // is_open tells only whether this side has closed the socket. A close by the peer goes
        // unnoticed here, which is why ExchangeOn is ready to try again.
        if (Lowest(*s).socket().is_open()) found = std::move(s);
      }
    }
    return found;  // `stale` closes outside the lock
  }

  template <class S>
  void PutIdle(const std::string& key, std::unique_ptr<S> s) {
    std::lock_guard lock(mu);
    if (!ioc) return;  // detached: drop it
    auto& list = Pool(static_cast<S*>(nullptr))[key];
    // Above the limit the connection is not stored, and it closes when `s` is destroyed.
    if (list.size() < kMaxIdlePerHost) list.push_back(Idle<S>{std::move(s), Clock::now()});
  }

  std::optional<std::vector<tcp::endpoint>> CachedEndpoints(const std::string& key) {
    std::lock_guard lock(mu);
    auto it = resolved.find(key);
    // An expired entry stays in the map until RememberEndpoints overwrites it. The caller gets a
    // copy, so it can use the addresses after the lock is released.
    if (it == resolved.end() || it->second.expires < Clock::now()) return std::nullopt;
    return it->second.endpoints;
  }

  void RememberEndpoints(const std::string& key, std::vector<tcp::endpoint> endpoints) {
    std::lock_guard lock(mu);
    resolved[key] = Resolved{std::move(endpoints), Clock::now() + kResolveTtl};
  }
};

namespace {

using Impl = UpstreamHttp::Impl;

// Yields the addresses for a host from the first source that fits: the literal address itself, the
// cache, then DNS. Only the DNS lookup can set `ec`, and a failed lookup is not cached, so the
// next call asks again.
asio::awaitable<std::vector<tcp::endpoint>> Resolve(Impl& impl, const Url& url, beast::error_code& ec) {
  std::vector<tcp::endpoint> endpoints;
  const std::string key = url.host + ":" + url.port;
  beast::error_code parse_ec;
  asio::ip::address address = asio::ip::make_address(url.host, parse_ec);
  if (!parse_ec) {
    unsigned long port = std::strtoul(url.port.c_str(), nullptr, 10);
    endpoints.emplace_back(address, static_cast<unsigned short>(port));
    co_return endpoints;
  }
  if (auto cached = impl.CachedEndpoints(key)) co_return *cached;
  auto executor = co_await asio::this_coro::executor;
  tcp::resolver resolver(executor);
  auto results = co_await resolver.async_resolve(url.host, url.port, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return endpoints;
  for (const auto& r : results) endpoints.push_back(r.endpoint());
  impl.RememberEndpoints(key, endpoints);
  co_return endpoints;
}

// Opens a tunnel to `url` through `proxy` on a connected stream: CONNECT, then a 2xx answer.
asio::awaitable<void> OpenTunnel(beast::tcp_stream& stream, const Url& url, const Proxy& proxy,
                                 beast::error_code& ec, std::string& during) {
  // Set before the step it describes, so that when `ec` stops the call the caller can say what was
  // going on.
  during = "opening a tunnel through the proxy " + proxy.host + ":" + proxy.port;
  // An IPv6 host gets its brackets back, since ParseUrl took them off: "::1" with port 443 becomes
  // "[::1]:443".
  const std::string authority = (url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host) + ":" + url.port;
  http::request<http::empty_body> connect{http::verb::connect, authority, 11};
  connect.set(http::field::host, authority);
  if (!proxy.authorization.empty()) connect.set(http::field::proxy_authorization, proxy.authorization);
  co_await http::async_write(stream, connect, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> answer;
  answer.skip(true);  // a CONNECT answer has no body
  co_await http::async_read_header(stream, buffer, answer, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  if (answer.get().result_int() / 100 != 2) {
    // A refusal is a valid HTTP answer and leaves `ec` clear, so an error is set by hand; without
    // it Connect would start TLS on a tunnel that does not exist.
    during = fmt::format("the proxy {}:{} refused the tunnel (HTTP {})", proxy.host, proxy.port,
                         answer.get().result_int());
    ec = asio::error::connection_refused;
  }
}

template <class S>
asio::awaitable<std::unique_ptr<S>> Connect(Impl& impl, const Url& target, const Proxy* proxy,
                                            Clock::time_point deadline, beast::error_code& ec, std::string& during) {
  // Through a proxy the connection goes to the proxy; TLS (and the name checks) stay with the
  // model server, at the far end of the tunnel.
  Url hop = target;
  if (proxy) {
    hop.host = proxy->host;
    hop.port = proxy->port;
    hop.host_header = proxy->host + ":" + proxy->port;
  }
  const Url& url = hop;
  auto executor = co_await asio::this_coro::executor;
  std::unique_ptr<S> stream;
  if constexpr (std::is_same_v<S, TlsStream>) {
    stream = std::make_unique<S>(executor, impl.tls);
  } else {
    stream = std::make_unique<S>(executor);
  }
  during = "resolving " + url.host;
  std::vector<tcp::endpoint> endpoints = co_await Resolve(impl, url, ec);
  if (ec) co_return stream;
  // Passes on an empty result as a lookup failure, rather than trying to connect to nothing.
  if (endpoints.empty()) {
    ec = asio::error::host_not_found;
    co_return stream;
  }
  during = "connecting to " + url.host_header;
  // Stays in force for the connect, the tunnel and the TLS handshake, as nothing in this function
  // sets it again.
  Lowest(*stream).expires_at(deadline);
  co_await Lowest(*stream).async_connect(endpoints, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return stream;
  beast::error_code ignored;
  // Turns off Nagle's algorithm so that small writes go out at once. A failure costs only some
  // delay, so its error is ignored.
  Lowest(*stream).socket().set_option(tcp::no_delay(true), ignored);
  // Only https targets need a tunnel. For a plain http target the proxy reads the request itself,
  // in the absolute form that ExchangeOn builds.
  if (proxy && target.tls) {
    co_await OpenTunnel(Lowest(*stream), target, *proxy, ec, during);
    if (ec) co_return stream;
  }
  if constexpr (std::is_same_v<S, TlsStream>) {
    during = "TLS with " + target.host_header;
    // Sends the host name in the handshake (SNI), so that a server with several names can pick the
    // matching certificate. It has to be set before the handshake; on failure the reason comes
    // from OpenSSL's error queue.
    if (!SSL_set_tlsext_host_name(stream->native_handle(), target.host.c_str())) {
      ec = beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
      co_return stream;
    }
    // Checks the certificate against the target's host and not the proxy's, and must be in place
    // before the handshake that calls it.
    stream->set_verify_callback(ssl::host_name_verification(target.host));
    co_await stream->async_handshake(ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
  }
  co_return stream;
}

template <class S>
asio::awaitable<HttpOutcome> ExchangeOn(Impl& impl, const Url& url, const HttpCall& call, Clock::time_point deadline) {
  // One request and its response, on a pooled connection if there is one. The references stay
  // valid because Exchange owns the objects and waits for this coroutine to end.
  const Proxy* proxy = ProxyFor(impl.proxies, url);
  // Connections through a proxy are pooled apart from direct ones.
  const std::string key = (proxy ? "via " + proxy->host + ":" + proxy->port + " " : std::string()) + url.host + ":" + url.port;
  // A plain request through a proxy names the whole URL (absolute form).
  const std::string target = proxy && !url.tls ? "http://" + url.host_header + url.target : url.target;
  http::request<http::string_body> req{http::verb::post, target, 11};
  req.set(http::field::host, url.host_header);
  // For https the credentials already went out with CONNECT; adding them here would pass them
  // through the tunnel to the model server.
  if (proxy && !url.tls && !proxy->authorization.empty()) req.set(http::field::proxy_authorization, proxy->authorization);
  req.set(http::field::user_agent, "solvane-server");
  // set replaces a field of the same name, so a header of the call wins over the host and user
  // agent set above.
  for (const auto& [name, value] : call.headers) req.set(name, value);
  req.body() = call.body;
  req.keep_alive(true);
  // Derives Content-Length from the body, so it has to come after the body is assigned.
  req.prepare_payload();

  // Runs at most twice. Both `continue` lines need a reused connection and attempt 0, and the
  // second pass always connects anew.
  for (int attempt = 0;; ++attempt) {
    // A retry always gets a new connection: the pool may hold more that were closed.
    std::unique_ptr<S> stream = attempt == 0 ? impl.TakeIdle<S>(key) : nullptr;
    const bool reused = stream != nullptr;
    beast::error_code ec;
    std::string during;
    if (!stream) {
      stream = co_await Connect<S>(impl, url, proxy, deadline, ec, during);
      if (ec) co_return Failure(ec, during);
    }
    // A pooled connection comes back without a deadline, so it is set here for each pass. Both
    // passes share the same deadline, so a retry gains no extra time.
    Lowest(*stream).expires_at(deadline);
    co_await http::async_write(*stream, req, asio::redirect_error(asio::use_awaitable, ec));
    // A kept-alive connection the peer has closed meanwhile: once more on a new one.
    if (ec && reused && !IsTimeout(ec) && attempt == 0) continue;
    if (ec) co_return Failure(ec, "sending the request");
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(kMaxResponseBytes);
    co_await http::async_read(*stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
    // Repeated only if not a single byte of a response arrived, the sign of a connection that had
    // already been closed. After a partial response, or a timeout, the call fails instead.
    if (ec && reused && !parser.got_some() && !IsTimeout(ec) && attempt == 0) continue;
    if (ec) co_return Failure(ec, "reading the response");
    http::response<http::string_body> res = parser.release();
    HttpOutcome out;
    out.status = static_cast<int>(res.result_int());
    out.body = std::move(res.body());
    // Bytes left in the buffer belong to no request made here and would be lost with it, so the
    // next call would start reading in the middle of something. Such a connection is closed rather
    // than pooled.
    if (res.keep_alive() && buffer.size() == 0) {
      // Clears this call's deadline before the connection goes idle; the next user sets its own.
      Lowest(*stream).expires_never();
      impl.PutIdle<S>(key, std::move(stream));
    }
    co_return out;
  }
}

// Takes its arguments by value because the coroutine runs on after Post has returned. Its copy of
// the shared_ptr keeps the pools and the TLS context alive until the call ends.
asio::awaitable<HttpOutcome> Exchange(std::shared_ptr<Impl> impl, HttpCall call) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + call.timeout;
  HttpOutcome out;
  std::string error;
  std::optional<Url> url = ParseUrl(call.url, error);
  if (!url) {
    out.error = error;
    co_return out;
  }
  // A proxy that was asked for but cannot be used is an error, not a reason to go around it.
  const std::string& unusable = url->tls ? impl->proxies.https_error : impl->proxies.http_error;
  // A host listed in no_proxy is reached directly, so a broken proxy setting does not stop calls
  // to it.
  if (!unusable.empty() && !Bypassed(impl->proxies, *url)) {
    out.error = "the proxy setting cannot be used: " + unusable;
    co_return out;
  }
  if (url->tls) {
    out = co_await ExchangeOn<TlsStream>(*impl, *url, call, deadline);
  } else {
    out = co_await ExchangeOn<PlainStream>(*impl, *url, call, deadline);
  }
  // Set for failed exchanges as well as answered ones, but not for the two early returns above,
  // where nothing was sent.
  out.elapsed = Clock::now() - start;
  co_return out;
}

}  // namespace

UpstreamHttp::UpstreamHttp() : impl_(std::make_shared<Impl>()) {}

// Calls still running are not cancelled: they hold the Impl themselves, and find ioc null when
// they try to return a connection.
UpstreamHttp::~UpstreamHttp() { Detach(); }

// Only the address is kept, so the context must stay alive until Detach, and beyond it for a Post
// that has already read the pointer.
void UpstreamHttp::Attach(asio::io_context& context) {
  std::lock_guard lock(impl_->mu);
  impl_->ioc = &context;
}

void UpstreamHttp::Detach() {
  // The pools are swapped into these locals so that the connections close after the lock is
  // released. Resolved addresses are kept.
  std::map<std::string, std::vector<Impl::Idle<PlainStream>>> plain;
  std::map<std::string, std::vector<Impl::Idle<TlsStream>>> tls;
  {
    std::lock_guard lock(impl_->mu);
    impl_->ioc = nullptr;
    plain.swap(impl_->idle_plain);
    tls.swap(impl_->idle_tls);
  }
}

void UpstreamHttp::Post(HttpCall call, std::function<void(HttpOutcome)> done) {
  asio::io_context* ioc = nullptr;
  {
    std::lock_guard lock(impl_->mu);
    ioc = impl_->ioc;
  }
  if (!ioc) {
    // Without a context `done` runs right here, on the caller's thread and before Post returns;
    // otherwise it runs on the network context.
    HttpOutcome out;
    out.error = "the server is not serving";
    done(std::move(out));
    return;
  }
  // An exception that escapes the coroutine arrives here as `error`. It is turned into an ordinary
  // failed outcome, so `done` still runs and the caller is not left waiting.
  auto finished = [done = std::move(done)](std::exception_ptr error, HttpOutcome out) {
    if (error) {
      out = HttpOutcome{};
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        out.error = e.what();
      } catch (...) {
        out.error = "unknown failure";
      }
    }
    done(std::move(out));
  };
  // A strand per call keeps its steps from running at the same time, even when several threads run
  // the context.
  asio::co_spawn(asio::make_strand(*ioc), Exchange(impl_, std::move(call)), std::move(finished));
}

// Also counts connections past their idle time, since those are removed only when TakeIdle next
// looks at the same key.
size_t UpstreamHttp::idle_connections() const {
  std::lock_guard lock(impl_->mu);
  size_t n = 0;
  for (const auto& [k, v] : impl_->idle_plain) n += v.size();
  for (const auto& [k, v] : impl_->idle_tls) n += v.size();
  return n;
}

}  // namespace server::ai
