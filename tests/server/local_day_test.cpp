// Local days under a changing offset, on SQLite and PostgreSQL: changing the reported offset
// between logins opens no extra day, a summer-time hour neither opens nor loses one, a day
// once rewarded stays rewarded, and the minute offset is preferred to the hour one.
#include <gtest/gtest.h>

#include <optional>

#include "server/ledger/gem_ledger.h"
#include "server/support/engine_fixture.h"
#include "server/support/sync.h"

namespace server_test {
namespace {

using server::GemChangeOutcome;
using server::LoginOutcome;

constexpr int64_t kMar2 = 1740873600;  // 2025-03-02 00:00:00 UTC

class LocalDays : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped()) return;
    store_ = Open();
    ledger_ = std::make_unique<server::GemLedger>(*store_, rules_, clock_.AsClock());
  }
  void TearDown() override {
    ledger_.reset();
    if (store_) store_->Close();
    store_.reset();
    EngineTest::TearDown();
  }
  LoginOutcome Login(const std::string& device, int tz_hours, std::optional<int> tz_minutes = std::nullopt) {
    server::LoginInput in;
    in.device_id = device;
    in.tz_offset = tz_hours;
    in.tz_minutes = tz_minutes;
    return Sync<LoginOutcome>([&](auto done) { ledger_->Login(in, done); });
  }
  GemChangeOutcome Change(const std::string& device, int64_t delta, int type = 0) {
    server::GemChangeInput in{device, delta, type, ""};
    return Sync<GemChangeOutcome>([&](auto done) { ledger_->ApplyChange(in, done); });
  }
  // Claims everything a day allows (daily reward doubled, every advert, gifts to the ceiling)
  // and returns the gems gained.
  int64_t ClaimEverything(const std::string& device) {
    int64_t gained = 0;
    auto add = [&](GemChangeOutcome o) {
      if (o.ok() && o.changed) gained += o.applied;
      return o.ok();
    };
    add(Change(device, 2 * rules_.daily_reward, 1));
    while (add(Change(device, rules_.ad_reward, 2))) {
    }
    while (add(Change(device, 10))) {
    }
    return gained;
  }

  server::LedgerOutcome Ledger(const std::string& device) {
    return Sync<server::LedgerOutcome>([&](auto done) { ledger_->ReadLedger(device, 10, done); });
  }

  server::EconomyRules rules_;
  FakeClock clock_;
  std::unique_ptr<server::Store> store_;
  std::unique_ptr<server::GemLedger> ledger_;
};

TEST_P(LocalDays, ChangingTheOffsetBetweenLoginsOpensNoExtraDay) {
  // An account from the day before, then 12:00 UTC: 00:00 of Mar 2 at -12, already 02:00 of
  // Mar 3 at +14.
  clock_.Set(kMar2 - 12 * 3600);
  ASSERT_TRUE(Login("dev-zones", -12).ok());
  clock_.Set(kMar2 + 12 * 3600);
  ASSERT_TRUE(Login("dev-zones", -12).ok());
  const int64_t one_day = ClaimEverything("dev-zones");
  EXPECT_EQ(one_day, 10 + 3 * 2 + 100);
  struct Hop {
    const char* label;
    int hours;
    std::optional<int> minutes;
  };
  const Hop hops[] = {{"hours +14", 14, std::nullopt}, {"minutes +840", 0, 840}, {"back to -12", -12, std::nullopt},
                      {"minutes -720", 0, -720}};
  for (const Hop& h : hops) {
    SCOPED_TRACE(h.label);
    LoginOutcome o = Login("dev-zones", h.hours, h.minutes);
    EXPECT_FALSE(o.account.could_claim_daily_reward);
    EXPECT_EQ(ClaimEverything("dev-zones"), 0);
    clock_.Advance(60);
  }
  EXPECT_EQ(Ledger("dev-zones").user.tz_minutes, -11 * 60) << "one step of an hour, then no more that day";
  // A real day later the next day opens as usual.
  clock_.Set(kMar2 + 36 * 3600);
  Login("dev-zones", -12);
  EXPECT_EQ(ClaimEverything("dev-zones"), one_day);
}

TEST_P(LocalDays, ASummerTimeHourNeitherOpensNorLosesADay) {
  struct Case {
    const char* label;
    int before, after;  // minutes east of UTC
  };
  for (const Case& c : {Case{"spring forward", 60, 120}, Case{"fall back", 120, 60}}) {
    SCOPED_TRACE(c.label);
    std::string device = std::string("dev-dst-") + c.label;
    // Saturday 10:00 local: claimed.
    clock_.Set(kMar2 + 10 * 3600 - c.before * 60);
    Login(device, 0, c.before);
    EXPECT_EQ(Change(device, 5, 1).code, 200);
    // Sunday 10:00 local, the clocks changed overnight: a new day, claimed once.
    clock_.Set(kMar2 + 86400 + 10 * 3600 - c.after * 60);
    EXPECT_TRUE(Login(device, 0, c.after).account.could_claim_daily_reward);
    EXPECT_EQ(Change(device, 5, 1).code, 200);
    EXPECT_EQ(Change(device, 5, 1).code, 409);
    // Monday begins at local midnight of the new offset, not an hour off.
    clock_.Set(kMar2 + 2 * 86400 - c.after * 60 - 60);
    EXPECT_FALSE(Login(device, 0, c.after).account.could_claim_daily_reward) << "23:59 Sunday";
    clock_.Advance(120);
    EXPECT_TRUE(Login(device, 0, c.after).account.could_claim_daily_reward) << "00:01 Monday";
    EXPECT_EQ(Change(device, 5, 1).code, 200);
  }
}

TEST_P(LocalDays, ADayOnceRewardedStaysRewardedWhenTheOffsetGoesBack) {
  // 00:10 on Mar 3 at +60: claim the day, then report an hour less (23:10 on Mar 2, a day never
  // claimed): the day does not go back, so nothing more is paid until Mar 4.
  clock_.Set(kMar2 - 86400);
  Login("dev-back", 1);  // the account is older than a step of the offset
  clock_.Set(kMar2 + 86400 + 600 - 3600);
  Login("dev-back", 1);
  EXPECT_EQ(ClaimEverything("dev-back"), 116);
  clock_.Advance(120);
  LoginOutcome back = Login("dev-back", 0);
  EXPECT_EQ(back.account.user.tz_minutes, 0) << "the offset followed";
  EXPECT_FALSE(back.account.could_claim_daily_reward);
  EXPECT_EQ(ClaimEverything("dev-back"), 0);
}

TEST_P(LocalDays, TheMinuteOffsetIsPreferredToTheHourOne) {
  // +5:30: the day turns at 18:30 UTC; the whole-hour offset the app also sends (5) would turn
  // it at 19:00.
  clock_.Set(kMar2 + 18 * 3600 + 25 * 60);
  Login("dev-ist", 5, 330);
  EXPECT_EQ(Change("dev-ist", 5, 1).code, 200);
  clock_.Advance(10 * 60);  // 18:35 UTC, 00:05 local
  EXPECT_TRUE(Login("dev-ist", 5, 330).account.could_claim_daily_reward);
  EXPECT_EQ(Change("dev-ist", 5, 1).code, 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, LocalDays, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace server_test
