#include "client/startup/loading_ui_ctl.h"

#include <fmt/format.h>

#include "client/core/app_config.h"
#include "client/core/app_hooks.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/startup/progress_view_controller.h"
#include "client/startup/version_check.h"
#include "client/core/ui_util.h"
#include "client/data/user_data_manager.h"
#include "client/economy/shop_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/app_info.h"
#include "engine/platform/system_url.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene.h"
#include "engine/task/tasks.h"

namespace solvane {

std::string ForceUpgradeUiCtl::UpgradeUrl;

namespace {
// Set when the app regains focus: a waiting retry goes ahead at once.
bool& FocusRegained() {
  static bool on = false;
  return on;
}

void Event(const std::string& name, const std::string& key = {}, const std::string& value = {}) {
  if (Hooks().LogEvent) Hooks().LogEvent(name, key, value);
}

// Serves the package straight from its source folder: nothing to download.
engine::Task<void> SimulatedUpdate(LoadingUiCtl& w) {
  std::string dir = AppConfig::Current().PackageSourceDir;
  if (dir.empty()) dir = std::string(SOLVANE_SOURCE_PACKAGE_DIR);
  LoadManager::Instance().UseFolder(dir);
  DebugUtil::Log("没有需要下载的资源");
  w._isCompleteUpdateCatalog = true;
  w._checkedUpdate = true;
  co_return;
}
}  // namespace

void LoadingUiCtl::OnCreateWindow() {
  UiUtil::SetText(&node(), "AppVersion", std::string("version:") + engine::AppInfo::Version());
  UiUtil::SetActive(&node(), "FailureText", false);
  UiUtil::SetActive(&node(), "RetryButton", false);
  BindEvent("RetryButton", nullptr, [this](engine::Node*) { Retry(); });
  // Coming back to the app is when the network is most likely back.
  _focusListener = engine::Lifecycle::OnFocus([](bool focused) {
    if (focused) FocusRegained() = true;
  });
  if (engine::Node* bar = node().Find("ProgressBar"))
    if (auto* pv = bar->GetOrAddComponent<ProgressViewController>()) {
      _progressViewController = pv->HandleAs<ProgressViewController>();
      pv->SetProgress(0.1f, 1);
    }
  // Not kept here: a routine still waiting for a retry when the window goes is ended by the
  // scheduler (it is bound to the window), never from inside the window's destructor.
  engine::SpawnBound(Lifetime(), LoadAsyncData(), "LoadAsyncData");
}

ProgressViewController* LoadingUiCtl::Progress() const { return _progressViewController.get(); }

void LoadingUiCtl::OnCloseWindow(bool) {
  engine::Lifecycle::Unsubscribe(_focusListener);
  _focusListener = 0;
}

LoadingUiCtl::~LoadingUiCtl() {
  engine::Lifecycle::Unsubscribe(_focusListener);
}

void LoadingUiCtl::Retry() {
  Event("ClickLoadingRetry");
  _retryNow = true;
  _retryByPlayer = true;
}

void LoadingUiCtl::StopOnLoadFailure(const std::string& sentence, const std::string& detail) {
  engine::Log::Error("start-up stopped: {}", detail);
  Event("LoadingStepFailed", "error", detail.substr(0, 200));
  // The newest content may be what fails: go back to the version that started last time.
  if (Hooks().FallBackToStartedContent && Hooks().FallBackToStartedContent()) {
    ShowFailure("Starting again on the content that worked before…");
    return;
  }
  ShowFailure(sentence + " Please restart the app.");
  _stoppedOnLoad = true;
}

void LoadingUiCtl::ShowFailure(const std::string& text) {
  UiUtil::SetText(&node(), "FailureText", text);
  UiUtil::SetActive(&node(), "FailureText", !text.empty());
}

// Stopped for want of content: the Retry button, focus regained or the end of the pause
// (which grows with each attempt) starts the update again.
void LoadingUiCtl::Update() {
  if (!_stoppedOnNetwork) return;
  if (!_retryNow && !FocusRegained() && engine::RealClock::Now() < _retryAt) return;
  _stoppedOnNetwork = false;
  UiUtil::SetActive(&node(), "RetryButton", false);
  if (auto* pv = Progress()) pv->SetProgress(0.1f, 1);
  engine::SpawnBound(Lifetime(), LoadAsyncData(), "LoadAsyncData");
}

bool LoadingUiCtl::HasOnceUpdateData() { return engine::Prefs::Instance().GetInt(KeyNameIsOnceUpdateData, 0) > 0; }

void LoadingUiCtl::SetHasOnceUpdateData(bool on) {
  auto& p = engine::Prefs::Instance();
  p.SetInt(KeyNameIsOnceUpdateData, on ? 1 : 0);
  p.Save();
}

engine::Task<void> LoadingUiCtl::LoadAsyncData() {
  engine::Handle<LoadingUiCtl> self = HandleAs<LoadingUiCtl>();
  // The routine starts while the window is still being created; let the window manager
  // finish registering and showing it before anything can close it.
  co_await engine::NextFrame();
  if (!self) co_return;
  // Phase one: the content package. When it fails and nothing complete is here, the routine
  // ends waiting on this screen; Update() starts it again (Retry, focus, or the pause).
  _isCompleteUpdateCatalog = false;
  _checkedUpdate = false;
  _retryNow = false;
  ++_attempts;
  const bool byPlayer = _retryByPlayer;
  _retryByPlayer = false;
  if (Hooks().UpdateCatalogRoutine) co_await Hooks().UpdateCatalogRoutine(*this);
  else co_await SimulatedUpdate(*this);
  auto updateEnded = [self] { return !self || self->_isCompleteUpdateCatalog; };
  co_await engine::WaitUntil(updateEnded);
  if (!self) co_return;
  if (!_analyticsUp && Hooks().LogEventManagerInit) Hooks().LogEventManagerInit();
  _analyticsUp = true;
  if (!_checkedUpdate) {
    // The hint after the first attempt and after the player's own retries (not every quiet one).
    if ((_attempts == 1 || byPlayer) && Hooks().ShowHint) Hooks().ShowHint("Network error, try again later");
    Event("PreloadAssetFailed", "hasOnceUpdateData", HasOnceUpdateData() ? "true" : "false");
    if (!HasOnceUpdateData() || (Hooks().HasCompleteContent && !Hooks().HasCompleteContent())) {
      _stoppedOnNetwork = true;
      ShowFailure(_failure.empty() ? std::string("The content could not be downloaded.") : _failure);
      UiUtil::SetActive(&node(), "RetryButton", true);
      _retryAt = engine::RealClock::Now() + std::min(kFirstRetrySeconds * (1 << std::min(_attempts - 1, 8)), kMaxRetrySeconds);
      FocusRegained() = false;
      co_return;
    }
  }
  ShowFailure({});
  UiUtil::SetActive(&node(), "RetryButton", false);
  if (_checkedUpdate) SetHasOnceUpdateData(true);
  Event("PreloadAssetSuccess");
  if (auto* pv = Progress()) pv->SetProgress(1, 1);

  // Phase two: the player's document and the shop settings.
  if (!UserDataManager::LoadLocalData()) UserDataManager::CheckSave();
  if (auto notice = UserDataManager::TakeRecoveryNotice(); notice && Hooks().ShowHint) Hooks().ShowHint(*notice);
  ShopManager::Instance().Init();
  std::string failed;
  try {
    co_await ShopManager::Instance().LoadShopGoodsAsync();
  } catch (const std::exception& e) {
    failed = std::string("the shop settings could not be loaded: ") + e.what();
  }
  if (!self) co_return;
  if (!failed.empty()) co_return StopOnLoadFailure("The shop settings could not be loaded.", failed);

  // The version check.
  const PremiumConfig& pc = ShopManager::Instance().PremiumConfigs;
  if (pc.CheckUpdate == 1) {
    bool newer = co_await CheckVersion(pc.CheckUpdateUrl_iOS, engine::AppInfo::Version());
    if (!self) co_return;
    if (newer) {
      ForceUpgradeUiCtl::UpgradeUrl = pc.UpgradeUrl_iOS;
      UiManager::Instance().OpenPopWindow("ForceUpgradeUi");
      co_return;
    }
  }

  // Phase three: every manager, strictly in order.
  try {
    if (Hooks().InitManagers) co_await Hooks().InitManagers();
  } catch (const std::exception& e) {
    failed = e.what();
  }
  if (!self) co_return;
  if (!failed.empty()) co_return StopOnLoadFailure("The app's content could not be loaded.", failed);
  if (Hooks().OnStarted) Hooks().OnStarted();
  LoadMain();
  _finished = true;
}

void LoadingUiCtl::LoadMain() {
  UiManager::Instance().CloseWindow("LoadingUi", true);
  try {
    engine::SceneManager::Instance().LoadScene("Main");
    DebugUtil::Log("loadmain");
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
  }
  DebugUtil::Log("StarterUi");
  try {
    if (Hooks().OpenFirstScreen) Hooks().OpenFirstScreen();
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
  }
}

void LoadingUiCtl::OnStartDownloadFileFunction(const std::string& filename, int64_t sizebytes) {
  engine::Log::Info("开始下载:{},文件大小:{}", filename, sizebytes);
}

void LoadingUiCtl::OnDownloadOverFunction(bool ok) { engine::Log::Info("下载{}", ok ? "成功" : "失败"); }

void LoadingUiCtl::OnDownloadProgressUpdateFunction(int totalCount, int currentCount, int64_t totalBytes, int64_t currentBytes) {
  engine::Log::Info("文件总数:{},已下载文件数:{},下载总大小:{},已下载大小:{}", totalCount, currentCount, totalBytes, currentBytes);
  if (auto* pv = Progress(); pv && totalBytes > 0)
    pv->SetProgress(static_cast<float>(currentBytes) / static_cast<float>(totalBytes), 1);
}

void LoadingUiCtl::OnDownloadErrorFunction(const std::string& filename, const std::string& error) {
  engine::Log::Error("下载出错:文件名:{},错误信息:{}", filename, error);
  _failedFiles.push_back(filename);
  Event("DownloadAssetFail", "name", filename);
}

void ForceUpgradeUiCtl::OnCreateWindow() {
  BindEvent("UpgradeButton", nullptr, [this](engine::Node*) { OnUpgradeBtnClick(); });
  Event("ShowForceUpdate");
}

void ForceUpgradeUiCtl::OnUpgradeBtnClick() {
  Event("ClickForceUpdate");
  engine::SystemUrl::Open(UpgradeUrl);
}

}  // namespace solvane
