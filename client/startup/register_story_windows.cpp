/*
 * Registers the scripted chat's controllers and components by name, then connects the chat to the
 * rest of the app. Other code reaches it through two callbacks: a hook that counts locked photos
 * for the badge, and the opener that MessageHandlerManager uses to show a character's chat.
 */
#include "client/startup/register_story_windows.h"

#include "client/characters/role_match_manager.h"
#include "client/core/app_hooks.h"
#include "client/data/chatting_record_system.h"
#include "client/story/message_handler_manager.h"
#include "client/story/ui/chatting_msg_option.h"
#include "client/story/ui/chatting_msg_slot.h"
#include "client/story/ui/chatting_ui_ctl.h"
#include "client/story/ui/date_ui_ctl.h"
#include "client/story/ui/favor_hint.h"
#include "client/story/ui/favor_reward_ui_ctl.h"
#include "client/story/ui/message_list_slot.h"
#include "client/story/ui/message_list_ui_ctl.h"
#include "client/story/ui/off_line_ui_ctl.h"
#include "client/ui/ui_controller_registry.h"
#include "client/widgets/avatar.h"
#include "engine/ui/component_registry.h"

namespace solvane {

// Adds up the counts afresh on each call and keeps nothing: three matched characters with 2, 0 and
// 1 locked photos give 3. Null entries in the matched list are skipped.
int LockedPhotosOfMatchedRoles() {
  int count = 0;
  auto& records = ChattingRecordSystem::Instance();
  for (const RoleModelPtr& role : RoleMatchManager::Instance().GetMatchedRoles())
    if (role) count += records.GetLockedPhotoCount(role->Name);
  return count;
}

namespace {
// T cannot be deduced from the name, so callers spell it out. The empty function means the
// component gets no property reader.
template <typename T>
void RegisterComponent(const char* name) {
  engine::ComponentRegistry::Instance().Register<T>(name, std::function<void(T&, const engine::PropertyReader&)>{});
}
}  // namespace

void RegisterStoryWindows() {
  UiControllerRegistry::Register<ChattingUiCtl>("ChattingUiCtl");
  UiControllerRegistry::Register<FavorRewardUiCtl>("FavorRewardUiCtl");
  UiControllerRegistry::Register<MessageListUiCtl>("MessageListUiCtl");
  UiControllerRegistry::Register<OffLineUiCtl>("OffLineUiCtl");
  UiControllerRegistry::Register<DateUiCtl>("DateUiCtl");

  RegisterComponent<ChattingMsgOption>("ChattingMsgOption");
  RegisterComponent<ChattingMsgSlot>("ChattingMsgSlot");
  RegisterComponent<FavorHint>("FavorHint");
  RegisterComponent<MessageListSlot>("MessageListSlot");
  // The characters windows register the face widget; these layouts nest it too.
  if (!engine::ComponentRegistry::Instance().Has("Avatar")) RegisterComponent<Avatar>("Avatar");

  // The function itself is stored, not its result, so the badge follows later matches and unlocks.
  Hooks().ChatsBadgeCount = LockedPhotosOfMatchedRoles;
  MessageHandlerManager::Instance().SetChatScreenOpener([](const std::string& roleName) { ChattingUiCtl::Open(roleName); });
}

}  // namespace solvane
