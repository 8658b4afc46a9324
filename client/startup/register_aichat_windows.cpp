/*
 * Registers the AI chat under the names its layouts use: window controllers in
 * UiControllerRegistry, components in ComponentRegistry. The strings are lookup keys, so they must
 * stay equal to those in the layouts.
 */
#include "client/startup/register_aichat_windows.h"

#include <functional>
#include <string>

#include "client/aichat/ai_recent_chat_manager.h"
#include "client/aichat/audio_manager.h"
#include "client/aichat/ui/ai_chat_ui_ctl.h"
#include "client/aichat/ui/level_up_ui_ctl.h"
#include "client/aichat/ui/play_audio_dialog.h"
#include "client/aichat/ui/play_pause_btn.h"
#include "client/characters/role_model.h"
#include "client/core/app_hooks.h"
#include "client/ui/ui_controller_registry.h"
#include "engine/ui/component_registry.h"

namespace solvane {

void RegisterAIChatWindows() {
  UiControllerRegistry::Register<AIChatUiCtl>("AIChatUiCtl");
  UiControllerRegistry::Register<LevelUpUiCtl>("LevelUpUiCtl");
  auto& r = engine::ComponentRegistry::Instance();
  // The empty function means that no property reader is supplied for this component or the two
  // below.
  r.Register<AudioManager>("AudioManager", std::function<void(AudioManager&, const engine::PropertyReader&)>{});
  r.Register<PlayAudioDialog>("PlayAudioDialog", std::function<void(PlayAudioDialog&, const engine::PropertyReader&)>{});
  r.Register<PlayPauseBtn>("PlayPauseBtn", std::function<void(PlayPauseBtn&, const engine::PropertyReader&)>{});
  // The manager is fetched when the hook is called, not here. Conversations are keyed by the
  // role's Id as text, so Id 12 looks up "12".
  Hooks().LastAiChatText = [](const RoleModel& role) {
    return AIRecentChatManager::Instance().GetLastChat(std::to_string(role.Id));
  };
}

}  // namespace solvane
