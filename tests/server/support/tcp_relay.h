#pragma once
// A loopback TCP relay between a client under test and a real server (PostgreSQL, say), which
// a test can cut: Cut() closes every relayed connection and refuses new ones, as a database
// restart or a broken network does; Restore() accepts again.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace server_test {

class TcpRelay {
 public:
  // Relays 127.0.0.1:port() to target_host:target_port.
  TcpRelay(std::string target_host, int target_port);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int port() const { return port_; }
  void Cut();
  void Restore();

 private:
  void AcceptLoop();
  void Pump(int from, int to);

  std::string host_;
  int target_port_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cut_{false};
  std::mutex mutex_;
  std::vector<int> open_fds_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

}  // namespace server_test
