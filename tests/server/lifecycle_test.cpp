// Connection time-outs and graceful shutdown.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "server/http/router.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

using Clock = std::chrono::steady_clock;

// Returns a blocking loopback socket that the caller has to close. On failure the descriptor is
// already closed and -1 comes back, which is why the tests assert that the result is at least 0
// before using it.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when the peer closed the connection within `limit`; `trickle` sends one more header
// line every 100 ms meanwhile.
bool ClosedWithin(int fd, std::chrono::milliseconds limit, bool trickle) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    // Waiting in slices of 100 ms lets the loop recheck the deadline and also sets the pace of the
    // trickled header lines.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      // Zero is an orderly close and a negative result a reset; both count as closed. Bytes that
      // do arrive are thrown away, so an answer sent before the close does not end the wait.
      if (recv(fd, buf, sizeof buf, 0) <= 0) return true;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE
    // would end the whole test process.
    if (trickle && send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) < 0) return true;
  }
  return false;
}

TEST(Timeouts, IdleConnectionsAndSlowRequestsAreClosed) {
  TestServer server([](server::ServerConfig& c) {
    c.idle_timeout_ms = 300;
    c.read_timeout_ms = 300;
  });
  int port = server.app().port();
  {
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    auto start = Clock::now();
    EXPECT_TRUE(ClosedWithin(fd, std::chrono::seconds(3), false));
    // The lower bound shows that the time-out closed the connection, not an immediate refusal. It
    // sits 50 ms under the configured 300 because `start` is taken only after connect has
    // returned.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
    close(fd);
  }
  {
    // A request whose header never ends is cut off by the read time-out although bytes keep
    // arriving.
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    std::string start_line = "POST /api/v1/users/login HTTP/1.1\r\nHost: test\r\n";
    // The blank line that ends a header is left out on purpose, so every trickled line just
    // extends the same unfinished header.
    send(fd, start_line.data(), start_line.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(ClosedWithin(fd, std::chrono::seconds(3), true));
    close(fd);
  }
  EXPECT_EQ(server.Client()->Get("/healthz").status, 200);
}

TEST(BadRequestLine, IsAnsweredWithAnEnvelopeAndTheConnectionClosed) {
  TestServer server;
  // Three ways to fail: a line without target or version, a version that does not exist, and a
  // well-formed request whose single header value is 20000 bytes long.
  for (std::string raw : {std::string("GARBAGE\r\n\r\n"), std::string("GET / HTTP/9.9\r\n\r\n"),
                          "GET /healthz HTTP/1.1\r\nX-Big: " + std::string(20000, 'x') + "\r\n\r\n"}) {
    int fd = Connect(server.app().port());
    ASSERT_GE(fd, 0);
    send(fd, raw.data(), raw.size(), MSG_NOSIGNAL);
    std::string reply;
    char buf[1024];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 3000) <= 0) break;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;  // closed after the reply
      reply.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test: 0
    // on a match, npos otherwise.
    EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"code\":400"), std::string::npos) << reply;
  }
}

TEST(Shutdown, RequestsInFlightFinishAndNewConnectionsAreRefused) {
  // Declared before the app so that it is destroyed after it; the directory outlives the server
  // that is configured to use it.
  TempDir dir;
  server::ServerConfig config = TestConfig(dir.path());
  server::ServerApp app(config);
  app.router().Add({"GET", "/test/slow", "slow", 0, [](server::Request, server::Reply reply) {
                      // The handler returns at once and the answer comes from another thread 400
                      // ms later. The request is therefore still open when Stop is called, with
                      // only the copied `reply` to complete it.
                      std::thread([reply] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(400));
                        server::Response r;
                        r.content_type = "text/plain";
                        r.body = "finished";
                        reply(r);
                      }).detach();
                    }});
  app.Start();
  std::string url = app.BaseUrl();
  auto slow = std::async(std::launch::async, [url] { return HttpClient(url).Get("/test/slow"); });
  // Gives the request time to reach the handler. About 300 ms of its 400 are then left when Stop
  // begins, so Stop has something to wait for.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto stop_started = Clock::now();
  app.Stop();
  EXPECT_LT(Clock::now() - stop_started, std::chrono::seconds(2));
  HttpResult r = slow.get();
  EXPECT_EQ(r.status, 200) << r.error;
  EXPECT_EQ(r.body, "finished");
  // The address was saved before Stop. Status 0 in place of an HTTP code means that no answer came
  // from it.
  EXPECT_EQ(HttpClient(url).Get("/healthz").status, 0);
}

}  // namespace
}  // namespace server_test

