// The ledger's rules, on SQLite and on PostgreSQL: welcome balance, spending clamped at 0,
// the daily reward once per local day, the advert allowance, capped gifts, report ids, and
// concurrent changes of one device.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <numeric>
#include <vector>

#include "server/ledger/gem_ledger.h"
#include "server/support/engine_fixture.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using server::GemChangeInput;
using server::GemChangeOutcome;
using server::GemLedger;
using server::LedgerOutcome;
using server::LoginInput;
using server::LoginOutcome;

// Plays logins, gem changes, grants and chat replies against GemLedger under the default economy
// rules and checks each answer. Login, Change and Ledger block in Sync until the callback has run,
// so their steps happen one after another; the concurrency test calls ApplyChange directly so that
// its changes can overlap. Many tests end by replaying the ledger from 0, which catches a balance
// changed without an entry. The fake clock decides which local day it is. The ledger works on the
// store, so it is destroyed before the store closes.
class GemRules : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one must return too before
    // it opens a store. TearDown still runs, which is why it checks store_ for null.
    if (IsSkipped()) return;
    store_ = Open();
    ledger_ = std::make_unique<GemLedger>(*store_, rules_, clock_.AsClock());
  }
  void TearDown() override {
    ledger_.reset();
    if (store_) store_->Close();
    store_.reset();
    EngineTest::TearDown();
  }

  // The offset is in whole hours from UTC, and the claimed gems are the balance the device says it
  // has.
  LoginOutcome Login(const std::string& device, int tz = 0, int64_t claimed = 0) {
    LoginInput in;
    in.device_id = device;
    in.ta_id = "ta";
    in.claimed_gem = claimed;
    in.tz_offset = tz;
    return Sync<LoginOutcome>([&](auto done) { ledger_->Login(in, done); });
  }
  // Type 1 claims the daily reward and 2 an advert reward; 0 covers spending and other gains.
  // Changes with an empty report id are not matched against each other, so repeating one applies
  // it again.
  GemChangeOutcome Change(const std::string& device, int64_t delta, int type = 0,
                          const std::string& report = {}) {
    GemChangeInput in{device, delta, type, report};
    return Sync<GemChangeOutcome>([&](auto done) { ledger_->ApplyChange(in, done); });
  }
  LedgerOutcome Ledger(const std::string& device) {
    return Sync<LedgerOutcome>([&](auto done) { ledger_->ReadLedger(device, 10000, done); });
  }
  // The ledger explains the balance: the sum of its changes is the balance, and each entry's
  // balance follows from the previous one.
  void ExpectLedgerExplainsBalance(const std::string& device) {
    LedgerOutcome l = Ledger(device);
    ASSERT_TRUE(l.ok());
    // Starting from 0 works only on the full ledger, oldest entry first.
    int64_t running = 0;
    for (const auto& e : l.entries) {
      running += e.delta;
      EXPECT_EQ(e.balance, running) << "entry " << e.id << " " << e.reason;
    }
    EXPECT_EQ(running, l.user.gem);
  }

  server::EconomyRules rules_;
  FakeClock clock_;
  std::unique_ptr<server::Store> store_;
  std::unique_ptr<GemLedger> ledger_;
};

TEST_P(GemRules, NewDeviceGetsTheWelcomeBalanceNotItsClaim) {
  LoginOutcome first = Login("dev-a", 0, 4000);
  ASSERT_TRUE(first.ok()) << first.message;
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.account.user.gem, 20);
  LoginOutcome again = Login("dev-a", 0, 4000);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.account.user.uid, first.account.user.uid);
  EXPECT_EQ(again.account.user.gem, 20);
  ExpectLedgerExplainsBalance("dev-a");
}

TEST_P(GemRules, SpendingIsAppliedAndClampedAtZero) {
  Login("dev-s");
  GemChangeOutcome spend = Change("dev-s", -15);
  EXPECT_EQ(*spend.balance, 5);
  GemChangeOutcome over = Change("dev-s", -50);
  EXPECT_TRUE(over.ok());
  // Only what was there is taken: 5 gems minus 50 applies -5. At 0 a further spend still succeeds
  // but applies 0.
  EXPECT_EQ(over.applied, -5);
  EXPECT_EQ(*over.balance, 0);
  GemChangeOutcome empty = Change("dev-s", -1);
  EXPECT_EQ(empty.applied, 0);
  EXPECT_EQ(*empty.balance, 0);
  ExpectLedgerExplainsBalance("dev-s");
}

// The daily reward counts once per local day, the local day being UTC plus the reported offset.
struct DailyCase {
  const char* name;
  int tz;
  int64_t start;  // UTC unix seconds of the first claim
  std::vector<std::pair<int64_t, int>> steps;  // (seconds to advance, then expected code)
};

