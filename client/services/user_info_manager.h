#pragma once
// Who the player is towards the outside world and what the remote side has said: the device
// and analytics ids used in every backend call, the remote configuration flags (with their
// cached copy), the login result, the AI model choice, and the gem balance with its rules.
// Plain singleton, main thread.
//
// Hooks into other subsystems (registered by their owners at start-up; empty = not there):
//   ForceUpdateRolesHook   the matching pool rebuild (RoleMatchManager::ForceUpdateRoles);
//                          called when a fresh configuration switches IsConfigValid, before
//                          Happy changes, so the rebuild sees the previous Happy.
//   CanClaimDailyRewardHook  RewardManager's daily-reward availability, from the login.
//   DailyRewardOfferHook   the main tab bar's daily-reward offer, queued to the main thread
//                          after a successful login.
//
// Gems. The balance is CurrencyData.Gem of the user document; every assignment clamps at 0,
// saves the document, logs GemUpdate {"old","current"}, publishes RefreshGem [true] then
// RefreshChattingCurrency [true, true] and sets the user property Gem. Reports to the server
// go through the durable GemReportOutbox, so a report that cannot be sent now is sent later,
// exactly once, and the server's answer settles the balance (AdoptServerGem).
#include <functional>
#include <string>

#include "client/core/singleton.h"
#include "client/services/server_config.h"
#include "engine/task/scheduler.h"

namespace solvane {

class UserInfoManager : public SingletonClass<UserInfoManager> {
 public:
  static constexpr const char* ConfigCacheKey = "ConfigCacheKey";
  static constexpr int kLoginGemErrorThreshold = 6000;
  // A failed login is tried again after this pause, doubling up to the longest.
  static constexpr double kLoginFirstRetrySeconds = 5;
  static constexpr double kLoginMaxRetrySeconds = 300;

  ~UserInfoManager() override;

  std::string DeviceID;    // the analytics service's device id; the device id of backend calls
  std::string DistinctID;  // the analytics service's distinct id; sent with the login
  bool IsConfigValid = false;  // the remote configuration applies to this app version
  bool Happy = false;          // remote flag: false leaves limited characters out of matching
  int RewardADCount = 0;       // rewarded adverts the server still allows today (login; shop)
  int ChattingCount = 0;       // AI replies received and kept, over the app's lifetime

  std::function<void()> ForceUpdateRolesHook;
  std::function<void(bool)> CanClaimDailyRewardHook;
  std::function<void()> DailyRewardOfferHook;

  // Ids from the analytics service, the stored model choice and chat count, the cached
  // configuration (a corrupt cache is logged and ignored), then RequestConfig() and
  // RequestLogin() are started, in this order, without waiting.
  void Init() override;

  // The remote configuration routine (StartRequestConfig, GetSimInfo, the language and SIM
  // rules, NotRequestConfig, then the request and ApplyConfig on success). Runs as a task;
  // the handle tells tests when it is done.
  engine::TaskHandle RequestConfig();
  // Applies a configuration: valid = configured version (VersionIOS on iOS, OldVersionAndroid
  // elsewhere) >= the app version without dots. A change of validity from a fresh (not
  // cached) record sets IsConfigValid and runs ForceUpdateRolesHook; a valid record sets
  // IsConfigValid and Happy. Logs RequestConfigSuccess {"useConfig","UseCache","Happy"};
  // a fresh record is cached under ConfigCacheKey.
  void ApplyConfig(const ServerConfig& result, bool cache);
  // Logs LoginGemError when the local balance is above 6000, sends queued gem reports, logs
  // in, and on success adopts the server's balance (plus reports it has not seen yet), the
  // daily-reward flag and the advert allowance, then queues the daily-reward offer. A failure
  // logs "登陆失败:" + the message and changes nothing, and the login is tried again: after a
  // pause (5 s doubling to 5 min, real time), at once when the app regains focus, and at
  // once when another backend call succeeds (the network is back). Adverts and the daily
  // offer follow the login that succeeds.
  engine::TaskHandle RequestLogin();
  // True once a login of this run has succeeded.
  bool LoggedIn() const { return _loggedIn; }
  // True while a failed login waits for its next attempt.
  bool LoginRetryWaiting() const { return _loginRetryWaiting; }

  bool IsLiteModel() const { return _isLiteModel; }
  void SetIsLiteModel(bool value) { _isLiteModel = value; }  // not saved
  // Logs SwitchAIChatModel {"model": "lite"/"pro"}, stores "IsLiteModelSaveKey" (saved at
  // once) and sets the user property IsLiteModel.
  void SaveLiteModelStatus(bool isLiteModel);
  // ChattingCount + 1, stored under "ChattingCountSaveKey" and saved at once.
  void AddChattingCount();
  // The SIM card's country code as the telephony service reports it; "" when there is none
  // or it cannot be read (logged "Failed to get country ISO: …").
  std::string GetAndroidCountryISO();

  // The balance.
  int Gem() const;
  // The balance assignment (see above). Used directly only to adopt a figure from the server.
  void SetGem(int value);
  // Adopts a balance the server reported: its figure plus the changes still waiting in the
  // gem report outbox (which it has not applied yet). Assigns only when that differs from
  // the local balance.
  void AdoptServerGem(int serverGem);
  // True when the balance covers `cost`; refreshes the user property Gem.
  bool CheckGem(int cost);
  // False (nothing changes) when the balance does not cover `cost`; otherwise assigns
  // balance - cost, publishes RefreshGem [false], and when `noticeServer` reports -cost.
  bool UseGem(int cost, bool noticeServer);
  // Logs GainGem {"from","value"}, assigns balance + addValue, sets the user property Gem,
  // publishes RefreshGem [true] and RefreshChattingCurrency [true, true] again, and when
  // `noticeServer` reports +addValue with update type 1 (daily reward) or 2 (advert).
  void GetGem(int addValue, const std::string& from, bool noticeServer, bool isDailyReward = false,
              bool isRewardAd = false);

  // The platform name and app version ApplyConfig compares against (default: this build,
  // "Android" and engine::AppInfo::Version()). Tests set other platforms and versions.
  void SetPlatformForTests(std::string platformName, std::string appVersion);

 private:
  friend class SingletonClass<UserInfoManager>;
  UserInfoManager();

  engine::Task<void> RequestConfigTask();
  engine::Task<void> RequestLoginTask();
  std::string ReportDeviceId() const;

  void ScheduleLoginRetry();
  void RetryLoginNow();

  bool _isLiteModel = false;
  bool _loggedIn = false;
  bool _loggingIn = false;
  bool _loginRetryWaiting = false;
  double _loginRetryPause = kLoginFirstRetrySeconds;
  engine::TaskHandle _loginRetry;
  uint64_t _focusListener = 0;
  std::string _platformName;
  std::string _appVersion;
};

}  // namespace solvane
