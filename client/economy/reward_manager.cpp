/*
 * Pays the free gems through UserInfoManager and records the claims in the preference store. The
 * advert count in memory is paired with the date it belongs to, and both reading and claiming
 * compare that date with the clock first. The daily claim is instead guarded by a flag that is
 * used up before the gems are paid.
 */
#include "client/economy/reward_manager.h"

#include <cstdio>

#include "client/core/util.h"
#include "client/data/pref_keys.h"
#include "client/services/user_info_manager.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"

namespace solvane {

namespace {
// Zero-padded, so each day has one fixed ten-character text that serves as both key suffix and
// comparison value.
std::string LocalDate() {
  engine::DateTime d = engine::WallClock::LocalDateTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}
}  // namespace

std::string RewardManager::GetRewardADSaveKey() { return std::string(PrefKeys::AdRewardCountPrefix) + LocalDate(); }

void RewardManager::Init() {
  _countDate = LocalDate();
  TodayAdRewardCount = engine::Prefs::Instance().GetInt(GetRewardADSaveKey(), 0);
}

// Must run before the count is read or raised. With 3 adverts counted yesterday, the first call
// after midnight loads the new day's stored figure, 0 if there is none.
void RewardManager::FollowDate() {
  std::string today = LocalDate();
  if (today == _countDate) return;
  _countDate = today;
  TodayAdRewardCount = engine::Prefs::Instance().GetInt(GetRewardADSaveKey(), 0);
}

int RewardManager::CurrentAdRewardCount() {
  FollowDate();
  return TodayAdRewardCount;
}

bool RewardManager::CanGetRewardCount() { return CurrentAdRewardCount() < MaxAdRewardsPerDay; }

void RewardManager::ClaimDailyReward(bool doubled) {
  UserInfoManager::Instance().GetGem(doubled ? 2 * DailyReward : DailyReward, "DailyReward", true, true, false);
  engine::Prefs& prefs = engine::Prefs::Instance();
  prefs.SetString(PrefKeys::LastRewardTime, Util::FormatLocalTime(engine::WallClock::LocalDateTime()));
  prefs.Save();
}

bool RewardManager::ClaimOfferedDailyReward(bool doubled) {
  if (!CanClaimDailyReward) return false;
  // Cleared before paying, so a repeated call during or after the payment stops at the check
  // above.
  CanClaimDailyReward = false;
  ClaimDailyReward(doubled);
  return true;
}

// Does not check MaxAdRewardsPerDay; the caller decides whether an advert may be offered.
void RewardManager::ClaimAdReward() {
  UserInfoManager::Instance().GetGem(ADReward, "AdReward", true, false, true);
  FollowDate();
  ++TodayAdRewardCount;
  engine::Prefs& prefs = engine::Prefs::Instance();
  // Built from _countDate and not from the clock, so the count is stored under the date it was
  // counted for even if midnight passes in between.
  prefs.SetInt(std::string(PrefKeys::AdRewardCountPrefix) + _countDate, TodayAdRewardCount);
  prefs.Save();
}

}  // namespace solvane