TEST_P(GemRules, DailyRewardOncePerLocalDayAcrossUtcMidnight) {
  constexpr int64_t kMar2 = 1740873600;  // 2025-03-02 00:00:00 UTC
  const std::vector<DailyCase> cases = {
      // +5: 18:30 UTC is 23:30 local; one hour later it is a new local day, the same UTC day.
      {"plus5", 5, kMar2 + 18 * 3600 + 1800, {{0, 200}, {60, 409}, {3600, 200}, {3600, 409}}},
      // -3: 23:30 UTC is 20:30 local; past UTC midnight it is still the same local day, and
      // the next local day begins at 03:00 UTC.
      {"minus3", -3, kMar2 + 23 * 3600 + 1800, {{0, 200}, {3600, 409}, {9000 - 1, 409}, {1, 200}}},
  };
  for (const DailyCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string device = std::string("dev-daily-") + c.name;
    clock_.Set(c.start);
    Login(device, c.tz);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // The steps add up. For plus5 the claims fall at 23:30, 23:31, 00:31 and 01:31 local time;
      // for minus3 at 23:30, 00:30, 02:59:59 and 03:00:00 UTC, the last being local midnight.
      clock_.Advance(c.steps[i].first);
      bool expect_claimable = c.steps[i].second == 200;
      // The login must foretell how the claim below will be answered, without using up the reward
      // itself.
      EXPECT_EQ(Login(device, c.tz).account.could_claim_daily_reward, expect_claimable) << "step " << i;
      // The amount alternates between the regular 5 and the double 10, so a claim of the other
      // size on the same day is refused as well.
      GemChangeOutcome o = Change(device, i % 2 ? 10 : 5, 1);
      EXPECT_EQ(o.code, c.steps[i].second) << "step " << i << ": " << o.message;
    }
    ExpectLedgerExplainsBalance(device);
  }
}

TEST_P(GemRules, DailyRewardAmountsOtherThanRegularOrDoubleAreRefused) {
  Login("dev-damt");
  for (int64_t amount : {1, 6, 20, 1000, -5}) {
    GemChangeOutcome o = Change("dev-damt", amount, 1);
    EXPECT_EQ(o.code, 403) << amount;
    EXPECT_EQ(*o.balance, 20);
  }
  EXPECT_EQ(Change("dev-damt", 10, 1).code, 200);  // the refusals used up nothing
}

TEST_P(GemRules, AdvertRewardsUpToTheDailyAllowance) {
  Login("dev-ad");
  for (int i = 0; i < 3; ++i) {
    GemChangeOutcome o = Change("dev-ad", 2, 2);
    ASSERT_EQ(o.code, 200) << o.message;
    // The login after each reward reports 2, 1 and then 0 left.
    EXPECT_EQ(Login("dev-ad").account.ads_left, 2 - i);
  }
  GemChangeOutcome fourth = Change("dev-ad", 2, 2);
  EXPECT_EQ(fourth.code, 409);
  EXPECT_EQ(*fourth.balance, 26);
  // The amount is checked before the allowance: nothing is left today, yet the answer is 403 and
  // not 409.
  EXPECT_EQ(Change("dev-ad", 4, 2).code, 403);  // an advert pays 2
  clock_.Advance(86400);
  EXPECT_EQ(Login("dev-ad").account.ads_left, 3);
  EXPECT_EQ(Change("dev-ad", 2, 2).code, 200);
  ExpectLedgerExplainsBalance("dev-ad");
}

TEST_P(GemRules, OtherGainsMustBeEarnableAmountsWithinTheDailyCeiling) {
  Login("dev-gift");
  GemChangeOutcome forged = Change("dev-gift", 1000);
  EXPECT_EQ(forged.code, 403);
  EXPECT_EQ(*forged.balance, 20);
  EXPECT_EQ(Change("dev-gift", 3).code, 403);
  for (int64_t earnable : {2, 5, 10}) EXPECT_EQ(Change("dev-gift", earnable).code, 200) << earnable;
  // 20 + 2 + 5 + 10 = 37.
  EXPECT_EQ(*Change("dev-gift", 0).balance, 37);  // a zero change changes nothing
  // Up to the ceiling (100 a day), then refused until the next local day.
  int64_t granted = 17;
  // Eight gifts of 10 bring the day's total from 17 to 97. Another would make 107, so it is
  // refused outright, not cut down to the 3 that still fit.
  while (granted + 10 <= 100) {
    ASSERT_EQ(Change("dev-gift", 10).code, 200);
    granted += 10;
  }
  EXPECT_EQ(Change("dev-gift", 10).code, 403);
  clock_.Advance(86400);
  EXPECT_EQ(Change("dev-gift", 10).code, 200);
  ExpectLedgerExplainsBalance("dev-gift");
}

TEST_P(GemRules, AReportIdIsAppliedOnce) {
  Login("dev-rep");
  EXPECT_EQ(*Change("dev-rep", 5, 1, "daily-1").balance, 25);
  // The report id is looked up before the daily rule; otherwise this repeat would get 409. The
  // answer carries the current balance and adds no entry.
  GemChangeOutcome again = Change("dev-rep", 5, 1, "daily-1");
  EXPECT_TRUE(again.ok());  // acknowledged, not refused as a second claim
  EXPECT_TRUE(again.duplicate);
  EXPECT_EQ(*again.balance, 25);
  EXPECT_EQ(*Change("dev-rep", -5, 0, "spend-1").balance, 20);
  EXPECT_EQ(*Change("dev-rep", -5, 0, "spend-1").balance, 20);
  EXPECT_EQ(Ledger("dev-rep").entries.size(), 3u);  // welcome, daily, one spend
}

