// The SQLite write-ahead log stays near its bound while commits never stop (group commit at
// full speed for a few seconds), instead of growing for as long as the load lasts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "server/ledger/gem_ledger.h"
#include "server/store/store.h"
#include "server/support/sync.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

TEST(WalBound, TheLogStaysNearItsBoundUnderSteadyLoad) {
  TempDir dir;
  constexpr int64_t kLimit = 8 << 20;
  server::StoreOptions options;
  options.wal_limit = kLimit;
  auto store = server::OpenStore("sqlite:" + dir.File("wal.db"), dir.path(), options);
  server::GemLedger ledger(*store, {});
  constexpr int kDevices = 400;
  for (int i = 0; i < kDevices; ++i) {
    server::LoginInput in;
    in.device_id = "dev-wal-" + std::to_string(i);
    Sync<server::LoginOutcome>([&](auto done) { ledger.Login(in, done); });
    Sync<server::GrantOutcome>([&](auto done) { ledger.Grant(in.device_id, 1'000'000, done); });
  }
  // 256 chains of changes, each starting its next change when the last one committed.
  std::atomic<bool> stop{false};
  std::atomic<int64_t> committed{0};
  std::atomic<int> running{0};
  std::function<void(int)> next = [&](int chain) {
    if (stop.load()) {
      running.fetch_sub(1);
      return;
    }
    server::GemChangeInput in{"dev-wal-" + std::to_string((chain * 7 + committed.load()) % kDevices), -1, 0, ""};
    ledger.ApplyChange(in, [&, chain](server::GemChangeOutcome) {
      committed.fetch_add(1);
      next(chain);
    });
  };
  for (int c = 0; c < 256; ++c) {
    running.fetch_add(1);
    next(c);
  }
  const std::string wal = dir.File("wal.db-wal");
  uintmax_t largest = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < until) {
    std::error_code ec;
    largest = std::max(largest, std::filesystem::file_size(wal, ec));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop = true;
  while (running.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  store->Close();
  ASSERT_GT(committed.load(), 2000) << "the load was not steady enough to tell";
  EXPECT_LT(largest, uintmax_t{3} * kLimit) << "after " << committed.load() << " changes";
}

}  // namespace
}  // namespace server_test
