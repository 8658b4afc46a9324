// A server killed in the middle of a load loses no change it acknowledged, and its database
// stays consistent.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "server/ledger/gem_ledger.h"
#include "server/store/store.h"
#include "server/support/http_client.h"
#include "server/support/json.h"
#include "server/support/server_process.h"
#include "server/support/sync.h"
#include "server/support/test_server.h"

namespace server_test {
namespace {

// Runs the server as a child process, lets eight client threads spend single gems from their own
// accounts, and kills it under that load. A thread records a report id only after reading a
// success answer, and afterwards the database must contain each recorded id. The kill comes before
// the stop flag, because stopping the threads first would let their requests finish and leave
// nothing to interrupt.
TEST(Crash, KilledMidLoadKeepsEveryAcknowledgedChange) {
  TempDir data;
  // Port 0 lets the system choose a free port. The large welcome balance keeps the one-gem spends
  // from reaching 0, where they would be clamped and change nothing.
  ServerProcess server({"--listen", "127.0.0.1:0", "--data", data.path()},
                       {"SOLVANE_SERVER_ACCESS_LOG=off", "SOLVANE_SERVER_RATE_LIMIT_DEVICE=0",
                        "SOLVANE_SERVER_RATE_LIMIT_ADDRESS=0", "SOLVANE_SERVER_WELCOME_GEMS=1000000"});
  ASSERT_TRUE(server.started()) << server.Stderr();
  constexpr int kThreads = 8;
  for (int t = 0; t < kThreads; ++t) {
    HttpClient(server.url()).Post("/api/v1/users/login", LoginBody("dev-crash-" + std::to_string(t)));
  }
  std::mutex mutex;
  std::set<std::pair<int, std::string>> acknowledged;  // (thread, report id)
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HttpClient client(server.url());
      std::string device = "dev-crash-" + std::to_string(t);
      for (int i = 0; !stop; ++i) {
        std::string report = "r-" + std::to_string(i);
        HttpResult r = client.Put("/api/v1/users", GemBody(device, -1, 0, report));
        // A change whose answer was lost is not recorded: it may or may not be stored, and both
        // are correct.
        if (r.status != 200) continue;  // the server is gone
        // HTTP 200 is not enough, as the body carries a result code of its own.
        if (ParseJson(r.body)["code"] == 200) {
          std::lock_guard lock(mutex);
          acknowledged.insert({t, report});
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  server.Kill();
  stop = true;
  for (auto& th : threads) th.join();
  // With too few acknowledged changes the checks below would prove little.
  ASSERT_GT(acknowledged.size(), 100u);

  std::string db = data.File("solvane.db");
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // The text belongs to the statement, so it is compared before sqlite3_finalize frees it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(raw);
  }
  auto store = server::OpenStore("sqlite:" + db, "");
  server::GemLedger ledger(*store, {});
  for (int t = 0; t < kThreads; ++t) {
    std::string device = "dev-crash-" + std::to_string(t);
    auto l = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger(device, 1000000, d); });
    ASSERT_TRUE(l.ok());
    std::set<std::string> stored;
    int64_t running = 0;
    for (const auto& e : l.entries) {
      running += e.delta;
      EXPECT_EQ(e.balance, running);
      if (!e.report_id.empty()) stored.insert(e.report_id);
    }
    EXPECT_EQ(running, l.user.gem);
    for (const auto& [thread, report] : acknowledged) {
      if (thread == t) {
        EXPECT_TRUE(stored.count(report)) << device << " lost acknowledged " << report;
      }
    }
  }
  store->Close();
}

}  // namespace
}  // namespace server_test
