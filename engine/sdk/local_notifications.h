#pragma once
// The local-notification stand-in: channels, a schedule of notifications with fire times,
// cancelling, the player's permission and the intent the app was launched with.
//
// The whole state (channels, scheduled notifications, the next id, the permission) lives in
// "<data folder>/notifications.json", written after every change through a temporary file
// and a rename, so the schedule can be inspected (`solvane --list-notifications`) and
// survives the process. It is read on first use after Reset (or a change of data folder).
// A file that cannot be read is logged with its path and set aside as
// "notifications.json.unreadable"; the service then starts empty.
//
// Permission: the player is asked the first time the app sends a notification (as the
// platform does); the answer is `SetPermissionAnswer` (default: allow). While the permission
// is not "allowed", sent notifications are dropped (Send still returns an id).
//
// On the desktop the app asks TakeDue(now) for notifications whose time has come: while its
// window is in the background the latest of them goes to the desktop's notification service
// (engine/platform/desktop_notifications.h) and none are returned; otherwise (or when the
// desktop has no such service) they are returned and the app shows them itself. Main thread
// only.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/time.h"

namespace engine {

struct NotificationChannel {
  std::string id;
  std::string name;
  int importance = 3;  // 4: high
  std::string description;
};

struct LocalNotification {
  int id = 0;
  std::string channelId;
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  WallClock::TimePoint fireTime{};
};

enum class NotificationPermission { NotAsked, Allowed, Denied };

// How the app was opened from a notification.
struct NotificationIntent {
  int notificationId = 0;  // 0 when the launcher did not say which one
};

class LocalNotifications {
 public:
  static constexpr const char* kFileName = "notifications.json";
  // Told to the player (through StoreNotices) when the schedule could not be read.
  static constexpr const char* kDamagedScheduleNotice =
      "Your scheduled reminders could not be read, so they were cleared. A copy was kept aside.";

  static LocalNotifications& Instance();

  // Registers or updates a channel (same id: replaced).
  void RegisterChannel(const NotificationChannel& channel);
  // Schedules `n` on `channelId` and returns its id (> 0); -1 (logged) when the channel is
  // not registered. The notification is kept only while the permission is "allowed".
  int SendNotification(LocalNotification n, const std::string& channelId);
  // Removes one scheduled notification; false when no such id is scheduled.
  bool CancelNotification(int id);
  void CancelAllNotifications();

  NotificationPermission Permission() const;
  bool PermissionAllowed() const { return Permission() == NotificationPermission::Allowed; }
  // What the player answers when asked (configuration, tests). Does not ask by itself.
  void SetPermissionAnswer(bool allow) { _answer = allow; }

  // The intent the app was launched with (`--from-notification`), or none.
  std::optional<NotificationIntent> LastNotificationIntent() const { return _intent; }
  void SetLaunchIntent(std::optional<NotificationIntent> intent) { _intent = intent; }

  const std::vector<NotificationChannel>& Channels() const;
  // Scheduled notifications, earliest first.
  std::vector<LocalNotification> Scheduled() const;
  // Removes the notifications due at `now` (fire time ≤ now) and returns them, earliest
  // first; none when the latest went to the desktop (window in the background, see above).
  std::vector<LocalNotification> TakeDue(WallClock::TimePoint now);

  // The schedule file of the current data folder.
  static std::string SchedulePath();
  // A readable listing of the schedule file at `path` (local times), for operators; an
  // error line when it cannot be read.
  static std::string DescribeFile(const std::string& path);

  // Forgets the in-memory state (the file stays); the next call reads the file again.
  // The permission answer goes back to "allow" and the launch intent to none.
  void Reset();

 private:
  void EnsureLoaded() const;
  void Persist() const;

  mutable bool _loaded = false;
  mutable std::string _path;
  mutable std::vector<NotificationChannel> _channels;
  mutable std::vector<LocalNotification> _scheduled;
  mutable int _nextId = 1;
  mutable NotificationPermission _permission = NotificationPermission::NotAsked;
  bool _answer = true;
  std::optional<NotificationIntent> _intent;
};

}  // namespace engine
