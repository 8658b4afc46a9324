#pragma once
// Come-back notifications: a month of daily local notifications, rebuilt from scratch at
// the end of start-up and whenever the app loses focus, through the local-notification
// stand-in (engine/sdk/local_notifications.h). Plain singleton, main thread.
//
// PushAndroid:
//  - nobody matched yet (RoleData.MatchedRoles empty): only the permission request — the
//    channel "ceshi" is registered and a blank notification 100 years ahead is sent and
//    cancelled at once (sending is what makes the platform ask the player);
//  - otherwise every scheduled notification is cancelled and 30 are scheduled, one a day:
//    notification j (0..29) on channel "Channel_Solvane_Id_<j>" at (now − 1 h) + (j + 1)
//    days in local time (the wall-clock hour is kept across daylight-saving changes),
//    titled with the first matched character's name, with a text drawn by RandomContent;
//  - both paths log the permission; when it is allowed the user property UserOpenPushLimit
//    is set to true; when the app was launched from a notification, UserClickPushIntoGame
//    is logged (again at every call while the platform reports that launch);
//  - finally the hook AfterPushSchedule runs (the desktop's in-app banner for due notifications).
#include <array>
#include <string>
#include <vector>

#include "client/core/singleton.h"

namespace solvane {

class PushManager : public SingletonClass<PushManager> {
 public:
  static constexpr int kDays = 30;
  static constexpr const char* kPermissionChannelId = "ceshi";
  static constexpr const char* kChannelIdFormat = "Channel_Solvane_Id";
  static constexpr const char* kChannelName = "Channel_Solvane";
  static constexpr const char* kChannelDescription = "SolvaneLocalPush";
  static constexpr const char* kSmallIcon = "smalllogo";
  static constexpr const char* kLargeIcon = "newandroidlogo";

  static const std::array<std::string, 9> _allContents;

  std::vector<int> _randomAllIndexes;

  void Init() override {}
  void PushAndroid();
  // An index of _allContents: a uniform draw from 0..29, modulo 9.
  int RandomContent();

 private:
  friend class SingletonClass<PushManager>;
  PushManager() = default;

  void RequestPermission();
  void Schedule(const std::string& title);
};

}  // namespace solvane
