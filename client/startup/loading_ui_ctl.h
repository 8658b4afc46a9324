#pragma once
// The loading window ("LoadingUi") and the asynchronous start-up routine it runs: update the
// content package, load the player's document and the shop settings, check the version,
// initialise every manager in a fixed order, and leave for the main scene.
//
// Start-up waits on this screen when no version of the content was ever fully downloaded on
// this device and the update fails (a first launch offline, or a download that stopped
// part-way: only a complete download counts as the first update). It shows the hint
// "Network error, try again later", keeps the bar, names what failed ("FailureText") and
// offers "RetryButton"; it also tries again by itself (after 5 s, doubling to 1 min, and at
// once when the app regains focus) until the update succeeds. A returning player whose
// update fails starts on the complete earlier version. Two dead ends remain: a newer version
// in the store (the upgrade window), and a start-up load that fails (the shop settings, a
// manager's configuration: logged, and named on the screen in plain words; the window stays).
#include <functional>
#include <string>
#include <vector>

#include "client/ui/ui_base.h"
#include "engine/task/scheduler.h"
#include "engine/task/task.h"

namespace solvane {

class ProgressViewController;

class LoadingUiCtl : public UiController {
 public:
  static constexpr const char* KeyNameIsOnceUpdateData = "KeyName_IsOnceUpdateData";

  // The routine reaches the rest of the app through Hooks() (client/core/app_hooks.h):
  // the package update, the managers' initialisation, hints, analytics and the first screen.


  int _playMode = 2;
  int _totalDownloadCount = 0;
  int64_t _totalDownloadBytes = 0;
  bool _isCompleteUpdateCatalog = false;
  bool _checkedUpdate = false;
  std::string _failure;                  // what the last update attempt could not do, in plain words
  std::vector<std::string> _failedFiles;  // the files the last download could not fetch
  // Pauses before the update is tried again by itself (real seconds).
  static constexpr double kFirstRetrySeconds = 5;
  static constexpr double kMaxRetrySeconds = 60;

  void OnCreateWindow() override;
  void OnCloseWindow(bool destroy) override;
  ~LoadingUiCtl() override;
  void Update() override;
  engine::Task<void> LoadAsyncData();
  static bool HasOnceUpdateData();
  static void SetHasOnceUpdateData(bool on);
  void LoadMain();
  ProgressViewController* Progress() const;
  // "Network error…" dead end reached.
  bool StoppedOnNetworkError() const { return _stoppedOnNetwork; }
  // Update attempts so far (1 after the first).
  int UpdateAttempts() const { return _attempts; }
  // The Retry button: tries the update again now.
  void Retry();
  bool Finished() const { return _finished; }
  // A start-up load failed (named on the screen in "FailureText").
  bool StoppedOnLoadFailure() const { return _stoppedOnLoad; }

  // Download callbacks (the package updater calls them).
  void OnStartDownloadFileFunction(const std::string& filename, int64_t sizebytes);
  void OnDownloadOverFunction(bool issucceed);
  void OnDownloadProgressUpdateFunction(int totaldownloadcount, int currentdownloadcount, int64_t totaldownloadbytes,
                                        int64_t currentdownloadbytes);
  void OnDownloadErrorFunction(const std::string& filename, const std::string& error);

 private:
  engine::Handle<ProgressViewController> _progressViewController;
  void ShowFailure(const std::string& text);
  // A load of start-up failed: logged with `detail`, the screen says `sentence`.
  void StopOnLoadFailure(const std::string& sentence, const std::string& detail);

  bool _stoppedOnNetwork = false;
  bool _retryNow = false;
  bool _stoppedOnLoad = false;
  bool _retryByPlayer = false;
  bool _analyticsUp = false;
  double _retryAt = 0;  // real time of the next attempt by itself
  int _attempts = 0;
  uint64_t _focusListener = 0;
  bool _finished = false;
};

class ForceUpgradeUiCtl : public UiController {
 public:
  static std::string UpgradeUrl;
  void OnCreateWindow() override;
  void OnUpgradeBtnClick();
};

}  // namespace solvane
