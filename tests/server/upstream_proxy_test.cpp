// The model-server client through an HTTP proxy taken from the usual environment variables:
// plain calls in absolute form with the proxy's credentials, https through a CONNECT tunnel
// (TLS and its checks end at the model server), no_proxy, and settings that cannot be used.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "server/ai/upstream_http.h"
#include "server/support/fake_upstream.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// A small forward proxy: CONNECT tunnels, and absolute-form requests passed on to their host.
class TestProxy {
 public:
  // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname reads
  // it back. The socket is listening before the accept thread starts, so url() can be used as soon
  // as the constructor returns.
  explicit TestProxy(bool refuse_tunnels = false) : refuse_(refuse_tunnels) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), n);
    listen(fd_, 16);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  // The accept thread is joined first because it alone appends to workers_; only then can the
  // vector be walked. Clients should be gone by now, since a worker waiting for a request head
  // does not look at stop_, while Pipe checks it between polls.
  ~TestProxy() {
    stop_ = true;
    acceptor_.join();
    close(fd_);
    for (auto& t : workers_) t.join();
  }
  std::string url(const std::string& credentials = {}) const {
    return "http://" + credentials + "127.0.0.1:" + std::to_string(port_);
  }
  // Returns a copy made under the lock, because workers may append while the test reads.
  std::vector<std::string> heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  void Accept() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms limit lets the loop see stop_; a blocking accept with no client would hang the
      // join in the destructor.
      if (poll(&p, 1, 50) != 1) continue;
      int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) workers_.emplace_back([this, client] { Serve(client); });
    }
  }
  // Takes a dotted IPv4 address, as inet_pton looks up no names. The caller owns the returned
  // descriptor; -1 means the connection failed.
  static int Dial(const std::string& host, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  // Copies both ways until one side closes (send with MSG_NOSIGNAL: a closed side must not
  // raise SIGPIPE in the test process).
  void Pipe(int a, int b) {
    char buf[16384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    while (!stop_) {
      if (poll(fds, 2, 100) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        // Hang-ups and errors are read too: the read then returns 0 or less and ends the loop.
        // Skipping them would spin, since poll keeps reporting them at once.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(fds[i].fd, buf, sizeof(buf));
        if (n <= 0 || send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
      }
    }
  }
  // Reads the head a byte at a time so that nothing after the blank line is consumed. A request
  // body or the first TLS bytes stay in the socket for Pipe to copy.
  void Serve(int client) {
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && read(client, &c, 1) == 1) head += c;
    {
      // Recorded before any dialling or answer, so a test that has its reply also finds the head
      // in heads().
      std::lock_guard lock(mutex_);
      heads_.push_back(head);
    }
    std::string line = head.substr(0, head.find("\r\n"));
    std::string method = line.substr(0, line.find(' '));
    std::string target = line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
    if (method == "CONNECT") {
      if (refuse_) {
        std::string no = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
        (void)!send(client, no.data(), no.size(), MSG_NOSIGNAL);
      } else {
        int upstream = Dial(target.substr(0, target.rfind(':')), std::stoi(target.substr(target.rfind(':') + 1)));
        std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
        // The 200 is sent only once the origin is connected; if dialling fails the client just
        // sees its connection close. After the 200 the bytes are copied unread, so the TLS
        // handshake is between the client and the origin.
        if (upstream >= 0 && send(client, ok.data(), ok.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ok.size())) Pipe(client, upstream);
        if (upstream >= 0) close(upstream);
      }
    } else if (target.rfind("http://", 0) == 0) {
      std::string rest = target.substr(7);
      std::string authority = rest.substr(0, rest.find('/'));
      std::string path = rest.substr(authority.size());
      int upstream = Dial(authority.substr(0, authority.rfind(':')), std::stoi(authority.substr(authority.rfind(':') + 1)));
      // One request a connection: the origin is asked to close after its answer.
      std::string forwarded = method + " " + path + head.substr(line.rfind(' '), head.size() - line.rfind(' ') - 2) +
                              "Connection: close\r\n\r\n";
      // The rebuilt head has the path alone as its target and keeps the version and headers.
      // Dropping the last 2 characters removes the blank line, so the added Connection header
      // still belongs to the head. The body follows through Pipe.
      if (upstream >= 0 && send(upstream, forwarded.data(), forwarded.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(forwarded.size())) {
        Pipe(client, upstream);
      }
      if (upstream >= 0) close(upstream);
    }
    close(client);
  }

  bool refuse_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// Proxy variables for one test; the client reads them when it is made.
class ProxyEnvironment {
 public:
  // Clears every listed name first, so that proxy settings of the shell running the tests cannot
  // change a case. Declare it before the Client, which then also goes away before the variables
  // do.
  ProxyEnvironment(std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : values) setenv(name, value.c_str(), 1);
  }
  ~ProxyEnvironment() {
    for (const char* name : kNames) unsetenv(name);
  }

 private:
  static constexpr const char* kNames[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                           "no_proxy", "NO_PROXY", "SSL_CERT_FILE"};
};

// The client on its own network thread.
class Client {
 public:
  // Members are built in declaration order, so the thread starts last, when the context, its work
  // guard and the HTTP client exist. The guard keeps run() from returning while no call is
  // pending.
  Client() : work_(ioc_.get_executor()), thread_([this] { ioc_.run(); }) { http_.Attach(ioc_); }
  // The HTTP client is detached while its network thread still runs; the join then ensures that no
  // handler is running when the members are destroyed.
  ~Client() {
    http_.Detach();
    work_.reset();
    ioc_.stop();
    thread_.join();
  }
  // Makes the asynchronous call blocking. The callback may hold the local promise by reference
  // because get() waits for its value before this frame ends.
  server::ai::HttpOutcome Post(const std::string& url) {
    std::promise<server::ai::HttpOutcome> promise;
    auto future = promise.get_future();
    server::ai::HttpCall call;
    call.url = url;
    call.body = R"({"model":"m","messages":[]})";
    call.headers = {{"Content-Type", "application/json"}};
    call.timeout = std::chrono::seconds(10);
    http_.Post(std::move(call), [&promise](server::ai::HttpOutcome o) { promise.set_value(std::move(o)); });
    return future.get();
  }

 private:
  boost::asio::io_context ioc_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  server::ai::UpstreamHttp http_;
  std::thread thread_;
};

FakeUpstream::Script Answer() {
  return [](const UpstreamCall&, int) { return UpstreamAnswer{200, FakeUpstream::Completion("hi")}; };
}

TEST(UpstreamProxy, PlainCallsGoThroughTheProxyInAbsoluteFormWithItsCredentials) {
  FakeUpstream model(Answer());
  TestProxy proxy;
  // The password is written p%40ss because a bare "@" would end the credentials. The expected
  // header holds the Base64 of the decoded text.
  ProxyEnvironment env({{"http_proxy", proxy.url("user:p%40ss@")}});
  Client client;
  server::ai::HttpOutcome out = client.Post(model.base_url() + "/chat/completions");
  ASSERT_EQ(out.status, 200) << out.error;
  EXPECT_EQ(model.call_count(), 1);
  ASSERT_EQ(proxy.heads().size(), 1u);
  const std::string head = proxy.heads()[0];
  EXPECT_EQ(head.rfind("POST " + model.base_url() + "/chat/completions HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("Proxy-Authorization: Basic dXNlcjpwQHNz\r\n"), std::string::npos) << head;  // user:p@ss
  // Every call goes the same way.
  EXPECT_EQ(client.Post(model.base_url() + "/chat/completions").status, 200);
  // Two heads for two calls: the proxy serves one request a connection, so the second call had to
  // connect to it again.
  ASSERT_EQ(proxy.heads().size(), 2u);
  EXPECT_EQ(proxy.heads()[1].rfind("POST " + model.base_url(), 0), 0u) << proxy.heads()[1];
}

TEST(UpstreamProxy, NoProxyHostsAreCalledDirectly) {
  FakeUpstream model(Answer());
  TestProxy proxy;
  // An exact host, the wildcard, and a list whose matching entry follows a comma and a space.
  for (const char* bypass : {"127.0.0.1", "*", "example.org, 127.0.0.1"}) {
    ProxyEnvironment env({{"http_proxy", proxy.url()}, {"no_proxy", bypass}});
    Client client;
    EXPECT_EQ(client.Post(model.base_url() + "/chat/completions").status, 200) << bypass;
  }
  EXPECT_TRUE(proxy.heads().empty());
}

TEST(UpstreamProxy, HttpsGoesThroughATunnelAndKeepsItsCertificateChecks) {
  TempDir dir;
  std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
                    " -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
  // The certificate names the address as an IP subjectAltName because the client connects by
  // address, not by host name.
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
  TestServer origin([&](server::ServerConfig& c) {
    c.tls_cert = cert;
    c.tls_key = key;
  });
  TestProxy proxy;
  {
    // The origin's certificate trusted: the exchange completes through the tunnel.
    ProxyEnvironment env({{"https_proxy", proxy.url()}, {"SSL_CERT_FILE", cert}});
    Client client;
    server::ai::HttpOutcome out = client.Post(origin.url() + "/no-such-model");
    // A 404 is enough here: only the origin can send it, so the handshake and the HTTP exchange
    // both went through the tunnel.
    EXPECT_EQ(out.status, 404) << out.error;
  }
  ASSERT_FALSE(proxy.heads().empty());
  std::string port = origin.url().substr(origin.url().rfind(':') + 1);
  EXPECT_EQ(proxy.heads()[0].rfind("CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\n", 0), 0u) << proxy.heads()[0];
  {
    // Not trusted: the tunnel does not weaken the checks.
    ProxyEnvironment env({{"https_proxy", proxy.url()}});
    Client client;
    server::ai::HttpOutcome out = client.Post(origin.url() + "/no-such-model");
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.error.find("TLS"), std::string::npos) << out.error;
  }
}

TEST(UpstreamProxy, ARefusedTunnelAndAnUnusableSettingAreClearErrors) {
  TestProxy refusing(/*refuse_tunnels=*/true);
  {
    ProxyEnvironment env({{"HTTPS_PROXY", refusing.url()}});
    Client client;
    // Nothing has to listen on this port, as the proxy answers 403 before it dials.
    server::ai::HttpOutcome out = client.Post("https://127.0.0.1:9/v1/chat/completions");
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.error.find("refused the tunnel (HTTP 403)"), std::string::npos) << out.error;
  }
  {
    ProxyEnvironment env({{"https_proxy", "socks5://127.0.0.1:1080"}});
    Client client;
    server::ai::HttpOutcome out = client.Post("https://127.0.0.1:9/v1/chat/completions");
    EXPECT_NE(out.error.find("proxy setting cannot be used"), std::string::npos) << out.error;
    // Plain calls have no proxy set and are not affected.
    FakeUpstream model(Answer());
    // An http URL does not use https_proxy, so the same client that just failed still reaches the
    // model directly.
    EXPECT_EQ(client.Post(model.base_url() + "/chat/completions").status, 200);
  }
}

}  // namespace
}  // namespace server_test
