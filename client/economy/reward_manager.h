#pragma once
// The two free gem rewards: the daily reward (whether it can be claimed comes from the login
// reply) and the reward for watching an advert (counted per local day on the device).
// Plain singleton, main thread.
//
// Advert rewards of a day are stored under "AdRewardCount_" + the local date "yyyy-MM-dd".
// The in-memory count belongs to one local date: once the date has changed (an app kept open
// over midnight) it starts again from the new day's stored figure, so one day's adverts are
// never counted into the next day's key and the shop badge comes back on the new day.
#include <string>

#include "client/core/singleton.h"

namespace solvane {

class RewardManager : public SingletonClass<RewardManager> {
 public:
  int DailyReward = 5;         // gems of a regular daily claim; a double claim gives twice this
  int ADReward = 2;            // gems per watched advert
  int MaxAdRewardsPerDay = 3;  // the shop badge stays lit while fewer were claimed today
  int TodayAdRewardCount = 0;  // advert rewards claimed today (see CurrentAdRewardCount)
  bool CanClaimDailyReward = false;  // set by the login; cleared by a claim

  // Reads today's advert count (0 when absent).
  void Init() override;

  // "AdRewardCount_" + today's local date, computed at each call.
  static std::string GetRewardADSaveKey();
  // TodayAdRewardCount < MaxAdRewardsPerDay (after a change of date: the new day's count).
  bool CanGetRewardCount();
  bool CanClaimAdReward() { return CanGetRewardCount(); }
  int CurrentAdRewardCount();

  // Gains DailyReward (twice it when doubled) with "from" "DailyReward" reported to the
  // server as a daily reward, and stores "LastRewardTime". Does not look at the flag.
  void ClaimDailyReward(bool doubled);
  // The claim players make (the daily-reward window, the shop): only while
  // CanClaimDailyReward is set; clears it first, so a second tap claims nothing. False when
  // nothing was claimed.
  bool ClaimOfferedDailyReward(bool doubled);
  // Gains ADReward with "from" "AdReward" reported as an advert reward, counts it for today
  // and stores the count under today's key.
  void ClaimAdReward();

 private:
  friend class SingletonClass<RewardManager>;
  RewardManager() = default;
  void FollowDate();

  std::string _countDate;  // the local date TodayAdRewardCount belongs to
};

}  // namespace solvane
