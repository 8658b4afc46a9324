#pragma once
// The loading window ("LoadingUi") and the asynchronous start-up routine it runs: update the
// content package, load the player's document and the shop settings, check the version,
// initialise every manager in a fixed order, and leave for the main scene.
//
// Three dead ends stop start-up on this screen: no successful update ever on this device and
// the update failing (the network-error hint), a newer version in the store (the upgrade
// window), and an exception escaping an awaited load (logged; the window stays).
#include <functional>
#include <string>

#include "client/ui/ui_base.h"
#include "engine/task/scheduler.h"
#include "engine/task/task.h"

namespace solvane {

class ProgressViewController;

class LoadingUiCtl : public UiController {
 public:
  static constexpr const char* KeyNameIsOnceUpdateData = "KeyName_IsOnceUpdateData";

  // Updates the package and reports through the window's flags and callbacks. Installed by
  // the content-package wiring; the default serves the package straight from its source
  // folder (simulated mode) and always succeeds.
  static std::function<engine::Task<void>(LoadingUiCtl&)> UpdateCatalogRoutine;
  // The managers' initialisation of phase three, in order (installed at start-up).
  static std::function<engine::Task<void>()> InitManagers;
  // Shows a toast (the hint window) and logs analytics events; wired at start-up.
  static std::function<void(const std::string&)> ShowHint;
  static std::function<void(const std::string& name, const std::string& paramKey, const std::string& paramValue)> LogEvent;
  // Brings up the analytics events (user properties, first-launch time, install referrer).
  static std::function<void()> LogEventManagerInit;
  // Opens onboarding or the main screen once the main scene is loaded.
  static std::function<void()> OpenFirstScreen;

  int _playMode = 2;
  int _totalDownloadCount = 0;
  int64_t _totalDownloadBytes = 0;
  bool _isCompleteUpdateCatalog = false;
  bool _checkedUpdate = false;

  void OnCreateWindow() override;
  engine::Task<void> LoadAsyncData();
  static bool HasOnceUpdateData();
  static void SetHasOnceUpdateData(bool on);
  void LoadMain();
  ProgressViewController* Progress() const;
  // "Network error…" dead end reached.
  bool StoppedOnNetworkError() const { return _stoppedOnNetwork; }
  bool Finished() const { return _finished; }

  // Download callbacks (the package updater calls them).
  void OnStartDownloadFileFunction(const std::string& filename, int64_t sizebytes);
  void OnDownloadOverFunction(bool issucceed);
  void OnDownloadProgressUpdateFunction(int totaldownloadcount, int currentdownloadcount, int64_t totaldownloadbytes,
                                        int64_t currentdownloadbytes);
  void OnDownloadErrorFunction(const std::string& filename, const std::string& error);

 private:
  engine::Handle<ProgressViewController> _progressViewController;
  engine::TaskHandle _routine;
  bool _stoppedOnNetwork = false;
  bool _finished = false;
};

class ForceUpgradeUiCtl : public UiController {
 public:
  static std::string UpgradeUrl;
  void OnCreateWindow() override;
  void OnUpgradeBtnClick();
};

}  // namespace solvane
