#pragma once
// The content package at start-up: initialise "HotFixPackage" in the configured mode, ask the
// content server for the newest version and its manifest, download what the cache lacks with
// the loading window's progress bar, and serve LoadManager's loads from the package.
#include <string>

#include "engine/task/task.h"

namespace solvane {

class LoadingUiCtl;

// The release root on the content server: the content base URL + "Solvane/Release/".
std::string RootURL();
// The per-app folder of the release root for a package identifier ("Android-1.3.1" for ours).
std::string PerAppFolder(const std::string& packageIdentifier);

// The whole update routine; sets the window's `_isCompleteUpdateCatalog` and `_checkedUpdate`
// as it ends, whatever happened.
engine::Task<void> UpdateCatalog(LoadingUiCtl& window);

}  // namespace solvane
