/*
 * Drives one answer option of the chat: SetState draws it, and a click sends the option's message
 * to the story runner, charging gems when it has a price. A click runs OnClickOption, which goes
 * through Select for a priced choice not yet taken and straight to SelectOption otherwise.
 * SelectOption writes the choice record that ChoiceAlreadyTaken reads, which is how a choice
 * repeated later avoids a second charge. Init has to supply the message and the runner before a
 * click can do anything.
 */
#include "client/story/ui/chatting_msg_option.h"

#include <stdexcept>

#include <fmt/format.h>

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/msg_event_center.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/data/chatting_record_system.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/story/message_converter.h"
#include "client/story/message_handler.h"
#include "client/widgets/window_openers.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace solvane {

void ChattingMsgOption::Init(const std::string& roleName, MessagePtr message, int index, bool isVariant,
                             const std::string& variantId, bool isDate, const std::shared_ptr<MessageHandler>& msgHandler) {
  _roleName = roleName;
  _message = std::move(message);
  _index = index;
  _isVariant = isVariant;
  _variantId = variantId;
  _isDate = isDate;
  _msgHandler = msgHandler;
  // The listener holds a handle instead of this, so a click that arrives when the handle no longer
  // yields the option is ignored.
  UiUtil::AddButtonListener(&node(), "Btn", [h = HandleAs<ChattingMsgOption>()] {
    if (ChattingMsgOption* o = h.get()) o->OnClickOption();
  });
}

engine::Node* ChattingMsgOption::Child(const char* name) const { return node().Find(name); }

// Does nothing when the child or its Image component is absent, so a layout may leave out either
// sprite.
void ChattingMsgOption::SetSprite(const char* child, const char* sprite) {
  if (engine::Node* n = Child(child))
    if (auto* image = n->GetComponent<engine::Image>()) image->SetSprite(ResourceManager::Instance().LoadSprite(sprite), sprite);
}

// An unknown state throws before _state is assigned, so the stored state stays at the last one
// that was drawn.
void ChattingMsgOption::SetState(MsgOptionState state) {
  auto* btn = Child("Btn");
  auto* button = btn ? btn->GetComponent<engine::Button>() : nullptr;
  switch (state) {
    case MsgOptionState::None:
      // The first option stays as a greyed answer bar; the second goes away.
      node().SetActive(_index == 0);
      if (btn) btn->SetActive(true);
      if (button) button->SetInteractable(false);
      UiUtil::SetText(&node(), "MsgText", "");
      SetSprite("RectFrame", _frameSpriteNameGrey);
      SetSprite("SendBtn", _btnSpriteNameGrey);
      UiUtil::SetActive(&node(), "PriceBg", false);
      break;
    case MsgOptionState::Hide:
      node().SetActive(false);
      if (btn) btn->SetActive(false);
      UiUtil::SetText(&node(), "MsgText", "");
      UiUtil::SetActive(&node(), "PriceBg", false);
      break;
    case MsgOptionState::Normal:
    // Normal and Pay share one layout; they differ in the sprites, the price tag and the currency
    // event.
    case MsgOptionState::Pay: {
      const bool pay = state == MsgOptionState::Pay;
      node().SetActive(true);
      if (btn) btn->SetActive(true);
      if (button) button->SetInteractable(true);
      UiUtil::SetTextPro(&node(), "MsgText", _message ? MessageConverter::ConvertMsg(_message->phrase, _roleName) : "");
      SetSprite("RectFrame", pay ? _frameSpriteName1 : _frameSpriteName2);
      SetSprite("SendBtn", pay ? _btnSpriteName1 : _btnSpriteName2);
      UiUtil::SetActive(&node(), "PriceBg", pay);
      if (pay) {
        UiUtil::SetText(&node(), "PriceText", _message ? _message->price : 0);
        // Sent with true while a priced option is on show; OnClickOption sends the same subject
        // with false after the click.
        MsgEventCenter::Instance().Send(EMessageSubject::RefreshChattingCurrency, std::any(true));
      }
      break;
    }
    default:
      throw std::invalid_argument(fmt::format("answer option state {} does not exist", static_cast<int>(state)));
  }
  _state = state;
}

