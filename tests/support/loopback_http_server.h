#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: "Connection: close" after
// every reply; one connection at a time, or a thread per connection so a client's parallel
// requests really run in parallel. Routes map a path (without the query), or a path prefix,
// to a handler; every request is recorded so tests can check what the client really sent.
// Replies can be slow, chunked, without a length, or cut short of the length they announce.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

class LoopbackHttpServer {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  struct Request {
    std::string method, target, path;
    Headers headers;  // in the order received
    std::string body;
    std::string Header(const std::string& name) const {
      for (const auto& [k, v] : headers) {
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
      }
      return {};
    }
  };

  struct Reply {
    int status = 200;
    std::string reason = "OK";
    Headers headers;
    std::string body;
    double delaySeconds = 0;      // wait before answering (ends early if the client hangs up)
    bool sendLength = true;       // false: no Content-Length, the body ends when the connection does
    size_t chunkBytes = 0;        // > 0: write the body in pieces of this size ...
    double chunkPauseSeconds = 0; // ... with this pause between them
    long long announcedLength = -1;  // >= 0: the Content-Length sent (a body cut short of it)
  };

  using Handler = std::function<Reply(const Request&)>;

  enum class Connections { OneAtATime, ThreadEach };

  explicit LoopbackHttpServer(Connections connections = Connections::OneAtATime)
      : threadEach_(connections == Connections::ThreadEach) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listen_, 128);
    thread_ = std::thread([this] { Serve(); });
  }

  ~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    close(listen_);
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void Route(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
  }
  // A handler for every path that starts with `prefix` and has no route of its own (the
  // longest prefix wins).
  void RoutePrefix(const std::string& prefix, Handler handler) {
    std::lock_guard lock(mutex_);
    prefixRoutes_[prefix] = std::move(handler);
  }

  std::string Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
  }

  std::vector<Request> Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // Connections whose client hung up before the reply was complete.
  int Abandoned() const { return abandoned_; }

  // A port on which nothing listens (bound, then closed again).
  static int ClosedPort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int client = accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      if (!threadEach_) {
        Handle(client);
        close(client);
        continue;
      }
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, client] {
        Handle(client);
        close(client);
      });
    }
  }

  // True when the client closed its end (or the server is stopping).
  bool ClientGone(int fd) {
    if (stop_) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }

  bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void Pause(int fd, double seconds, bool* gone) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (ClientGone(fd)) {
        *gone = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void Handle(int fd) {
    std::string data;
    size_t headEnd;
    char buf[16384];
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      data.append(buf, static_cast<size_t>(n));
    }
    Request req;
    std::string head = data.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    req.path = req.target.substr(0, req.target.find('?'));
    size_t contentLength = 0;
    for (size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
      size_t next = head.find("\r\n", pos + 2);
      std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        req.headers.emplace_back(line.substr(0, colon), value);
        if (strcasecmp(line.substr(0, colon).c_str(), "Content-Length") == 0) contentLength = std::stoul(value);
      }
      pos = next;
    }
    req.body = data.substr(headEnd + 4);
    while (req.body.size() < contentLength) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      req.body.append(buf, static_cast<size_t>(n));
    }

    Handler handler;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(req);
      auto it = routes_.find(req.path);
      if (it != routes_.end()) {
        handler = it->second;
      } else {
        size_t longest = 0;
        for (const auto& [prefix, h] : prefixRoutes_)
          if (req.path.rfind(prefix, 0) == 0 && prefix.size() >= longest) {
            longest = prefix.size();
            handler = h;
          }
      }
    }
    Reply reply;
    if (handler) {
      reply = handler(req);
    } else {
      reply.status = 404;
      reply.reason = "Not Found";
      reply.body = "no such route";
    }

    bool gone = false;
    if (reply.delaySeconds > 0) Pause(fd, reply.delaySeconds, &gone);
    if (gone) {
      ++abandoned_;
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    if (reply.sendLength)
      out += "Content-Length: " +
             std::to_string(reply.announcedLength >= 0 ? static_cast<size_t>(reply.announcedLength) : reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!SendAll(fd, out.data(), out.size())) return;
    if (reply.chunkBytes == 0) {
      SendAll(fd, reply.body.data(), reply.body.size());
      return;
    }
    for (size_t at = 0; at < reply.body.size(); at += reply.chunkBytes) {
      size_t n = std::min(reply.chunkBytes, reply.body.size() - at);
      if (!SendAll(fd, reply.body.data() + at, n)) {
        ++abandoned_;
        return;
      }
      Pause(fd, reply.chunkPauseSeconds, &gone);
      if (gone) {
        ++abandoned_;
        return;
      }
    }
  }

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> abandoned_{0};
  bool threadEach_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::map<std::string, Handler> routes_;
  std::map<std::string, Handler> prefixRoutes_;
  std::vector<Request> seen_;
};

}  // namespace testing_support
