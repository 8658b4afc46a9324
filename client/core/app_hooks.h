#pragma once
// The hooks by which one part of the app reaches another that it may not include (the layer
// order forbids it, or the call belongs to start-up): every one of them lives in this one
// struct. Only start-up assigns them, at every boot (client/startup/app_boot.cpp and the
// register_*_windows.cpp files); the app's reset (ResetAppState) empties them before the
// managers go, so a restart in the same process or a test's next world never runs a hook
// that still points into the previous one.
//
// An empty hook means "nothing to do" unless its comment names another default; callers test
// it before calling.
#include <functional>
#include <string>

#include "engine/task/task.h"

namespace solvane {

class LoadingUiCtl;
struct RoleModel;

struct AppHooks {
  // ---- the loading routine (client/startup/loading_ui_ctl)
  // Updates the content package and reports through the window's flags. Empty: the package
  // is served straight from its source folder (simulated mode) and the update succeeds.
  std::function<engine::Task<void>(LoadingUiCtl&)> UpdateCatalogRoutine;
  // The managers' initialisation of phase three, in order.
  std::function<engine::Task<void>()> InitManagers;
  // Shows a toast (the hint window).
  std::function<void(const std::string& text)> ShowHint;
  // Logs one start-up analytics event with at most one parameter ("" key: none).
  std::function<void(const std::string& name, const std::string& paramKey, const std::string& paramValue)> LogEvent;
  // Brings up the analytics events (user properties, first-launch time, install referrer).
  std::function<void()> LogEventManagerInit;
  // Whether a version of the content is fully on the device. Empty: yes.
  std::function<bool()> HasCompleteContent;
  // Start-up reached the main scene on the content in use (the package records the version).
  std::function<void()> OnStarted;
  // A start-up load failed: sets up the earlier version of the content that started, when one
  // is on the device, and restarts the app (true); false when there is none.
  std::function<bool()> FallBackToStartedContent;
  // Opens onboarding or the main screen once the main scene is loaded.
  std::function<void()> OpenFirstScreen;

  // ---- the game manager (client/startup/game_manager)
  // Focus was lost: the local notifications are rescheduled.
  std::function<void()> OnFocusLost;
  // Stores an attribution user property.
  std::function<void(const std::string& property, const std::string& value)> SetUserProperty;

  // ---- the main screen's tab bar (client/ui/main_top_tab_ctl)
  // Locked photos of the matched characters (the chats badge). Empty: 0.
  std::function<int()> ChatsBadgeCount;
  // A rewarded advert can still be claimed today (the shop badge). Empty: no badge.
  std::function<bool()> ShopBadgeOn;
  // The daily reward can be claimed (its window is offered).
  std::function<bool()> CanClaimDailyReward;
  // Opens the shop page without its back button.
  std::function<void()> ShowShopPage;

  // ---- advertising and notifications (client/services)
  // Opens the window "RewardAdPopUI". Empty: the pop-up cannot open and is not marked shown.
  std::function<void()> OpenRewardAdPopUI;
  // Runs after the local notifications were scheduled (the in-app banner for due ones).
  std::function<void()> AfterPushSchedule;

  // ---- onboarding (client/characters/ui/starter_ui_ctl)
  // The player's name was stored: the AI characters' prompts pick it up.
  std::function<void()> OnNameStored;

  // ---- the message list (client/story/ui)
  // The advertising service's banner switch, clearing it, and the promoted store page.
  // Empty: no banner.
  std::function<bool()> ShouldShowBanner;
  std::function<void()> ClearBanner;
  std::function<void()> OpenPromotedStore;
  // The AI conversation's last line for a character, "" when there is none. Empty: an AI
  // row keeps its text.
  std::function<std::string(const RoleModel& role)> LastAiChatText;
};

// The app's one set of hooks.
AppHooks& Hooks();

}  // namespace solvane
