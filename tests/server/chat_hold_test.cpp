// AI replies are paid by a hold in the ledger, taken before the model is asked: on SQLite and
// PostgreSQL, a hundred chats of one account sent at once never get more replies than its
// balance pays for (pro and lite), a failed reply gives its gems back, and a hold left behind
// (the server stopped mid-reply) is released later.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "server/ai/ai_metrics.h"
#include "server/ai/chat_service.h"
#include "server/ai/provider.h"
#include "server/ledger/gem_ledger.h"
#include "server/support/engine_fixture.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using server::ai::ChatOutcome;
using server::ai::ChatTurn;
using server::ai::ProviderResult;

// A model that takes its time: every turn is answered (or failed) after `pause` on a thread of
// its own, so all requests sent together are in flight together.
class SlowModel final : public server::ai::ChatProvider {
 public:
  explicit SlowModel(bool fail, std::chrono::milliseconds pause = std::chrono::milliseconds(150))
      : fail_(fail), pause_(pause) {}
  ~SlowModel() override {
    std::lock_guard lock(mutex_);
    for (auto& t : threads_) t.join();
  }
  std::string_view name() const override { return "slow"; }
  void Reply(ChatTurn, std::function<void(ProviderResult)> done) override {
    calls_.fetch_add(1);
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, done = std::move(done)] {
      std::this_thread::sleep_for(pause_);
      ProviderResult r;
      r.ok = !fail_;
      r.content = R"({"words":"Hm.","emotion":"Relaxed"})";
      r.formatted = true;
      r.http_status = 502;
      r.outcome = fail_ ? "upstream_error" : "ok";
      done(std::move(r));
    });
  }
  int calls() const { return calls_.load(); }

 private:
  bool fail_;
  std::chrono::milliseconds pause_;
  std::atomic<int> calls_{0};
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

class ChatHolds : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    store_ = Open(server::StoreOptions{8, 256, -1});
    ledger_ = std::make_unique<server::GemLedger>(*store_, rules_, clock_.AsClock());
  }
  void TearDown() override {
    ledger_.reset();
    if (store_) store_->Close();
    store_.reset();
    EngineTest::TearDown();
  }

  void NewAccountWith(const std::string& device, int64_t gem) {
    server::LoginInput in;
    in.device_id = device;
    Sync<server::LoginOutcome>([&](auto done) { ledger_->Login(in, done); });
    auto g = Sync<server::GrantOutcome>([&](auto done) { ledger_->Grant(device, gem - rules_.welcome_gems, done); });
    ASSERT_EQ(g.user.gem, gem);
  }

  // Sends `n` chats of one device at once and waits for every answer.
  std::vector<ChatOutcome> SendTogether(server::ai::ChatService& chat, const std::string& device, bool lite, int n) {
    std::vector<std::promise<ChatOutcome>> promises(n);
    for (int i = 0; i < n; ++i) {
      ChatTurn turn;
      turn.device_id = device;
      turn.lite = lite;
      turn.messages = {{server::ai::Role::User, "hello " + std::to_string(i)}};
      chat.Handle(std::move(turn), [&promises, i](ChatOutcome o) { promises[i].set_value(std::move(o)); });
    }
    std::vector<ChatOutcome> out;
    for (auto& p : promises) out.push_back(p.get_future().get());
    return out;
  }

  server::LedgerOutcome Ledger(const std::string& device) {
    return Sync<server::LedgerOutcome>([&](auto done) { ledger_->ReadLedger(device, 10000, done); });
  }
  void ExpectLedgerExplainsBalance(const std::string& device) {
    server::LedgerOutcome l = Ledger(device);
    int64_t running = 0;
    for (const auto& e : l.entries) {
      running += e.delta;
      EXPECT_EQ(e.balance, running) << "entry " << e.id << " " << e.reason;
    }
    EXPECT_EQ(running, l.user.gem);
  }

  server::EconomyRules rules_;
  FakeClock clock_;
  server::ai::AiMetrics metrics_;
  std::unique_ptr<server::Store> store_;
  std::unique_ptr<server::GemLedger> ledger_;
};

