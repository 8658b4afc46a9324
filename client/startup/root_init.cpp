/*
 * Chains the first two scenes: RootInit ends by loading "Loading", whose own component then opens
 * the loading window.
 */
#include "client/startup/root_init.h"

#include "client/startup/game_manager.h"
#include "client/core/ui_util.h"
#include "client/ui/ui_manager.h"
#include "engine/platform/app_info.h"
#include "engine/scene/scene.h"

namespace solvane {

void RootInit::Start() {
  UiUtil::SetText(&node(), "AppVersion", std::string("version:") + engine::AppInfo::Version());
  // Called before the scene change, so the loading window opens after this call.
  GameManager::Instance().InitializeSDK();
  engine::SceneManager::Instance().LoadScene("Loading");
}

void Loading::Start() { UiManager::Instance().OpenPopWindow("LoadingUi"); }

}  // namespace solvane
