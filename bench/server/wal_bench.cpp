// The SQLite write-ahead log under full load: 256 chains of gem changes (each starts its next
// change when the last one committed) against the durable ledger for SECONDS (default 300),
// sampling the WAL file every 10 ms. Prints the changes a second and the largest WAL seen,
// against the bound (sqlite_wal_limit, default 64 MiB; give BYTES to change it, a huge value
// shows the log without a bound).
//
//   build/bin/server_wal_bench [SECONDS] [BYTES]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "server/ledger/gem_ledger.h"
#include "server/store/store.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 300;
  server::StoreOptions options;
  if (argc > 2) options.wal_limit = std::atoll(argv[2]);
  engine::Log::SetLevel(engine::LogLevel::Warning);
  char tmpl[] = "/tmp/solvane-wal-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string db = dir + "/bench.db";
  auto store = server::OpenStore("sqlite:" + db, dir, options);
  server::EconomyRules rules;
  rules.welcome_gems = 1'000'000'000;
  server::GemLedger ledger(*store, rules);
  constexpr int kDevices = 10'000;
  for (int i = 0; i < kDevices; ++i) {
    server::LoginInput in;
    in.device_id = "bench-" + std::to_string(i);
    std::promise<void> p;
    ledger.Login(in, [&p](server::LoginOutcome) { p.set_value(); });
    p.get_future().get();
  }
  std::atomic<bool> stop{false};
  std::atomic<int64_t> committed{0};
  std::atomic<int> running{0};
  std::function<void(int64_t)> next = [&](int64_t n) {
    if (stop.load()) {
      running.fetch_sub(1);
      return;
    }
    server::GemChangeInput in{"bench-" + std::to_string(n % kDevices), -1, 0, ""};
    ledger.ApplyChange(in, [&, n](server::GemChangeOutcome) {
      committed.fetch_add(1);
      next(n + 7919);
    });
  };
  for (int c = 0; c < 256; ++c) {
    running.fetch_add(1);
    next(c * 39);
  }
  const auto start = std::chrono::steady_clock::now();
  uintmax_t largest = 0;
  int64_t last = 0;
  for (int s = 1; s <= seconds; ++s) {
    auto until = start + std::chrono::seconds(s);
    while (std::chrono::steady_clock::now() < until) {
      std::error_code ec;
      largest = std::max(largest, std::filesystem::file_size(db + "-wal", ec));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (s % 10 == 0 || s == seconds) {
      int64_t now = committed.load();
      std::printf("%4d s: %8.0f changes/s, largest WAL %.1f MiB (bound %.1f MiB)\n", s, (now - last) / 10.0,
                  largest / 1048576.0, options.wal_limit / 1048576.0);
      std::fflush(stdout);
      last = now;
    }
  }
  stop = true;
  while (running.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  store->Close();
  std::printf("total: %.0f changes/s over %.0f s; largest WAL %.1f MiB, bound %.1f MiB: %s\n",
              committed.load() / elapsed, elapsed, largest / 1048576.0, options.wal_limit / 1048576.0,
              largest <= uintmax_t(options.wal_limit) * 3 / 2 ? "within" : "PASSED THE BOUND");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
