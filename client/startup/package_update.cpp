/*
 * Runs the content update as two chained coroutines and keeps the bookkeeping that lets a device
 * go back from content that failed to start. UpdateCatalog sets up the package once, and
 * UpdateInitializedCatalog fetches version, manifest and files, both on a first attempt and on a
 * retry. Results travel back through fields of the loading window, which LoadAsyncData waits on
 * and then reads. The window can be destroyed during a wait, so both coroutines hold a handle to
 * it and test that handle before touching the window again. FallBackToStartedContent and
 * ContentVersionToTake share one preference: the first writes it, the second reads it on a later
 * update.
 */
#include "client/startup/package_update.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/core/app_config.h"
#include "client/core/app_hooks.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/resource_manager.h"
#include "client/startup/loading_ui_ctl.h"
#include "engine/assets/package_downloader.h"
#include "engine/assets/package_services.h"
#include "engine/assets/package_system.h"
#include "engine/core/log.h"
#include "engine/platform/app_info.h"
#include "engine/prefs/prefs.h"

namespace solvane {

std::string ContentVersionToTake(engine::AssetPackage& package, const std::string& newest) {
  // Only an exact match with the refused version holds the update back. With "12" refused and "11"
  // started before, a server offering "12" yields "11", while a later "13" is taken up as usual.
  if (newest != engine::Prefs::Instance().GetString(kRefusedContentVersionKey)) return newest;
  std::string started = package.StartedVersion();
  if (started.empty() || started == newest) return newest;
  engine::Log::Warning("content version {} failed to start here before; starting on {}", newest, started);
  return started;
}

// Changes nothing in the running session: it only writes the preference, which
// ContentVersionToTake consults on the next update. Once the started version is itself the active
// one this returns false, so a failure there cannot refuse the version being fallen back to.
bool FallBackToStartedContent() {
  engine::AssetPackage* p = engine::PackageSystem::DefaultPackage();
  if (!p) return false;
  const std::string active = p->ActiveVersion(), started = p->StartedVersion();
  if (started.empty() || started == active) return false;
  auto& prefs = engine::Prefs::Instance();
  prefs.SetString(kRefusedContentVersionKey, active);
  prefs.Save();
  engine::Log::Error("content version {} failed to start; the app starts again on version {}", active, started);
  return true;
}

// Joined without adding a separator, so the configured base URL has to end in "/".
std::string RootURL() { return AppConfig::Current().ContentBaseUrl + "Solvane/Release/"; }

// An identifier not listed here gives an empty folder, which leaves the host at the release root
// itself.
std::string PerAppFolder(const std::string& id) {
  if (id == "com.quarnix.ai.solvane") return "Android-1.3.1";
  if (id == "com.quarnix.amoreth") return "Android-1.3.5";
  return "";
}

namespace {

void Event(const std::string& name, const std::string& key = {}, const std::string& value = {}) {
  if (Hooks().LogEvent) Hooks().LogEvent(name, key, value);
}

// Loads go to the package from now on.
void ServeLoadsFromPackage(engine::AssetPackage* package) {
  LoadManager::Source s;
  // The address is taken by value because a coroutine keeps its own copy of such parameters across
  // the wait; a reference could dangle. The package is captured as a raw pointer, so it must
  // outlive the source installed here. A failed load turns into an empty optional, or a null
  // picture below, without its error text.
  s.loadText = [package](std::string address) -> engine::Task<std::optional<std::string>> {
    engine::AssetLoad<std::string> r = co_await package->LoadText(address);
    if (!r) co_return std::nullopt;
    co_return std::move(r.value);
  };
  s.loadPicture = [package](std::string address) -> engine::Task<engine::TexturePtr> {
    engine::AssetLoad<engine::TexturePtr> r = co_await package->LoadPicture(address);
    if (!r) co_return nullptr;
    co_return r.value;
  };
  LoadManager::Instance().SetSource(std::move(s));
}

// The end step: reached after every download, and when nothing needed downloading.
void EndStep(LoadingUiCtl& w) {
  // The first flag ends the wait in LoadAsyncData; the second makes it record that this device has
  // had a full update. Failure paths set only the first.
  w._isCompleteUpdateCatalog = true;
  w._checkedUpdate = true;
}

}  // namespace

engine::Task<void> UpdateCatalog(LoadingUiCtl& w) {
  engine::Handle<LoadingUiCtl> self = w.HandleAs<LoadingUiCtl>();
  const AppConfig& cfg = AppConfig::Current();
  // The error callback only appends to the list, so files that failed in an earlier attempt would
  // be counted again if this were not cleared. UpdateInitializedCatalog does not clear it itself.
  w._failure.clear();
  w._failedFiles.clear();
  engine::PackageSystem::Initialize();
  // A retry goes on with the package set up by the first attempt.
  if (engine::AssetPackage* existing = engine::PackageSystem::GetPackage(LoadManager::kPackageName);
      existing && existing->IsInitialized()) {
    co_await UpdateInitializedCatalog(w, *existing);
    co_return;
  }
  engine::AssetPackage& package = engine::PackageSystem::CreatePackage(LoadManager::kPackageName);
  engine::PackageSystem::SetDefaultPackage(package);
  ServeLoadsFromPackage(&package);

  w._playMode = cfg.PackagePlayMode;
  engine::PackageSettings settings;
  std::string builtin = ResourceManager::ResourcesRoot() + "/Packages/" + LoadManager::kPackageName;
  // The cast keeps the low eight bits of the configured number: 300 would become 44.
  auto decryption = std::make_shared<engine::GameDecryptionServices>(static_cast<uint8_t>(cfg.ScrambleKey));
  if (w._playMode == 2) {
    std::string id = engine::AppInfo::Identifier();
    engine::Log::Info("{}", id);
    // Root and folder join into one address, ending for instance in
    // "Solvane/Release/Android-1.3.1". It is passed below for both addresses of the remote
    // services.
    std::string host = RootURL() + PerAppFolder(id);
    settings.mode = engine::PackageMode::Remote;
    settings.query = std::make_shared<engine::GameQueryServices>(ResourceManager::ResourcesRoot() + "/BuildinFileManifest.json");
    settings.decryption = decryption;
    settings.remote = std::make_shared<engine::RemoteServices>(host, host);
    settings.builtinFolder = builtin;
  } else if (w._playMode == 1) {
    settings.mode = engine::PackageMode::Offline;
    settings.decryption = decryption;
    settings.builtinFolder = builtin;
  } else {
    settings.mode = engine::PackageMode::Simulated;
    settings.sourceFolder = cfg.PackageSourceDir.empty() ? std::string(SOLVANE_SOURCE_PACKAGE_DIR) : cfg.PackageSourceDir;
  }
  co_await package.Initialize(settings);  // the result is not examined
  // `w` is a plain reference and dangles once the window is gone, so the handle decides whether
  // the routine may go on.
  if (!self) co_return;
  co_await UpdateInitializedCatalog(w, package);
}

engine::Task<void> UpdateInitializedCatalog(LoadingUiCtl& w, engine::AssetPackage& package) {
  engine::Handle<LoadingUiCtl> self = w.HandleAs<LoadingUiCtl>();
  engine::VersionStatus version = co_await package.FetchVersion(false, 15);
  if (!self) co_return;
  if (!version) {
    engine::Log::Error("{}", version.error);
    Event("HotfixUpdateVersionFail");
    w._failure = "The content server could not be reached.";
    // Ends the wait while `_checkedUpdate` stays false, which sends LoadAsyncData down its network
    // error branch, where it either starts on complete earlier content or offers the retry.
    w._isCompleteUpdateCatalog = true;
    co_return;
  }
  Event("HotfixUpdateVersionSuccess");
  engine::Log::Info("Updated package Version : {}", version.version);

  // From here on the wanted version can be older than the one the server just reported.
  const std::string wanted = ContentVersionToTake(package, version.version);
  engine::PackageStatus manifest = co_await package.FetchManifest(wanted, 15);
  if (!self) co_return;
  if (!manifest) {
    engine::Log::Error("{}", manifest.error);
    Event("HotfixUpdateManifestFail");
    w._failure = "The list of content files could not be fetched.";
    w._isCompleteUpdateCatalog = true;
    co_return;
  }
  Event("HotfixUpdateManifestSuccess");

  // Download().
  std::unique_ptr<engine::PackageDownloader> downloader = package.MakeDownloader(5, 1, 60);
  if (!downloader || downloader->TotalDownloadCount() == 0) {
    engine::Log::Info("没有需要下载的资源");
    EndStep(w);
    co_return;
  }
  w._totalDownloadCount = downloader->TotalDownloadCount();
  w._totalDownloadBytes = downloader->TotalDownloadBytes();
  // Bytes are divided twice by 1024 as floats, so fractions survive: 1572864 bytes are reported as
  // "1.5MB".
  Event("NeedDownloadAsset", "AssetSize",
        fmt::format("{}MB", static_cast<float>(w._totalDownloadBytes) / 1024.f / 1024.f));
  // The callbacks capture the handle and not `w`, since they can arrive after the window has
  // closed; they then do nothing. They are attached before Begin() so that no early event is
  // missed.
  downloader->OnStartDownloadFile = [self](const std::string& f, int64_t size) {
    if (LoadingUiCtl* win = self.get()) win->OnStartDownloadFileFunction(f, size);
  };
  downloader->OnDownloadOver = [self](bool ok) {
    if (LoadingUiCtl* win = self.get()) win->OnDownloadOverFunction(ok);
  };
  downloader->OnDownloadProgress = [self](int tc, int cc, int64_t tb, int64_t cb) {
    if (LoadingUiCtl* win = self.get()) win->OnDownloadProgressUpdateFunction(tc, cc, tb, cb);
  };
  downloader->OnDownloadError = [self](const std::string& f, const std::string& e) {
    if (LoadingUiCtl* win = self.get()) win->OnDownloadErrorFunction(f, e);
  };
  downloader->Begin();
  // The downloader is owned by this coroutine's frame, which keeps it alive through the wait.
  bool ok = co_await downloader->WaitDone();
  if (!self) co_return;
  if (ok) {
    engine::Log::Info("更新成功");
    Event("HotfixUpdateSuccess");
    EndStep(w);
  } else {
    engine::Log::Info("更新失败");
    Event("HotfixUpdateFail");
    // Only a complete download is an update: a partial one leaves the version unfinished.
    std::string names;
    // Names at most three files to keep the message short. With four failures out of 20 the result
    // reads "4 of 20 content files could not be downloaded (a, b, c, …)."
    for (size_t i = 0; i < w._failedFiles.size() && i < 3; ++i) names += (i ? ", " : "") + w._failedFiles[i];
    if (w._failedFiles.size() > 3) names += ", …";
    // A download can fail without any file having been reported; the count is then raised to 1 and
    // the bracket with names is left out.
    w._failure = fmt::format("{} of {} content files could not be downloaded{}.", std::max<size_t>(w._failedFiles.size(), 1),
                             w._totalDownloadCount, names.empty() ? "" : " (" + names + ")");
    w._isCompleteUpdateCatalog = true;
  }
}

}  // namespace solvane