struct TogetherCase {
  const char* label;
  bool lite;
  int64_t balance;
  int replies;  // what that balance pays for
};

TEST_P(ChatHolds, AHundredChatsAtOnceGetOnlyTheRepliesTheBalancePaysFor) {
  const TogetherCase cases[] = {
      {"pro at 1 gem", false, 1, 1},
      {"pro at 3 gems", false, 3, 3},
      {"lite at 1 gem (a run of five)", true, 1, 5},
      {"lite at 2 gems", true, 2, 10},
  };
  for (const TogetherCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::string device = std::string("dev-together-") + (c.lite ? "lite-" : "pro-") + std::to_string(c.balance);
    NewAccountWith(device, c.balance);
    SlowModel model(false);
    server::ai::ChatService chat(*ledger_, model, metrics_);
    std::vector<ChatOutcome> out = SendTogether(chat, device, c.lite, 100);
    int ok = 0, no_gems = 0;
    for (const ChatOutcome& o : out) {
      ok += o.ok;
      no_gems += o.http_status == 402;
    }
    EXPECT_EQ(ok, c.replies);
    EXPECT_EQ(no_gems, 100 - c.replies);
    EXPECT_EQ(model.calls(), c.replies) << "no model is asked for a reply nobody pays";
    server::LedgerOutcome l = Ledger(device);
    EXPECT_EQ(l.user.gem, 0);
    ExpectLedgerExplainsBalance(device);
  }
}

TEST_P(ChatHolds, FailedRepliesGiveTheirGemsAndTheirPlaceInALiteRunBack) {
  NewAccountWith("dev-fail", 2);
  {
    SlowModel failing(true);
    server::ai::ChatService chat(*ledger_, failing, metrics_);
    for (bool lite : {false, true}) {
      std::vector<ChatOutcome> out = SendTogether(chat, "dev-fail", lite, 30);
      for (const ChatOutcome& o : out) EXPECT_FALSE(o.ok);
      EXPECT_EQ(Ledger("dev-fail").user.gem, 2) << (lite ? "lite" : "pro") << ": every hold was released";
    }
  }
  // The runs start again from nothing: five lite replies for one gem, then a pro reply.
  SlowModel model(false, std::chrono::milliseconds(0));
  server::ai::ChatService chat(*ledger_, model, metrics_);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(SendTogether(chat, "dev-fail", true, 1)[0].ok);
  EXPECT_EQ(Ledger("dev-fail").user.gem, 1);
  EXPECT_TRUE(SendTogether(chat, "dev-fail", false, 1)[0].ok);
  EXPECT_EQ(Ledger("dev-fail").user.gem, 0);
  ExpectLedgerExplainsBalance("dev-fail");
}

TEST_P(ChatHolds, AHoldLeftBehindIsReleasedAfterItsLifetime) {
  NewAccountWith("dev-left", 1);
  // A reserve whose reply never comes back (the server stopped while the model answered).
  auto held = Sync<server::HoldOutcome>([&](auto done) { ledger_->ReserveChatReply({"dev-left", false}, done); });
  ASSERT_TRUE(held.ok()) << held.message;
  EXPECT_EQ(held.balance, 0);
  auto refused = Sync<server::HoldOutcome>([&](auto done) { ledger_->ReserveChatReply({"dev-left", false}, done); });
  EXPECT_EQ(refused.code, 402);
  clock_.Advance(rules_.hold_lifetime_seconds + 1);
  auto again = Sync<server::HoldOutcome>([&](auto done) { ledger_->ReserveChatReply({"dev-left", false}, done); });
  EXPECT_TRUE(again.ok()) << "the old hold was released first: " << again.message;
  auto settled = Sync<server::ChargeOutcome>(
      [&](auto done) { ledger_->SettleChatReply("dev-left", again.hold_id, false, done); });
  EXPECT_EQ(settled.balance, 0);
  ExpectLedgerExplainsBalance("dev-left");
}

INSTANTIATE_TEST_SUITE_P(Engines, ChatHolds, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace server_test
