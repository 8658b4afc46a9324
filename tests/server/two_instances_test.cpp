// Scale-out: two server processes on one PostgreSQL database take concurrent gem changes for
// the same device; the balance and the ledger end exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

// Eight client threads, four per server process, take gems one at a time from a single account;
// once they are joined, eight more race for the daily reward. The outcome is then read through a
// store opened in the test process itself, bypassing both servers. Both logins must return the
// same uid before any thread starts, or the totals would describe two accounts. Worker threads
// only count outcomes in atomics, and the checks on those counts wait for the joins.
TEST(TwoInstances, ConcurrentChangesThroughBothEndExact) {
  auto base = PostgresTestUrl();
  if (!base) GTEST_SKIP() << "SOLVANE_TEST_PG_URL is not set: no PostgreSQL server for this test";
  // Declared ahead of the servers so that it is destroyed after them, as locals go in reverse
  // order.
  PgSchema schema(*base);
  TempDir data_a, data_b;
  std::vector<std::string> env = {"SOLVANE_SERVER_ACCESS_LOG=off", "SOLVANE_SERVER_RATE_LIMIT_DEVICE=0",
                                   "SOLVANE_SERVER_RATE_LIMIT_ADDRESS=0"};
  ServerProcess a({"--listen", "127.0.0.1:0", "--data", data_a.path(), "--db", schema.url()}, env);
  ServerProcess b({"--listen", "127.0.0.1:0", "--data", data_b.path(), "--db", schema.url()}, env);
  ASSERT_TRUE(a.started()) << a.Stderr();
  ASSERT_TRUE(b.started()) << b.Stderr();

  // Both instances see one account.
  auto la = ParseJson(HttpClient(a.url()).Post("/api/v1/users/login", LoginBody("dev-shared")).body);
  auto lb = ParseJson(HttpClient(b.url()).Post("/api/v1/users/login", LoginBody("dev-shared")).body);
  ASSERT_EQ(la["data"]["uid"], lb["data"]["uid"]);
  RunResult grant = RunProgram({"admin", "--db", schema.url(), "grant", "dev-shared", "380"});
  ASSERT_EQ(grant.exit_code, 0) << grant.err;  // 400 in all

  constexpr int kThreadsPerInstance = 4;
  constexpr int kSpendsPerThread = 40;
  std::atomic<int> failures{0}, daily_granted{0};
  std::vector<std::thread> threads;
  for (const ServerProcess* s : {&a, &b}) {
    for (int t = 0; t < kThreadsPerInstance; ++t) {
      // The URL is copied as the thread is created; reading it through a captured reference to the
      // loop variable s could see the other server or a dead variable.
      threads.emplace_back([&, url = s->url(), t] {
        HttpClient client(url);
        for (int i = 0; i < kSpendsPerThread; ++i) {
          auto j = ParseJson(client.Put("/api/v1/users", GemBody("dev-shared", -1)).body);
          if (j["code"] != 200) ++failures;
        }
        (void)t;
      });
    }
  }
  for (auto& t : threads) t.join();
  // Joined threads stay in the vector and joining them a second time would throw, so it is emptied
  // before reuse.
  threads.clear();
  // Then every thread of both instances tries the daily reward at once: only one may count.
  for (const ServerProcess* s : {&a, &b}) {
    for (int t = 0; t < kThreadsPerInstance; ++t) {
      threads.emplace_back([&, url = s->url()] {
        HttpClient client(url);
        auto d = ParseJson(client.Put("/api/v1/users", GemBody("dev-shared", 5, 1)).body);
        if (d["code"] == 200) ++daily_granted;
      });
    }
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(daily_granted.load(), 1);

  // Read the ledger straight from the database.
  auto store = server::OpenStore(schema.url(), "", server::StoreOptions{1, 16, -1});
  server::GemLedger ledger(*store, {});
  auto l = Sync<server::LedgerOutcome>([&](auto d) { ledger.ReadLedger("dev-shared", 100000, d); });
  ASSERT_TRUE(l.ok());
  const int spends = 2 * kThreadsPerInstance * kSpendsPerThread;
  // 2 * 4 * 40 gives 320 spends, so 400 - 320 + 5 leaves 85.
  EXPECT_EQ(l.user.gem, 400 - spends + 5);
  int64_t running = 0;
  std::set<int64_t> spend_balances;
  for (const auto& e : l.entries) {
    running += e.delta;
    // Summing from zero matches only if the entries come oldest first and the opening gems have an
    // entry too.
    EXPECT_EQ(e.balance, running);
    // The set drops repeats: 320 single-gem spends from 400 leave the distinct balances 399 down
    // to 80, and a lost update would make it smaller.
    if (e.reason == "spend") spend_balances.insert(e.balance);
  }
  EXPECT_EQ(running, l.user.gem);
  EXPECT_EQ(static_cast<int>(spend_balances.size()), spends);  // no two spends saw the same balance
  store->Close();
  EXPECT_EQ(a.Terminate(), 0);
  EXPECT_EQ(b.Terminate(), 0);
}

}  // namespace
}  // namespace server_test
