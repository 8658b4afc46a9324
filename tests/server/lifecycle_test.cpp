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
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      if (recv(fd, buf, sizeof buf, 0) <= 0) return true;
    }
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
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
    close(fd);
  }
  {
    // A request whose header never ends is cut off by the read time-out although bytes keep
    // arriving.
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    std::string start_line = "POST /api/v1/users/login HTTP/1.1\r\nHost: test\r\n";
    send(fd, start_line.data(), start_line.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(ClosedWithin(fd, std::chrono::seconds(3), true));
    close(fd);
  }
  EXPECT_EQ(server.Client()->Get("/healthz").status, 200);
}

TEST(BadRequestLine, IsAnsweredWithAnEnvelopeAndTheConnectionClosed) {
  TestServer server;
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
    EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply;
    EXPECT_NE(reply.find("\"code\":400"), std::string::npos) << reply;
  }
}

TEST(Shutdown, RequestsInFlightFinishAndNewConnectionsAreRefused) {
  TempDir dir;
  server::ServerConfig config = TestConfig(dir.path());
  server::ServerApp app(config);
  app.router().Add({"GET", "/test/slow", "slow", 0, [](server::Request, server::Reply reply) {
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
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto stop_started = Clock::now();
  app.Stop();
  EXPECT_LT(Clock::now() - stop_started, std::chrono::seconds(2));
  HttpResult r = slow.get();
  EXPECT_EQ(r.status, 200) << r.error;
  EXPECT_EQ(r.body, "finished");
  EXPECT_EQ(HttpClient(url).Get("/healthz").status, 0);
}

}  // namespace
}  // namespace server_test
