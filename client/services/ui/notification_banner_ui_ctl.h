#pragma once
// A desktop session has no system tray, so local notifications whose time has come are
// shown inside the app: DueNotificationWatcher asks the notification stand-in once a second
// (real time) for due notifications and shows the latest in "NotificationBannerUi" (a
// pop-up at the top of the screen, gone after 5 s). Tapping the banner counts as opening the
// app from that notification (the launch intent the next schedule rebuild reports) and
// switches to the chats tab.
#include <string>

#include "client/core/singleton.h"
#include "client/ui/ui_base.h"
#include "engine/task/scheduler.h"

namespace solvane {

class NotificationBannerUiCtl : public UiController {
 public:
  static constexpr const char* kWindowName = "NotificationBannerUi";
  static constexpr double kShowSeconds = 5.0;
  static constexpr int kChatsTab = 1;

  void OnCreateWindow() override;
  // [int id, std::string title, std::string text]
  void OnOpenWindow(const UiArgs& objs) override;
  void OnClickBanner();
  int NotificationId() const { return _id; }

 private:
  engine::Task<void> HideLater();
  int _id = 0;
  engine::TaskHandle _hide;
};

class DueNotificationWatcher : public SingletonComponent<DueNotificationWatcher> {
 public:
  static constexpr double kPollSeconds = 1.0;
  // Shows what is due now (also called by the poll).
  void ShowDue();

 protected:
  void Update() override;

 private:
  double _lastPoll = -1e9;
};

}  // namespace solvane
