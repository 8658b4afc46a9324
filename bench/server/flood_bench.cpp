// Connection caps under a flood: the in-process server (default caps: 256 connections per
// address, 5 s for a first byte) while one address keeps opening silent connections, and a
// client from another loopback address logs in for SECONDS (default 10) — once without the
// flood, once with it. Prints each run's logins a second and latencies, and how many flood
// connections were closed at once.
//
//   build/bin/server_flood_bench [SECONDS] [FLOOD_CONNECTIONS]
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "server/app/server_app.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ignores the body but must report it as fully taken, or curl fails the transfer.
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

struct RunResult {
  int64_t ok = 0;
  int64_t failed = 0;
  // Holds successful logins only, so its size equals ok.
  std::vector<double> ms;
};

// Logins from 127.0.0.2 on one keep-alive connection, for `seconds`.
RunResult LoginsFromAnotherAddress(const std::string& base, int seconds) {
  RunResult r;
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::string url = base + "/api/v1/users/login";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  // The "host!" prefix tells curl that this is an address and not an interface name. Binding to it
  // makes the server see a different client address from the flood's 127.0.0.1.
  curl_easy_setopt(curl, CURLOPT_INTERFACE, "host!127.0.0.2");
  // A stalled login ends as a failure after 5 s. The last one may therefore run past the deadline
  // by that much.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  int i = 0;
  while (Clock::now() < until) {
    // Cycles through 64 device ids, so login 64 uses id 0 again. curl keeps only a pointer to the
    // body, which stays valid because the transfer finishes within this iteration.
    std::string body = fmt::format(R"({{"device_id":"flood-bench-{}","gem":0}})", i++ % 64);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    auto start = Clock::now();
    long status = 0;
    bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (ok && status == 200) {
      ++r.ok;
      r.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    } else {
      ++r.failed;
    }
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

void Print(const char* label, const RunResult& r, int seconds) {
  std::vector<double> ms = r.ms;
  std::sort(ms.begin(), ms.end());
  // Takes the sample at index q * n, rounded down and clamped to the last one: with 150 samples
  // p50 is index 75 and p99 index 148. An empty run gives 0.
  auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
  std::printf("%-14s %8.0f logins/s, %lld failed, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", label,
              double(r.ok) / seconds, static_cast<long long>(r.failed), at(0.5), at(0.99), ms.empty() ? 0 : ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int flood_size = argc > 2 ? std::atoi(argv[2]) : 5000;
  rlimit nofile{};
  getrlimit(RLIMIT_NOFILE, &nofile);
  // A process may raise its soft limit up to the hard one without privileges. Both ends of every
  // flood connection live in this process, so each accepted one costs two descriptors.
  nofile.rlim_cur = nofile.rlim_max;
  setrlimit(RLIMIT_NOFILE, &nofile);  // the flood's own sockets need descriptors too
  engine::Log::SetLevel(engine::LogLevel::Warning);
  char tmpl[] = "/tmp/solvane-flood-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  server::ServerConfig c;
  c.listen = "127.0.0.1:0";
  c.data_dir = dir;
  c.access_log = "off";
  c.rate_limit_device = 0;
  c.rate_limit_address = 0;
  c.economy.new_accounts_per_address = 0;
  c.economy.welcomes_per_address = 0;
  auto app = std::make_unique<server::ServerApp>(c);
  app->Start();
  const std::string base = app->BaseUrl();
  const int port = app->port();

  // The baseline must finish before the flood thread starts; both runs use the same server.
  Print("no flood", LoginsFromAnotherAddress(base, seconds), seconds);

  // The flood: silent connections from 127.0.0.1, opened again as the server closes them.
  std::atomic<bool> stop{false};
  std::atomic<int64_t> opened{0}, closed_by_server{0};
  std::thread flood([&] {
    std::vector<int> fds;
    while (!stop.load()) {
      while (static_cast<int>(fds.size()) < flood_size && !stop.load()) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // Out of descriptors or similar: keep what is open and try again on the next pass.
        if (fd < 0) break;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        // The socket is non-blocking, so this normally returns before the connection is made; the
        // recv below finds out how it went.
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fds.push_back(fd);
        opened.fetch_add(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<int> alive;
      for (int fd : fds) {
        char b;
        ssize_t n = recv(fd, &b, 1, MSG_DONTWAIT);
        // Zero means the peer closed. The listed errors mean still open or still connecting, while
        // others, such as a reset, count as closed.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS && errno != ENOTCONN)) {
          close(fd);
          closed_by_server.fetch_add(1);
        } else {
          alive.push_back(fd);
        }
      }
      // Only the survivors stay, so the next pass opens replacements up to flood_size.
      fds.swap(alive);
    }
    for (int fd : fds) close(fd);
  });
  // Gives the flood time to build up before logins are measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  RunResult flooded = LoginsFromAnotherAddress(base, seconds);
  stop = true;
  // The thread uses local variables by reference, so it must end before they do; joining also
  // makes the counters final before they are printed.
  flood.join();
  Print("with flood", flooded, seconds);
  std::printf("flood: %lld silent connections opened from one address, %lld closed by the server\n",
              static_cast<long long>(opened.load()), static_cast<long long>(closed_by_server.load()));
  app->Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  // Only failed logins during the flood set the exit code; latency and the baseline run don't.
  return flooded.failed == 0 ? 0 : 1;
}
