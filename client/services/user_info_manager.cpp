/*
 * Keeps the login, the remote configuration and the gem balance in step with the backend. Init
 * loads the preferences, applies a cached configuration and then starts the configuration request
 * and the login as separate tasks. A failed login arms a retry with growing pauses, which regained
 * focus or an answered backend call can bring forward. Gem changes go through SetGem, which saves
 * and announces them, while GemReportOutbox holds the changes still to be reported. A balance from
 * the server is combined with that pending amount before it replaces the local one, so unreported
 * changes are not lost.
 */
#include "client/services/user_info_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "client/core/debug_util.h"
#include "client/core/msg_event_center.h"
#include "client/data/pref_keys.h"
#include "client/data/user_data_manager.h"
#include "client/services/gem_report_outbox.h"
#include "client/services/http_manager.h"
#include "client/services/log_event_manager.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/app_info.h"
#include "engine/platform/device_info.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/analytics.h"
#include "engine/task/tasks.h"

namespace solvane {
namespace {

// "1.3.5" → 135; nullopt when what remains without the dots is not a number.
std::optional<int> VersionNumber(const std::string& version) {
  std::string digits;
  for (char c : version) {
    if (c == '.') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits.push_back(c);
  }
  // Nine digits are at most 999999999, which fits an int, so stoi cannot overflow. An empty
  // version or one made only of dots ends here as well.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  return std::stoi(digits);
}

// Callers add in 64 bits and narrow the sum here, so 2147483647 + 10 stays at 2147483647 instead
// of overflowing.
int ClampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

LogEventManager& Events() { return LogEventManager::Instance(); }

}  // namespace

UserInfoManager::UserInfoManager()
    : _platformName(engine::AppInfo::kPlatformName), _appVersion(engine::AppInfo::Version()) {
  // The callbacks set here look the manager up when they run instead of capturing this, so a call
  // that arrives after its destruction does nothing.
  GemReportOutbox::Instance().OnServerBalance = [](int serverGem) {
    if (UserInfoManager::Exists()) UserInfoManager::Instance().AdoptServerGem(serverGem);
  };
  // Coming back to the app, or any backend call that succeeds, is when a failed login is
  // most likely to work.
  _focusListener = engine::Lifecycle::OnFocus([](bool focused) {
    if (focused && UserInfoManager::Exists()) UserInfoManager::Instance().RetryLoginNow();
  });
  HttpManager::Instance().OnBackendAnswered = [] {
    if (UserInfoManager::Exists()) UserInfoManager::Instance().RetryLoginNow();
  };
}

UserInfoManager::~UserInfoManager() {
  engine::Lifecycle::Unsubscribe(_focusListener);
  _loginRetry.Stop();
  if (HttpManager::Exists()) HttpManager::Instance().OnBackendAnswered = nullptr;
}

void UserInfoManager::ScheduleLoginRetry() {
  // One retry waits at a time, and a further call neither adds a timer nor lengthens the pause.
  if (_loginRetryWaiting) return;
  _loginRetryWaiting = true;
  const double pause = _loginRetryPause;
  // The doubled value is kept for the next failure: a first pause of p gives p, 2p, 4p and so on
  // up to kLoginMaxRetrySeconds. Only a successful login resets it.
  _loginRetryPause = std::min(_loginRetryPause * 2, kLoginMaxRetrySeconds);
  engine::Log::Warning("login failed; trying again in {} s, on focus or when the backend answers", pause);
  // The pause is a parameter and not a capture: parameters are copied into the coroutine's frame,
  // while captures live in this local lambda, which is gone before the wait ends.
  auto retry = [](double seconds) -> engine::Task<void> {
    co_await engine::RealDelay(seconds);
    if (!UserInfoManager::Exists()) co_return;
    UserInfoManager& self = UserInfoManager::Instance();
    // Cleared before the new attempt, so that its failure can arm the next retry.
    self._loginRetryWaiting = false;
    if (!self._loggedIn && !self._loggingIn) self.RequestLogin();
  };
  _loginRetry = engine::Spawn(retry(pause), "login retry");
}

void UserInfoManager::RetryLoginNow() {
  // Acts only while a retry is waiting, so the frequent calls from focus changes and backend
  // answers do nothing once logged in and cannot start a second login beside a running one.
  if (!_loginRetryWaiting || _loggingIn || _loggedIn) return;
  _loginRetry.Stop();
  _loginRetryWaiting = false;
  RequestLogin();
}

void UserInfoManager::SetPlatformForTests(std::string platformName, std::string appVersion) {
  _platformName = std::move(platformName);
  _appVersion = std::move(appVersion);
}

void UserInfoManager::Init() {
  // The ids come first because the login started at the end of this method sends them.
  DeviceID = engine::Analytics::DeviceId();
  DistinctID = engine::Analytics::DistinctId();
  if (DeviceID.empty()) DebugUtil::LogError("UserInfoManager: the analytics service gave no device id");

  engine::Prefs& prefs = engine::Prefs::Instance();
  _isLiteModel = prefs.GetInt(PrefKeys::IsLiteModel, 0) == 1;
  ChattingCount = prefs.GetInt(PrefKeys::ChattingCount, 0);

  std::string cached = prefs.GetString(ConfigCacheKey);
  if (!cached.empty()) {
    std::string error;
    // The last known configuration holds until the server answers. Passing true keeps ApplyConfig
    // from running the role hook and from writing the same text back.
    if (auto config = ServerConfigFromCacheJson(cached, &error)) {
      ApplyConfig(*config, true);
    } else {
      DebugUtil::LogError(std::string("preference ") + ConfigCacheKey + ": " + error + "; the cached configuration is ignored");
    }
  }
  RequestConfig();
  RequestLogin();
}

engine::TaskHandle UserInfoManager::RequestConfig() { return engine::Spawn(RequestConfigTask(), "request config"); }
engine::TaskHandle UserInfoManager::RequestLogin() { return engine::Spawn(RequestLoginTask(), "login"); }

engine::Task<void> UserInfoManager::RequestConfigTask() {
  Events().LogNormalEvent(LogEventType::StartRequestConfig);
  std::string sim;
  if (_platformName == "Android") {
    try {
      sim = Lower(GetAndroidCountryISO());
    } catch (const std::exception& e) {
      DebugUtil::LogError(std::string("get sim info error") + e.what());
      sim.clear();
    }
  }
  Events().LogNormalEvent(LogEventType::GetSimInfo, {{"simInfo", sim}});
  DebugUtil::Log("sim info: " + sim);

  const std::string& language = engine::Device::SystemLanguage();
  bool chinese = language == "Chinese" || language == "ChineseSimplified" || language == "ChineseTraditional";
  if (chinese || sim.find("cn") != std::string::npos || sim.find("hk") != std::string::npos || sim.empty()) {
    Events().LogNormalEvent(LogEventType::NotRequestConfig, {{"reason", "china or hk or no sim info"}});
    // Withdraws the validity that a cached configuration may have given in Init.
    IsConfigValid = false;
    co_return;
  }

  ServerConfig result;
  try {
    result = co_await HttpManager::Instance().RequestConfig();
  } catch (const std::exception& e) {
    // A failed request leaves whatever the cached configuration set in place.
    DebugUtil::LogError(std::string("remote configuration not applied: ") + e.what());
    co_return;
  }
  if (result.Success) ApplyConfig(result, false);
}

void UserInfoManager::ApplyConfig(const ServerConfig& result, bool cache) {
  int configured = _platformName == "iOS" ? result.VersionIOS : result.OldVersionAndroid;
  std::optional<int> app = VersionNumber(_appVersion);
  if (!app) DebugUtil::LogError("app version \"" + _appVersion + "\" is not a dotted number; the remote configuration does not apply");
  // The configuration applies to app versions up to the configured one: app 1.3.5 is 135, so 135
  // or 140 is valid and 131 is not. An unreadable app version is never valid.
  bool valid = app && configured >= *app;

  // Only a fresh result that changes the validity runs the hook. The flag is assigned first so
  // that the hook sees the new value, and an exception from it is logged so that the remaining
  // steps still run.
  if (valid != IsConfigValid && !cache) {
    IsConfigValid = valid;
    // The pool is rebuilt before Happy changes, so it sees the previous flag.
    if (ForceUpdateRolesHook) {
      try {
        ForceUpdateRolesHook();
      } catch (const std::exception& e) {
        DebugUtil::LogException(e);
      }
    }
  }
  // A result that is not valid leaves Happy as it was, and the event below reports that old value.
  if (valid) {
    IsConfigValid = true;
    Happy = result.Happy;
  }
  Events().LogNormalEvent(LogEventType::RequestConfigSuccess, {{"useConfig", valid}, {"UseCache", cache}, {"Happy", Happy}});
  // Stored even when not valid, because the next start compares the cached versions with the app
  // version again; after an app update the same text can give another answer.
  if (!cache) {
    engine::Prefs& prefs = engine::Prefs::Instance();
    prefs.SetString(ConfigCacheKey, ServerConfigToCacheJson(result));
    prefs.Save();
  }
}

engine::Task<void> UserInfoManager::RequestLoginTask() {
  _loggingIn = true;
  // Clears the flag however the task ends, including when its frame is destroyed while suspended.
  // A flag left set would block every later retry.
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clear{_loggingIn};
  const int local = Gem();
  if (local > kLoginGemErrorThreshold) {
    Events().LogNormalEvent(LogEventType::LoginGemError, {{"gem", local}, {"local_gem", local}, {"device_id", DeviceID}});
  }
  // Changes the server has not seen go first, so the balance it answers with includes them.
  co_await GemReportOutbox::Instance().Flush();

  LoginResponse r;
  try {
    // The balance is read again instead of reusing local, because it can change while the flush is
    // awaited.
    r = co_await HttpManager::Instance().Login(DeviceID, DistinctID, Gem());
  } catch (const std::exception& e) {
    DebugUtil::LogError(std::string("登陆失败:") + e.what());
    _loggingIn = false;
    ScheduleLoginRetry();
    co_return;
  }
  if (!r.Success) {
    DebugUtil::LogError("登陆失败:" + r.Message.value_or(""));
    _loggingIn = false;
    ScheduleLoginRetry();
    co_return;
  }
  _loggedIn = true;
  // A later series of failures starts again from the short pause.
  _loginRetryPause = kLoginFirstRetrySeconds;
  // This login may have been started by a direct RequestLogin call while a retry was waiting; that
  // retry is no longer needed.
  if (_loginRetryWaiting) {
    _loginRetry.Stop();
    _loginRetryWaiting = false;
  }
  // Issued once, at the account's first login: kept with the ids for the gem and AI calls.
  if (!r.InstallSecret.empty()) engine::Analytics::SetInstallSecret(r.InstallSecret);
  // Reports still waiting (the server could not take them before the login) are added on
  // top; they are sent right after.
  SetGem(ClampToInt(int64_t{r.UserInfo.Gem} + GemReportOutbox::Instance().PendingDelta()));
  if (CanClaimDailyRewardHook) CanClaimDailyRewardHook(r.CouldClaimDailyReward);
  Events().SetUserProperty(UserProperty::Gem, Gem());
  RewardADCount = r.adCount;
  // The manager and its hook are both checked when the posted call runs, since either may be gone
  // by then.
  engine::MainThread::Post([] {
    if (UserInfoManager::Exists() && UserInfoManager::Instance().DailyRewardOfferHook) {
      UserInfoManager::Instance().DailyRewardOfferHook();
    }
  });
  GemReportOutbox::Instance().SendNow();
}

// Stored as 1 or 0 because Init takes exactly 1 as the lite model; saved at once, before the user
// property is updated.
void UserInfoManager::SaveLiteModelStatus(bool isLiteModel) {
  Events().LogNormalEvent(LogEventType::SwitchAIChatModel, {{"model", isLiteModel ? "lite" : "pro"}});
  _isLiteModel = isLiteModel;
  engine::Prefs& prefs = engine::Prefs::Instance();
  prefs.SetInt(PrefKeys::IsLiteModel, isLiteModel ? 1 : 0);
  prefs.Save();
  Events().SetUserProperty(UserProperty::IsLiteModel, isLiteModel);
}

void UserInfoManager::AddChattingCount() {
  ++ChattingCount;
  engine::Prefs& prefs = engine::Prefs::Instance();
  prefs.SetInt(PrefKeys::ChattingCount, ChattingCount);
  prefs.Save();
}

std::string UserInfoManager::GetAndroidCountryISO() {
  try {
    return engine::Device::SimCountry();
  } catch (const std::exception& e) {
    DebugUtil::LogError(std::string("Failed to get country ISO: ") + e.what());
    return {};
  }
}

std::string UserInfoManager::ReportDeviceId() const {
  // A change made before Init still belongs to this device.
  return DeviceID.empty() ? engine::Analytics::DeviceId() : DeviceID;
}

int UserInfoManager::Gem() const { return UserDataManager::LocalData().CurrencyData.Gem; }

// The single place here that writes the balance. A negative value is stored as 0, and the save
// comes before the messages, so listeners that read the balance see the stored one. It saves and
// sends even when the value is unchanged, which is why AdoptServerGem compares first.
void UserInfoManager::SetGem(int value) {
  CurrencyData& currency = UserDataManager::LocalData().CurrencyData;
  const int old = currency.Gem;
  currency.Gem = std::max(value, 0);
  UserDataManager::ForceStorageSave();
  Events().LogNormalEvent(LogEventType::GemUpdate, {{"old", old}, {"current", currency.Gem}});
  MsgEventCenter& bus = MsgEventCenter::Instance();
  bus.Send(EMessageSubject::RefreshGem, MsgParams{true});
  bus.Send(EMessageSubject::RefreshChattingCurrency, MsgParams{true, true});
  Events().SetUserProperty(UserProperty::Gem, currency.Gem);
}

void UserInfoManager::AdoptServerGem(int serverGem) {
  // With 100 from the server and -30 pending the target is 70. The floor at 0 matches what SetGem
  // stores; without it a target of -5 would differ from a stored 0 on every call and cause a
  // needless save and refresh.
  int target = std::max(ClampToInt(int64_t{serverGem} + GemReportOutbox::Instance().PendingDelta()), 0);
  if (target != Gem()) SetGem(target);
}

// A cost equal to the balance is affordable. The call also sends the current balance as a user
// property, so it is more than a plain query.
bool UserInfoManager::CheckGem(int cost) {
  Events().SetUserProperty(UserProperty::Gem, Gem());
  return Gem() >= cost;
}

// When the balance is too low it returns false before anything is queued or changed. With 50 gems
// and a cost of 20, a report of -20 is queued and the balance becomes 30.
bool UserInfoManager::UseGem(int cost, bool noticeServer) {
  if (!CheckGem(cost)) return false;
  GemReportOutbox& outbox = GemReportOutbox::Instance();
  // Queued before the assignment so that its save stores the report and the new balance in
  // one transaction.
  if (noticeServer) outbox.Enqueue(GemReport{{}, -cost, ReportDeviceId(), 0});
  SetGem(ClampToInt(int64_t{Gem()} - cost));
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshGem, MsgParams{false});
  // Sending starts only after SetGem has saved, so the report is already stored when it goes out.
  if (noticeServer) outbox.Kick();
  return true;
}

void UserInfoManager::GetGem(int addValue, const std::string& from, bool noticeServer, bool isDailyReward,
                             bool isRewardAd) {
  Events().LogNormalEvent(LogEventType::GainGem, {{"from", from}, {"value", addValue}});
  GemReportOutbox& outbox = GemReportOutbox::Instance();
  // The last field is 1 for the daily reward, 2 for a rewarded advert and 0 otherwise; the daily
  // reward wins if both flags are set. As in UseGem, the report is queued before SetGem so that
  // one save covers both.
  if (noticeServer) outbox.Enqueue(GemReport{{}, addValue, ReportDeviceId(), isDailyReward ? 1 : isRewardAd ? 2 : 0});
  SetGem(ClampToInt(int64_t{Gem()} + addValue));
  Events().SetUserProperty(UserProperty::Gem, Gem());
  MsgEventCenter& bus = MsgEventCenter::Instance();
  bus.Send(EMessageSubject::RefreshGem, MsgParams{true});
  bus.Send(EMessageSubject::RefreshChattingCurrency, MsgParams{true, true});
  if (noticeServer) outbox.Kick();
}

}  // namespace solvane
