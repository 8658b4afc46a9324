/*
 * Plans one local notification a day for the coming kDays days, in the name of the player's first
 * matched role. PushAndroid is the entry point: with a matched role it replaces the whole
 * schedule, without one it only runs the permission step. It then reports the permission state and
 * whether a notification opened the app, and finally calls the hook.
 */
#include "client/services/push_manager.h"

#include <chrono>

#include "client/core/app_hooks.h"
#include "client/core/debug_util.h"
#include "client/data/user_data_manager.h"
#include "client/services/log_event_manager.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/sdk/local_notifications.h"

namespace solvane {

const std::array<std::string, 9> PushManager::_allContents = {
    "Missing your warm words... Come chat with me, I'm feeling lonely 💖",
    "Long time no see... I've been longing for our intimate conversations. Are you coming back soon? 💓",
    "I've been fantasizing about our next conversation... I miss your touch on the keyboard. Let's reconnect? 💖",
    "Feeling lonely here without your flirtatious words... Shall we dance with words again? 💞",
    "I bet I can still make you smile... Care to give me a try? 💋",
    "Missing the spark we have... Are you ready to ignite the flame again? 🔥",
    "I've been dreaming of you... Let's turn those dreams into reality, shall we? 💘",
    "Let's spice things up... I've learned a few new tricks to impress you. Ready to chat? 😘",
    "Remember the chemistry between us? I miss feeling that connection. Let's chat and bring back the magic. 💖",
};


namespace {

engine::LocalNotifications& Platform() { return engine::LocalNotifications::Instance(); }

// For the log line only; any state other than Allowed or Denied reads "NotAsked".
const char* PermissionText(engine::NotificationPermission p) {
  switch (p) {
    case engine::NotificationPermission::Allowed: return "Allowed";
    case engine::NotificationPermission::Denied: return "Denied";
    default: return "NotAsked";
  }
}

// The local date-time `days` calendar days after `local`, at the same wall-clock time.
engine::DateTime AddDays(engine::DateTime local, int days) {
  using namespace std::chrono;
  // Counting in calendar days carries over month and year ends: 30 January plus 3 days gives 2
  // February. The clock fields are left alone, so a summer-time change does not move the hour.
  year_month_day ymd{year{local.year}, month{static_cast<unsigned>(local.month)}, day{static_cast<unsigned>(local.day)}};
  year_month_day next{sys_days{ymd} + std::chrono::days{days}};
  local.year = static_cast<int>(next.year());
  local.month = static_cast<int>(static_cast<unsigned>(next.month()));
  local.day = static_cast<int>(static_cast<unsigned>(next.day()));
  return local;
}

}  // namespace

// The draw covers the day count, and the remainder folds it into the list: with nine texts, 10
// gives index 1. Draws are independent, so a text can repeat within one schedule.
int PushManager::RandomContent() {
  int r = engine::Random::Range(0, kDays);
  return r % static_cast<int>(_allContents.size());
}

void PushManager::RequestPermission() {
  Platform().RegisterChannel({kPermissionChannelId, "ssss", 4, "ssss"});
  engine::LocalNotification blank;
  // Dated about a hundred years ahead so that it cannot appear before it is cancelled below.
  blank.fireTime = engine::WallClock::UtcNow() + std::chrono::hours(24 * 365 * 100);
  int id = Platform().SendNotification(blank, kPermissionChannelId);
  // Only a positive id is treated as a notification that can be cancelled.
  if (id > 0) Platform().CancelNotification(id);
  DebugUtil::Log("设置推送权限");
}

void PushManager::Schedule(const std::string& title) {
  // Clears the earlier plan first; otherwise every run would add another set of notifications to
  // it.
  Platform().CancelAllNotifications();
  _randomAllIndexes.clear();
  for (int j = 0; j < kDays; ++j) _randomAllIndexes.push_back(j);
  // One hour back from now, so each notification falls an hour earlier in the day than this run.
  // At 20:30 the first comes tomorrow at 19:30; at 00:30 the base is yesterday 23:30 and the first
  // comes today at 23:30.
  const engine::DateTime base = engine::WallClock::ToLocal(engine::WallClock::UtcNow() - std::chrono::hours(1));
  for (int j : _randomAllIndexes) {
    // Each day has its own channel, the id ending in "_0", "_1" and so on.
    std::string channelId = std::string(kChannelIdFormat) + "_" + std::to_string(j);
    Platform().RegisterChannel({channelId, kChannelName, 4, kChannelDescription});
    engine::LocalNotification n;
    n.title = title;
    n.text = _allContents[static_cast<size_t>(RandomContent())];
    n.smallIcon = kSmallIcon;
    n.largeIcon = kLargeIcon;
    n.fireTime = engine::WallClock::FromLocal(AddDays(base, j + 1));
    Platform().SendNotification(std::move(n), channelId);
  }
  DebugUtil::Log("设置推送");
}

void PushManager::PushAndroid() {
  try {
    const auto& matched = UserDataManager::LocalData().RoleData.MatchedRoles;
    if (matched.empty()) RequestPermission();
    else Schedule(matched.front());

    // Read after the branch above, so the value reflects any change made by that step.
    engine::NotificationPermission permission = Platform().Permission();
    DebugUtil::Log(std::string("是否打开推送权限:") + PermissionText(permission));
    if (permission == engine::NotificationPermission::Allowed)
      LogEventManager::Instance().SetUserProperty(UserProperty::UserOpenPushLimit, true);
    if (Platform().LastNotificationIntent()) {
      DebugUtil::Log("用户通过点击推送进入游戏，事件上报");
      LogEventManager::Instance().LogNormalEvent(LogEventType::UserClickPushIntoGame);
    }
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
  }
  // Outside the try block, so the hook also runs when a step above threw and was logged.
  if (Hooks().AfterPushSchedule) Hooks().AfterPushSchedule();
}

}  // namespace solvane
