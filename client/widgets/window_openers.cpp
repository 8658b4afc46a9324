/*
 * Opens or looks up windows by name through UiManager, handing arguments over in UiArgs.
 */
#include "client/widgets/window_openers.h"

#include "client/characters/role_manager.h"
#include "client/ui/ui_manager.h"

namespace solvane {

namespace {
// Onboarding reads its first argument as the panel to show; 1 is its name panel.
constexpr int kStarterNamePanel = 1;

void OpenChat(const char* window, const std::string& roleName) {
  auto& ui = UiManager::Instance();
  // Without a tab bar there is nothing to close and the chat still opens.
  if (UiBase* tab = ui.Find("MainTopTab")) tab->CloseWindow(false);
  ui.OpenNormalWindow(window, nullptr, UiArgs{roleName});
}
}  // namespace

void OpenShopWithBack() { UiManager::Instance().OpenNormalWindow("ShopUi", nullptr, UiArgs{true}); }

void OpenRoleChat(const std::string& roleName) {
  RoleModelPtr model = RoleManager::Instance().GetRoleModel(roleName);
  // A name with no model counts as not AI and gets the story chat; the null test must come before
  // IsAI.
  OpenChat(model && model->IsAI() ? "AIChatUi" : "ChattingUi", roleName);
}

void OpenNameEditor() { UiManager::Instance().OpenPopWindow("StarterUi", nullptr, UiArgs{kStarterNamePanel}); }

UiBase* StoryChatWindow() { return UiManager::Instance().Find("ChattingUi"); }

}  // namespace solvane
