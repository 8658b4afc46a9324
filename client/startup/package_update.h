#pragma once
// The content package at start-up: initialise "HotFixPackage" in the configured mode, ask the
// content server for the newest version and its manifest, download what the cache lacks with
// the loading window's progress bar, and serve LoadManager's loads from the package.
#include <string>

#include "engine/task/task.h"

namespace engine {
class AssetPackage;
}

namespace solvane {

class LoadingUiCtl;

// The preference naming a content version that failed to start on this device.
inline constexpr const char* kRefusedContentVersionKey = "ContentVersionRefused";

// When the content in use is not the version that started last time (still kept in the
// cache), records it as refused so the next start-up goes back to the started one, and
// returns true; false when there is nothing to go back to.
bool FallBackToStartedContent();
// The version the update takes up when the server's newest is `newest`: the newest, unless it
// failed to start on this device and the version that started before is still here.
std::string ContentVersionToTake(engine::AssetPackage& package, const std::string& newest);

// The release root on the content server: the content base URL + "Solvane/Release/".
std::string RootURL();
// The per-app folder of the release root for a package identifier ("Android-1.3.1" for ours).
std::string PerAppFolder(const std::string& packageIdentifier);

// The whole update routine; sets the window's `_isCompleteUpdateCatalog` as it ends, whatever
// happened, and `_checkedUpdate` only when the newest version is now fully on the device
// (or nothing needed downloading); otherwise `_failure` says in plain words what failed. A
// second run (a retry) reuses the package the first one set up.
engine::Task<void> UpdateCatalog(LoadingUiCtl& window);
// The version, manifest and download steps on a package already set up.
engine::Task<void> UpdateInitializedCatalog(LoadingUiCtl& window, engine::AssetPackage& package);

}  // namespace solvane