TEST_P(GemRules, UnknownDeviceIsRefusedAndNothingIsCreated) {
  EXPECT_EQ(Change("dev-ghost", -1).code, 404);
  // The ledger's 404 shows that the refused change made no account.
  EXPECT_EQ(Ledger("dev-ghost").code, 404);
}

TEST_P(GemRules, ConcurrentChangesOfOneDeviceNeverLoseAnUpdate) {
  Login("dev-conc");
  auto grant = Sync<server::GrantOutcome>([&](auto done) { ledger_->Grant("dev-conc", 480, done); });
  // 500 gems cover all 300 spends, so none is clamped and the end balance must be 200.
  ASSERT_EQ(grant.user.gem, 500);
  constexpr int kChanges = 300;
  // The callbacks hold a reference to this vector, so it gets its full size first and is not
  // resized afterwards.
  std::vector<std::promise<GemChangeOutcome>> promises(kChanges);
  for (int i = 0; i < kChanges; ++i) {
    ledger_->ApplyChange({"dev-conc", -1, 0, ""},
                         [&promises, i](GemChangeOutcome o) { promises[i].set_value(std::move(o)); });
  }
  std::vector<int64_t> balances;
  for (auto& p : promises) {
    GemChangeOutcome o = p.get_future().get();
    ASSERT_TRUE(o.ok()) << o.message;
    balances.push_back(*o.balance);
  }
  std::sort(balances.begin(), balances.end());
  // The balances must be 200 to 499, one each. Two changes working from the same old balance would
  // give a repeated number.
  for (int i = 0; i < kChanges; ++i) EXPECT_EQ(balances[i], 200 + i);  // every step seen once
  LedgerOutcome l = Ledger("dev-conc");
  EXPECT_EQ(l.user.gem, 200);
  ExpectLedgerExplainsBalance("dev-conc");
}

TEST_P(GemRules, AdminGrantCreatesTheAccountWithTheWelcomeBalance) {
  auto g = Sync<server::GrantOutcome>([&](auto done) { ledger_->Grant("dev-op", 30, done); });
  EXPECT_TRUE(g.created);
  // An unknown device gets the welcome first: 20 + 30 = 50. Taking 80 later stops at 0.
  EXPECT_EQ(g.user.gem, 50);
  LoginOutcome later = Login("dev-op");
  EXPECT_FALSE(later.created);
  EXPECT_EQ(later.account.user.gem, 50);
  auto take = Sync<server::GrantOutcome>([&](auto done) { ledger_->Grant("dev-op", -80, done); });
  EXPECT_EQ(take.user.gem, 0);
  ExpectLedgerExplainsBalance("dev-op");
}

TEST_P(GemRules, ChatRepliesChargeProEveryReplyAndLiteOncePerFive) {
  Login("dev-chat");
  // One full reply: the reserve returns a hold id, and settling that id gives the charge.
  auto reply = [&](bool lite) {
    auto held = Sync<server::HoldOutcome>([&](auto done) { ledger_->ReserveChatReply({"dev-chat", lite}, done); });
    EXPECT_TRUE(held.ok()) << held.message;
    return Sync<server::ChargeOutcome>(
        [&](auto done) { ledger_->SettleChatReply("dev-chat", held.hold_id, lite, done); });
  };
  EXPECT_EQ(reply(false).charged, 1);
  EXPECT_EQ(reply(false).balance, 18);
  std::vector<int64_t> lite;
  for (int i = 0; i < 11; ++i) lite.push_back(reply(true).charged);
  // The first, sixth and eleventh replies each open a run of five and cost 1 gem: 18 - 3 = 15. The
  // twelfth, below, is inside the third run and free.
  EXPECT_EQ(lite, (std::vector<int64_t>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(reply(true).balance, 15);
  ExpectLedgerExplainsBalance("dev-chat");
}

TEST_P(GemRules, IdsWithANulByteNeverNameAnotherRecord) {
  Login("D");
  // The explicit length keeps the zero byte. An id cut short there would read as "D" and charge
  // that account.
  GemChangeOutcome spent = Change(std::string("D\0x", 3), -5);
  EXPECT_FALSE(spent.ok() && spent.changed) << "\"D\\0x\" is not D";
  GemChangeOutcome a = Change("D", -1, 0, std::string("r\0a", 3));
  GemChangeOutcome b = Change("D", -1, 0, std::string("r\0b", 3));
  EXPECT_FALSE(b.duplicate) << "two report ids must not collide";
  LedgerOutcome l = Ledger("D");
  // The ledger may either refuse or accept such report ids; the balance need only match the
  // changes it says it made.
  EXPECT_EQ(l.user.gem, 20 - (a.changed ? 1 : 0) - (b.changed ? 1 : 0));
  ExpectLedgerExplainsBalance("D");
}

INSTANTIATE_TEST_SUITE_P(Engines, GemRules, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace server_test
