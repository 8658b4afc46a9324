#pragma once
// A small HTTP/1.1 file server on 127.0.0.1 for package tests and benchmarks: serves the
// files under one folder (GET only, "Connection: close"), one thread per connection, so a
// downloader's parallel requests really run in parallel. Faults can be injected per path:
// another status, a delay before answering, or a body cut short. Every request path is
// recorded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class StaticFileServer {
 public:
  struct Fault {
    int status = 0;              // > 0: answer this status with a short body instead of the file
    double delaySeconds = 0;     // wait before answering (ends early when the client hangs up)
    long long cutAfterBytes = -1;  // >= 0: announce the full length, send only this many bytes
  };

  // Serves `root` under the URL prefix `prefix` ("/Solvane/Release/x/").
  StaticFileServer(std::string root, std::string prefix = "/") : root_(std::move(root)), prefix_(std::move(prefix)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listen_, 128);
    acceptor_ = std::thread([this] { Accept(); });
  }

  ~StaticFileServer() {
    stop_ = true;
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    close(listen_);
  }

  StaticFileServer(const StaticFileServer&) = delete;
  StaticFileServer& operator=(const StaticFileServer&) = delete;

  // The base URL the served folder answers at (without a trailing '/').
  std::string BaseUrl() const {
    std::string p = prefix_;
    if (!p.empty() && p.back() == '/') p.pop_back();
    return "http://127.0.0.1:" + std::to_string(port_) + p;
  }

  // A fault for requests whose file name (the part after the prefix) is `file`; "*" = all.
  void SetFault(const std::string& file, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[file] = fault;
  }
  void ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }

  // File names requested so far, in arrival order.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

  // A port on which nothing listens.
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
  void Accept() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int client = accept(listen_, nullptr, nullptr);
      if (client < 0) continue;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, client] {
        Handle(client);
        close(client);
      });
    }
  }

  bool ClientGone(int fd) {
    if (stop_) return true;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }

  static bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void Answer(int fd, int status, const std::string& reason, const std::string& body, size_t announced) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                       std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
    if (SendAll(fd, head.data(), head.size())) SendAll(fd, body.data(), body.size());
  }

  void Handle(int fd) {
    std::string data;
    char buf[8192];
    while (data.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      data.append(buf, static_cast<size_t>(n));
    }
    std::string first = data.substr(0, data.find("\r\n"));
    size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
    std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string path = target.substr(0, target.find('?'));
    std::string file = path.rfind(prefix_, 0) == 0 ? path.substr(prefix_.size()) : std::string();
    Fault fault;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(file);
      if (auto it = faults_.find(file); it != faults_.end()) {
        fault = it->second;
      } else if (auto all = faults_.find("*"); all != faults_.end()) {
        fault = all->second;
      }
    }
    if (fault.delaySeconds > 0) {
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(fault.delaySeconds);
      while (std::chrono::steady_clock::now() < until) {
        if (ClientGone(fd)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (fault.status > 0) {
      Answer(fd, fault.status, fault.status == 404 ? "Not Found" : "Injected Fault", "fault", 5);
      return;
    }
    std::filesystem::path local = std::filesystem::path(root_) / file;
    std::ifstream in(local, std::ios::binary);
    if (file.empty() || file.find("..") != std::string::npos || !in || std::filesystem::is_directory(local)) {
      Answer(fd, 404, "Not Found", "no such file", 12);
      return;
    }
    std::stringstream body;
    body << in.rdbuf();
    std::string bytes = body.str();
    size_t announced = bytes.size();
    if (fault.cutAfterBytes >= 0 && static_cast<size_t>(fault.cutAfterBytes) < bytes.size()) bytes.resize(fault.cutAfterBytes);
    Answer(fd, 200, "OK", bytes, announced);
  }

  std::string root_, prefix_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::map<std::string, Fault> faults_;
  std::vector<std::string> requests_;
};

}  // namespace testing_support