namespace server_test {
namespace {

// A connection from `source` (a loopback address) to the server.
int ConnectFrom(const char* source, int port) {
  // Works like Connect, but binds the socket first so that the server sees the chosen peer
  // address. The port in `local` stays 0, which lets the system pick a free one for each
  // connection.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source, &local.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    close(fd);
    return -1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The status line a GET /healthz from `source` is answered with ("" when none came).
std::string HealthFrom(const char* source, int port) {
  int fd = ConnectFrom(source, port);
  // A refused connection gives the same "" as a silent one, so a caller comparing with a status
  // line fails in both cases without separate handling.
  if (fd < 0) return "";
  const std::string req = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[512];
  pollfd p{fd, POLLIN, 0};
  // The status line may arrive in pieces, so reading goes on until the first line end, a close, or
  // two seconds of silence.
  while (got.find("\r\n") == std::string::npos && poll(&p, 1, 2000) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return got.substr(0, got.find("\r\n"));
}

TEST(ConnectionCaps, AFloodOfSilentConnectionsIsHeldWhileOthersAreServed) {
  struct Case {
    const char* label;
    int total, per_address;
  };
  // Each case exercises one cap alone. In the first, the total of 0 is replaced by 100,000, far
  // above the 40 connections opened; in the second, the cap per address is passed on as 0 and the
  // total is 10.
  for (const Case& c : {Case{"per address", 0, 10}, Case{"in total", 10, 0}}) {
    SCOPED_TRACE(c.label);
    TestServer server([&](server::ServerConfig& cfg) {
      cfg.max_connections = c.total > 0 ? c.total : 100'000;
      cfg.max_connections_per_address = c.per_address;
      cfg.first_request_timeout_ms = 400;
    });
    int port = server.app().port();
    std::vector<int> flood;
    for (int i = 0; i < 40; ++i) flood.push_back(ConnectFrom("127.0.0.1", port));
    // Beyond the cap the connections are closed at once; the others are served meanwhile.
    int closed_at_once = 0;
    for (int fd : flood) closed_at_once += ClosedWithin(fd, std::chrono::milliseconds(150), false);
    // 40 connections less the 10 let in leaves 30, with one to spare. There is no upper bound,
    // because checking a held connection can take 150 ms and the later ones may reach their 400 ms
    // time-out during this loop.
    EXPECT_GE(closed_at_once, 29) << "40 silent connections, a cap of 10";
    // A cap on the total does not distinguish addresses, so a second address proves something only
    // in the other case.
    if (c.per_address > 0) {
      EXPECT_EQ(HealthFrom("127.0.0.2", port), "HTTP/1.1 200 OK") << "another address is served";
    }
    // The connections that were let in but never sent a byte go after the first-request time.
    auto start = Clock::now();
    int closed_later = 0;
    // A socket found closed earlier reports closed again at once, so this pass counts all 40, the
    // refused ones included.
    for (int fd : flood) closed_later += ClosedWithin(fd, std::chrono::seconds(2), false);
    EXPECT_EQ(closed_later, 40);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    for (int fd : flood) close(fd);
    EXPECT_EQ(HealthFrom("127.0.0.1", port), "HTTP/1.1 200 OK") << "the flood's address is served again";
    std::string metrics = server.Client()->Get("/metrics").body;
    // The text stops after the digit 3, so 30 refusals match and so do a few more, such as 31.
    EXPECT_NE(metrics.find("solvane_http_connections_refused_total 3"), std::string::npos) << metrics;
  }
}

}  // namespace
}  // namespace server_test
