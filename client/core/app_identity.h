#pragma once
// The app's identity as main hands it to the engine (engine::AppInfo::Set): its name, package
// identifier, version and data folder name. Tests that need the app's own values set this too.
#include "engine/platform/app_info.h"

namespace solvane {

inline engine::AppIdentity AppIdentity() { return {"Solvane", "com.quarnix.ai.solvane", "1.3.1", "solvane"}; }

}  // namespace solvane
