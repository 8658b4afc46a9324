/*
 * Shows due local notifications as a banner inside the app. The watcher polls from Update and
 * opens the window with an id, a title and a text; the window then hides itself after a delay or
 * reacts to a tap. Both paths close it without asking for destruction, so opening resets what an
 * earlier showing left behind.
 */
#include "client/services/ui/notification_banner_ui_ctl.h"

#include "client/core/ui_util.h"
#include "client/ui/ui_manager.h"
#include "engine/core/time.h"
#include "engine/sdk/local_notifications.h"
#include "engine/task/awaitables.h"

namespace solvane {

void NotificationBannerUiCtl::OnCreateWindow() {
  UiUtil::AddButtonListener(&node(), "Banner", [this] { OnClickBanner(); });
}

void NotificationBannerUiCtl::OnOpenWindow(const UiArgs& objs) {
  node().SetAsLastSibling();
  // Cleared first, so a missing or wrongly typed id does not leave the previous notification's id
  // in place.
  _id = 0;
  std::string title, text;
  if (objs.size() > 0)
    if (auto* id = std::any_cast<int>(&objs[0])) _id = *id;
  if (objs.size() > 1)
    if (auto* t = std::any_cast<std::string>(&objs[1])) title = *t;
  if (objs.size() > 2)
    if (auto* t = std::any_cast<std::string>(&objs[2])) text = *t;
  UiUtil::SetText(&node(), "TitleText", title);
  UiUtil::SetText(&node(), "BodyText", text);
  // Stops the timer of an earlier showing, which would otherwise hide the new banner too soon.
  _hide.Stop();
  _hide = engine::SpawnBound(Lifetime(), HideLater(), "notification banner");
}

engine::Task<void> NotificationBannerUiCtl::HideLater() {
  co_await engine::RealDelay(kShowSeconds);
  UiManager::Instance().CloseWindow(kWindowName, false);
}

void NotificationBannerUiCtl::OnClickBanner() {
  _hide.Stop();
  engine::LocalNotifications::Instance().SetLaunchIntent(engine::NotificationIntent{_id});
  UiManager::Instance().CloseWindow(kWindowName, false);
  UiManager::Instance().SelectMainTab(kChatsTab);
}

void DueNotificationWatcher::Update() {
  double now = engine::RealClock::Now();
  // _lastPoll starts far in the past, so the first Update polls at once.
  if (now - _lastPoll < kPollSeconds) return;
  _lastPoll = now;
  ShowDue();
}

void DueNotificationWatcher::ShowDue() {
  auto due = engine::LocalNotifications::Instance().TakeDue(engine::WallClock::UtcNow());
  if (due.empty() || !UiManager::Exists()) return;
  // Several notifications may be due together; only the last of the list gets a banner.
  const engine::LocalNotification& latest = due.back();
  UiManager::Instance().OpenWindow(NotificationBannerUiCtl::kWindowName, EUiType::PopupTip, EUiLayer::Debug, {},
                                   UiArgs{latest.id, latest.title, latest.text});
}

}  // namespace solvane