bool ChattingMsgOption::ChoiceAlreadyTaken() const {
  // Without a variant key there is no record to look up, so such an option counts as not taken and
  // a price on it applies at each click.
  if (!_isVariant || _variantId.empty()) return false;
  const IndexRecordTable& taken = ChattingRecordSystem::Instance().GetRoleVariantRecords(_roleName);
  return taken.count(_variantId) > 0;
}

void ChattingMsgOption::OnClickOption() {
  if (!_message) return;
  // Changes the message object itself, not a copy, so other holders of it see the new type as
  // well.
  _message->type = "User";
  if (ChoiceAlreadyTaken()) {
    // Taken (and paid, when priced) before: sent again, never charged again.
    DebugUtil::Log(fmt::format("{}: the choice {} was taken before; it is not charged again", _roleName, _variantId));
    SelectOption();
  } else if (_message->price > 0) {
    // The result is not needed: when the gems do not suffice, Select has already opened the shop
    // and the option has sent nothing.
    Select(_message->price);
  } else {
    SelectOption();
  }
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshChattingCurrency, std::any(false));
}

// Returns false before anything is recorded, sent or charged when the gems do not cover the cost,
// so the player can click again after a purchase.
bool ChattingMsgOption::Select(int cost) {
  auto& user = UserInfoManager::Instance();
  if (!user.CheckGem(cost)) {
    DebugUtil::LogError(fmt::format("gem:{},cost:{}", user.Gem(), cost));
    OpenShopWithBack();
    return false;
  }
  // Kept as a local, like roleName below, because SelectOption can re-initialise this option; the
  // favor granted afterwards would then be read from the next choice's message.
  const MessagePtr message = _message;
  LogEventManager::Instance().LogEvent(LogEventType::ConsumeGem, {{"type", "option"},
                                                                  {"role", _roleName},
                                                                  {"phrase", message->phrase},
                                                                  {"value", cost},
                                                                  {"rp", message->rp}});
  const std::string roleName = _roleName;
  SelectOption();
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshChattingCurrency, std::any(false));
  user.UseGem(cost, true);
  RoleManager::Instance().ProveFavor(roleName, message->rp, false);
  return true;
}

void ChattingMsgOption::SelectOption() {
  // The option holds the runner weakly, so it does not keep it alive. The locked pointer holds it
  // for the whole of this method, through the events sent below.
  std::shared_ptr<MessageHandler> handler = _msgHandler.lock();
  if (!handler || !_message) {
    DebugUtil::LogError("an answer option of " + _roleName + " has no story runner to send to");
    return;
  }
  // Locals: the sends below re-initialise this option (NoneMsgOption, the next choices).
  const MessagePtr message = _message;
  const bool isVariant = _isVariant;
  const int index = _index;
  const std::string roleName = _roleName;
  if (isVariant) {
    // MessageManager::GetMessages treats the current variative entry as answered only if this
    // table has a record for it. With index 1 stored, a rebuild shows variants[1] and the part of
    // its branch already passed.
    ChattingRecordSystem::Instance().SetRoleVariantRecord(roleName, _variantId, index);
    handler->SelectVariant(index);
  }
  // Clears the options before the runner gets the message. In the other order, the clearing could
  // wipe the next choices the runner puts up.
  MsgEventCenter::Instance().Send(EMessageSubject::NoneMsgOption);
  handler->AddNewMsgPop(message);
  if (isVariant)
    LogEventManager::Instance().LogEvent(LogEventType::SelectMessageOption,
                                         {{"role", roleName}, {"phrase", message->phrase}, {"price", message->price}, {"rp", message->rp}});
}

}  // namespace solvane
