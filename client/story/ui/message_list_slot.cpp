/*
 * Fills a reusable row in two stages. Init sets at once what the role model and contact tell; the
 * last line then comes from the AI hook or, for a scripted character, from LoadScripted once the
 * runner is there. Each Init raises _serial, and a load that resumes with an older number gives
 * up, so a reused row does not receive the previous character's line.
 */
#include "client/story/ui/message_list_slot.h"

#include "client/characters/role_manager.h"
#include "client/core/app_hooks.h"
#include "client/core/debug_util.h"
#include "client/core/ui_util.h"
#include "client/data/chatting_record_system.h"
#include "client/story/message_converter.h"
#include "client/story/message_handler.h"
#include "client/story/message_handler_manager.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/avatar.h"
#include "client/widgets/window_openers.h"

namespace solvane {


// Walks back from the newest entry: "Hi" followed by a "Waite" entry gives "Hi", while a photo
// followed by one gives "......".
std::string MessageListSlot::LastLineText(const std::vector<MessagePtr>& history, const std::string& roleName) {
  // A typing placeholder is not a line the character wrote: the row shows the line before it.
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    const MessagePtr& m = *it;
    if (!m || m->type == "Waite") continue;
    if (m->IsPhoto()) return kNoLine;
    return MessageConverter::ConvertMsg(m->phrase, roleName);
  }
  return kNoLine;
}

// Subscribed here and not in Init, so reusing the row adds no second listener.
void MessageListSlot::Start() { _subs.Add(EMessageSubject::RefreshAiMsg, this, &MessageListSlot::RefreshAiMsg); }

void MessageListSlot::OnDestroy() { _subs.RemoveAll(); }

void MessageListSlot::Init(const RoleModelPtr& roleModel) {
  _roleModel = roleModel;
  _roleName = roleModel ? roleModel->Name : std::string();
  _msgHandler.reset();
  _lastMessage.reset();
  const unsigned serial = ++_serial;
  RoleContactData* contact = RoleManager::Instance().GetRoleContact(_roleName);
  // A character without a contact entry counts as online.
  const bool online = contact ? contact->Online : true;
  if (engine::Node* n = node().Find("Avatar"))
    if (auto* avatar = n->GetComponent<Avatar>()) avatar->Init(_roleName, online);
  const bool ai = roleModel && roleModel->IsAI();
  UiUtil::SetActive(&node(), "AIMask", ai);
  UiUtil::SetText(&node(), "NameText", _roleName);
  // Hidden until the count is known, which for a scripted character is only after its runner has
  // loaded.
  UiUtil::SetActive(&node(), "PhotoBtn/RedDot", false);
  const std::string name = _roleName;
  UiUtil::AddButtonListener(&node(), "", [name] { OpenRoleChat(name); });
  UiUtil::AddButtonListener(&node(), "PhotoBtn", [name] { UiManager::Instance().OpenPopWindow("RoleUi", nullptr, UiArgs{name}); });
  if (ai) {
    RefreshAiMsg({});
    CountLockedPhotos();
  } else {
    // Stands in until the load finishes, so the previous character's line does not linger.
    UiUtil::SetTextPro(&node(), "MessageText", kNoLine);
    engine::SpawnBound(Lifetime(), LoadScripted(name, serial), "message row");
  }
}

// The name is taken by value because the coroutine may resume after Init's locals are gone.
engine::Task<void> MessageListSlot::LoadScripted(std::string roleName, unsigned serial) {
  std::shared_ptr<MessageHandler> handler = co_await MessageHandlerManager::Instance().GetMessageHandler(roleName);
  if (serial != _serial) co_return;
  // Without a runner the row stays without last line and photo count.
  if (!handler) co_return;
  _msgHandler = handler;
  std::string text = kNoLine;
  // A line that fails to convert costs the row only its text; the photo count below still runs.
  try {
    const auto& history = handler->CurrentMessageList();
    // This is the raw last entry, so unlike the text it can be a typing placeholder or a photo.
    _lastMessage = history.empty() ? nullptr : history.back();
    text = LastLineText(history, roleName);
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
    text = kNoLine;
  }
  UiUtil::SetTextPro(&node(), "MessageText", text);
  CountLockedPhotos();
}

void MessageListSlot::RefreshAiMsg(const MsgParams&) {
  // The event is not matched to a character: each AI row reads its own text again, and scripted
  // rows ignore it.
  if (!_roleModel || !_roleModel->IsAI() || !Hooks().LastAiChatText) return;
  std::string text = Hooks().LastAiChatText(*_roleModel);
  if (!text.empty()) UiUtil::SetTextPro(&node(), "MessageText", text);
}

void MessageListSlot::CountLockedPhotos() {
  int locked = ChattingRecordSystem::Instance().GetLockedPhotoCount(_roleName);
  UiUtil::SetActive(&node(), "PhotoBtn/RedDot", locked > 0);
  if (locked > 0) UiUtil::SetText(&node(), "PhotoBtn/RedDotText", locked);
}

}  // namespace solvane
