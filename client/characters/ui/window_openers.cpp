/*
 * Picks the way to open the shop and chat windows at compile time: with the matching SOLVANE_HAVE_
 * macro the window's own Open is called, otherwise UiManager opens it by name. Callers use the
 * same functions in both builds.
 */
#include "client/characters/ui/window_openers.h"

#include "client/characters/role_manager.h"
#include "client/ui/ui_manager.h"

#if defined(SOLVANE_HAVE_CHATTING_UI)
#include "client/story/ui/chatting_ui_ctl.h"
#endif
#if defined(SOLVANE_HAVE_AI_CHAT_UI)
#include "client/aichat/ui/ai_chat_ui_ctl.h"
#endif
#if defined(SOLVANE_HAVE_SHOP_UI)
#include "client/economy/ui/shop_ui_ctl.h"
#endif

namespace solvane {

void OpenShopWithBack() {
#if defined(SOLVANE_HAVE_SHOP_UI)
  ShopUiCtl::Open(true);
#else
  UiManager::Instance().OpenNormalWindow("ShopUi");
#endif
}

namespace {
void OpenStoryChat(const std::string& roleName) {
#if defined(SOLVANE_HAVE_CHATTING_UI)
  ChattingUiCtl::Open(roleName);
#else
  // The name is passed as the only argument, as a std::string, so a receiver must cast to exactly
  // that type.
  UiManager::Instance().OpenNormalWindow("ChattingUi", nullptr, UiArgs{roleName});
#endif
}

void OpenAiChat(const std::string& roleName) {
#if defined(SOLVANE_HAVE_AI_CHAT_UI)
  AIChatUiCtl::Open(roleName);
#else
  UiManager::Instance().OpenNormalWindow("AIChatUi", nullptr, UiArgs{roleName});
#endif
}
}  // namespace

// A name without a model falls through to the story chat, because only a model that reports IsAI
// leads to the AI chat.
void OpenRoleChat(const std::string& roleName) {
  RoleModelPtr model = RoleManager::Instance().GetRoleModel(roleName);
  if (model && model->IsAI()) OpenAiChat(roleName);
  else OpenStoryChat(roleName);
}

UiBase* StoryChatWindow() { return UiManager::Instance().Find("ChattingUi"); }

}  // namespace solvane
