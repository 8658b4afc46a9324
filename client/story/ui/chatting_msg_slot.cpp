/*
 * Fills one recycled cell of the chat list with a text bubble, a photo or animated typing dots,
 * and carries out the taps on its photo and emoji reaction. Init and InitTyping both raise the
 * serial, bind the child buttons and reset the cell before new content goes in, so what a previous
 * message left visible is undone first. Photo unlocks and emoji picks take a similar path: a
 * priced one is checked against the balance, logged and paid, then the cell changes, the choice is
 * recorded and favor is granted. Cells hear of photo unlocks through the PhotoUnlocked event.
 */
#include "client/story/ui/chatting_msg_slot.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/ui_util.h"
#include "client/data/chatting_record_system.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/story/emoji_manager.h"
#include "client/story/message_converter.h"
#include "client/story/message_handler.h"
#include "client/ui/message_copy_menu.h"
#include "client/widgets/avatar.h"
#include "client/widgets/window_openers.h"
#include "engine/core/time.h"
#include "engine/tween/node_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace solvane {

namespace {
MsgEventCenter& Bus() { return MsgEventCenter::Instance(); }

// Null both when the path matches no node and when the node has no Image, so callers test one
// pointer and a template without that part is skipped.
engine::Image* ImageAt(engine::Node& root, const char* path) {
  engine::Node* n = root.Find(path);
  return n ? n->GetComponent<engine::Image>() : nullptr;
}

void SetButtonInteractable(engine::Node& root, const char* path, bool on) {
  if (engine::Node* n = root.Find(path))
    if (auto* b = n->GetComponent<engine::Button>()) b->SetInteractable(on);
}

// The typing dots, in the bubble's accent colour.
const char* kDots[] = {"<color=#b06ad9><b>\u2022</b></color>", "<color=#b06ad9><b>\u2022 \u2022</b></color>",
                       "<color=#b06ad9><b>\u2022 \u2022 \u2022</b></color>"};
}  // namespace

engine::Vec2 ChatCellSize::Text(float margin, float preferredWidth, float preferredHeight) {
  if (preferredHeight < kOneLineBelow) {
    float width = std::max(preferredWidth, kMinTextWidth) + kTextPadWidth + margin;
    return {std::min(width, kWidth), kHeight};
  }
  return {kWidth, preferredHeight + kTextPadHeight};
}

// Subscribed per cell and not per message, so the handler has to check whether an event concerns
// the message the cell shows at that moment.
void ChattingMsgSlot::Awake() {
  _subs.Add(EMessageSubject::PhotoUnlocked, this, &ChattingMsgSlot::PhotoUnlockResponse);
}

void ChattingMsgSlot::FindChildren() {
  if (_found) return;
  _found = true;
  // The listeners hold a handle instead of `this` and resolve it at tap time, so a tap that
  // arrives after the cell is gone does nothing.
  auto self = HandleAs<ChattingMsgSlot>();
  UiUtil::AddButtonListener(&node(), "EmojiBg", [self] {
    if (auto* s = self.get()) s->OnClickEmojiBg();
  });
  UiUtil::AddButtonListener(&node(), "Emoji1", [self] {
    if (auto* s = self.get()) s->OnClickEmojiOption1();
  });
  UiUtil::AddButtonListener(&node(), "Emoji2", [self] {
    if (auto* s = self.get()) s->OnClickEmojiOption2();
  });
  // The bubble takes presses (drags still scroll the list) so a long press or a secondary
  // click on it offers Copy.
  if (engine::Image* bubble = ImageAt(node(), "PopBg")) bubble->raycastTarget = true;
  // All four targets lead to OnClickPhoto, which chooses between preview and unlock by _unlocked,
  // whichever control was hit.
  for (const char* target : {"Photo", "Lock", "FreeBtn", "UnlockBtn"})
    UiUtil::AddButtonListener(&node(), target, [self] {
      if (auto* s = self.get()) s->OnClickPhoto();
    });
}

// The width beside the bubble: a 912 wide cell with a 744 wide bubble gives 168. Without a bubble
// node it is 0.
float ChattingMsgSlot::Margin() const {
  engine::Node* pop = node().Find("MessagePop");
  return pop ? node().Size().x - pop->Size().x : 0;
}

// Undoes what any kind of message may have changed, because the next one touches only its own
// parts. InitEmoji, for example, returns at once for a message without emojis, so a badge left
// from the last message would stay on screen without this.
void ChattingMsgSlot::Reset() {
  _typing = false;
  _unlocked = false;
  UiUtil::SetActive(&node(), "MessagePop", true);
  UiUtil::SetActive(&node(), "Avatar", true);
  UiUtil::SetActive(&node(), "PhotoRect", false);
  UiUtil::SetActive(&node(), "EmojiBg", false);
  UiUtil::SetActive(&node(), "EmojiRect", false);
  UiUtil::SetText(&node(), "MessageText", "");
  node().GetOrAddComponent<MessageCopyMenu>()->SetText("");  // a text message sets it again
  // The lock shows the photo itself, blurred, under its controls.
  if (engine::Image* lock = ImageAt(node(), "Lock")) {
    lock->material = engine::Material::Blur;
    lock->SetSprite(nullptr);
  }
  // The old picture goes right away; otherwise it would stand in the new message's cell until the
  // new picture has loaded.
  if (engine::Image* photo = ImageAt(node(), "Photo")) photo->SetSprite(nullptr);
  node().SetSize({ChatCellSize::kWidth, ChatCellSize::kHeight});
}

// The order counts: the fields are set first because the helpers read them, Reset then clears the
// cell, and the photo or text step comes last and sets the final size. A null message leaves the
// cell as Reset made it, 912 by 168 with empty text.
void ChattingMsgSlot::Init(int index, const MessagePtr& message, const std::string& roleName, bool online, bool /*newMsg*/,
                           const std::shared_ptr<MessageHandler>& msgHandler) {
  _index = index;
  _message = message;
  _roleName = roleName;
  _msgHandler = msgHandler;
  ++_serial;
  FindChildren();
  Reset();
  if (!message) return;
  if (message->type == "Waite") {
    // A typing placeholder is never played as a line; kept in a history it would read as a
    // character typing for ever, so the cell takes no room.
    UiUtil::SetActive(&node(), "MessagePop", false);
    UiUtil::SetActive(&node(), "Avatar", false);
    node().SetSize({ChatCellSize::kWidth, 0});
    return;
  }
  // _roleName is the character, so the avatar step is skipped for the player's own lines.
  if (message->type != "User") InitAvatar(online);
  InitEmoji();
  if (message->IsPhoto()) InitPhotoMsg();
  else {
    std::string text = MessageConverter::ConvertMsg(message->phrase, roleName);
    InitTextMsg(text);
    // Copy gets the converted phrase with its rich-text tags removed, so no markup ends up in the
    // copied text.
    node().GetOrAddComponent<MessageCopyMenu>()->SetText(engine::StripRichText(text));
  }
}

// With _message null, the photo and emoji taps and PhotoUnlockResponse all return early on a
// typing cell.
void ChattingMsgSlot::InitTyping(const std::string& roleName) {
  _index = -1;
  _message = nullptr;
  _roleName = roleName;
  _msgHandler.reset();
  ++_serial;
  FindChildren();
  Reset();
  InitAvatar(true);
  // The cell is sized with the widest of the three strings and then set to the first one, so the
  // bubble keeps its width while the dots change.
  InitTextMsg(kDots[2]);
  _typing = true;
  _dotTime = 0;
  _dots = 0;
  UiUtil::SetText(&node(), "MessageText", kDots[0]);
}

void ChattingMsgSlot::Update() {
  if (!_typing) return;
  _dotTime += static_cast<float>(engine::Time().deltaTime);
  // Whole steps are used up and the rest is kept, so a slow frame does not upset the rhythm: 0.7 s
  // at once advances two steps and carries 0.1 s over.
  while (_dotTime >= kDotSeconds) {
    _dotTime -= kDotSeconds;
    _dots = (_dots + 1) % 3;
    UiUtil::SetText(&node(), "MessageText", kDots[_dots]);
  }
}

void ChattingMsgSlot::InitAvatar(bool online) {
  engine::Node* avatarNode = node().Find("Avatar");
  if (!avatarNode) return;
  if (auto* avatar = avatarNode->GetComponent<Avatar>()) avatar->Init(_roleName, true, false);
  // RoleState marks a character who is offline, hence the inverted flag.
  UiUtil::SetActive(avatarNode, "RoleState", !online);
}

void ChattingMsgSlot::InitTextMsg(const std::string& text) {
  UiUtil::SetActive(&node(), "PhotoRect", false);
  engine::Node* textNode = node().Find("MessageText");
  auto* label = textNode ? textNode->GetComponent<engine::Text>() : nullptr;
  if (!label) return;
  label->SetText(text);
  // Margin() reads the cell's present size, so the standard size has to be in place before the
  // final one is worked out from it.
  node().SetSize({ChatCellSize::kWidth, ChatCellSize::kHeight});
  node().SetSize(ChatCellSize::Text(Margin(), label->PreferredWidth(), label->PreferredHeight()));
}

void ChattingMsgSlot::InitPhotoMsg() {
  UiUtil::SetActive(&node(), "PhotoRect", true);
  UiUtil::SetText(&node(), "MessageText", "");
  node().SetSize({ChatCellSize::kWidth, ChatCellSize::kHeight});
  node().SetSize(ChatCellSize::Photo(Margin()));
  auto record = ChattingRecordSystem::Instance().GetRolePhotoRecord(_roleName, _message->photoId);
  // A photo without a record counts as locked, just like one whose record says so.
  _unlocked = record && record->Unlock;
  ShowLock(!_unlocked);
  // The flag is true when a priced item comes into view and false after gems were spent.
  if (!_unlocked && _message->price > 0) Bus().Send(EMessageSubject::RefreshChattingCurrency, std::any(true));
  // The serial is passed by value, so the load remembers which filling of the cell it was started
  // for.
  engine::SpawnBound(Lifetime(), LoadPhoto(_message->photoId, _serial), "chat photo");
}

// A price of 0 or less counts as free. PhotoUnlock makes the same test, so the button shown agrees
// with whether gems are taken.
void ChattingMsgSlot::ShowLock(bool locked) {
  UiUtil::SetActive(&node(), "Lock", locked);
  if (!locked || !_message) return;
  const bool priced = _message->price > 0;
  UiUtil::SetActive(&node(), "Lock/FreeBtn", !priced);
  UiUtil::SetActive(&node(), "Lock/UnlockBtn", priced);
  UiUtil::SetText(&node(), "Lock/PriceText", _message->price);
}

engine::Task<void> ChattingMsgSlot::LoadPhoto(std::string address, uint64_t serial) {
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync(address);
  // Bound to this cell, so it is alive; a cell recycled meanwhile shows another message.
  if (serial != _serial) co_return;
  ApplyPhoto(picture);
}

// Both images get the same picture, the lock drawing it through its blur material. Unlocking later
// only has to hide the lock, with nothing to load again.
void ChattingMsgSlot::ApplyPhoto(const engine::TexturePtr& picture) {
  const std::string name = _message ? _message->photoId : std::string();
  if (engine::Image* photo = ImageAt(node(), "Photo")) photo->SetSprite(picture, name);
  if (engine::Image* lock = ImageAt(node(), "Lock")) lock->SetSprite(picture, name);
}

void ChattingMsgSlot::OnClickPhoto() {
  if (!_message || !_message->IsPhoto()) return;
  if (_unlocked) PhotoPreview();
  else PhotoUnlock();
}

// Only announces the photo; ChattingUiCtl listens for the event, then loads and shows the picture.
void ChattingMsgSlot::PhotoPreview() {
  if (_message) Bus().Send(EMessageSubject::ChattingPhotoView, std::any(_message->photoId));
}

// The balance is checked before anything changes, so with too few gems the shop opens and the
// photo stays locked, with nothing logged, spent or recorded. A free photo skips the whole gem
// part.
void ChattingMsgSlot::PhotoUnlock() {
  if (!_message || _unlocked) return;
  // Locals: the events below may re-initialise this cell for another message.
  const MessagePtr message = _message;
  const std::string roleName = _roleName;
  const bool priced = message->price > 0;
  PhotoData record{message->photoId, true, 0};
  if (priced) {
    auto& user = UserInfoManager::Instance();
    if (!user.CheckGem(kPhotoUnlockPrice)) {
      OpenShopWithBack();
      return;
    }
    LogEventManager::Instance().LogEvent(LogEventType::ConsumeGem, {{"type", "unlockPhoto"}, {"value", kPhotoUnlockPrice}});
    record.Price = kPhotoUnlockPrice;
    user.UseGem(kPhotoUnlockPrice, true);
  }
  ShowLock(false);
  // Set before the events go out, so another tap on this cell previews the photo and does not pay
  // a second time.
  _unlocked = true;
  PhotoPreview();
  ChattingRecordSystem::Instance().SetRolePhotoRecord(roleName, record);
  if (message->rp > 0) RoleManager::Instance().ProveFavor(roleName, message->rp, false);
  Bus().Send(EMessageSubject::PhotoUnlocked, MsgParams{roleName, record});
  if (priced) Bus().Send(EMessageSubject::RefreshChattingCurrency, std::any(false));
}

// Arrives whatever the cell shows, so both the character and the photo name must match. Any other
// cell with the same photo opens its lock this way too.
void ChattingMsgSlot::PhotoUnlockResponse(const MsgParams& param) {
  auto name = Param<std::string>(param, 0);
  auto record = Param<PhotoData>(param, 1);
  if (!name || !record || *name != _roleName || !_message || _message->photoId != record->PhotoName) return;
  _unlocked = record->Unlock;
  ShowLock(!_unlocked);
}

// ---------------------------------------------------------------- emoji reactions

void ChattingMsgSlot::InitEmoji() {
  // No emojis leave the badge hidden, one is a fixed reaction, and two or more bring up the picker
  // unless a pick is already recorded. Only the first two entries become options.
  const auto& emojis = *_message->emojis;
  engine::Node* rect = node().Find("EmojiRect");
  if (emojis.empty()) return;
  UiUtil::SetActive(&node(), "EmojiBg", true);
  if (emojis.size() == 1) {
    // A fixed reaction; its favor came with the message.
    ShowBadgeEmoji(1);
    SetButtonInteractable(node(), "EmojiBg", false);
    return;
  }
  // The picker may reach over the next cells: draw this cell above them.
  node().SetAsLastSibling();
  std::shared_ptr<MessageHandler> handler = _msgHandler.lock();
  // Picks are stored under the runner's id for this history position. Without a runner or an id
  // the pick counts as 0 and the picker is offered.
  const std::string id = handler ? handler->GetMsgId(_index) : std::string();
  int pick = id.empty() ? 0 : ChattingRecordSystem::Instance().GetRoleEmojiRecord(_roleName, id);
  if (pick == 1 || pick == 2) {
    ShowBadgeEmoji(pick);
    SetButtonInteractable(node(), "EmojiBg", false);
    return;
  }
  UiUtil::SetActive(&node(), "EmojiBg/Emoji", false);
  UiUtil::SetActive(&node(), "EmojiBg/Nil", true);
  SetButtonInteractable(node(), "EmojiBg", true);
  if (!rect) return;
  // The picker is activated on this path alone, which is how OnClickEmojiBg knows that there is
  // something to open or close.
  rect->SetActive(true);
  SetPickerOpen(true, false);
  bool priced = false;
  for (int n = 1; n <= 2; ++n) {
    engine::Node* option = rect->Find(fmt::format("Emoji{}", n));
    if (!option) continue;
    // Options count from 1 and the vector from 0, so Emoji2 shows emojis[1]. At least two entries
    // exist here, which keeps both indices in range.
    const MessageEmoji& e = emojis[static_cast<size_t>(n - 1)];
    if (engine::Image* img = ImageAt(*option, "EmojiImage"))
      img->SetSprite(EmojiManager::Instance().GetEmoji(e.type), EmojiManager::Instance().GetEmojiName(e.type).value_or(""));
    UiUtil::SetActive(option, "Price", e.price > 0);
    UiUtil::SetActive(option, "Gem", e.price > 0);
    if (e.price > 0) {
      UiUtil::SetText(option, "PriceText", e.price);
      priced = true;
    }
  }
  if (priced) Bus().Send(EMessageSubject::RefreshChattingCurrency, std::any(true));
}

// `n` counts from 1, as in the stored record. A value out of range still shows the badge but
// leaves its picture as it was.
void ChattingMsgSlot::ShowBadgeEmoji(int n) {
  UiUtil::SetActive(&node(), "EmojiBg/Nil", false);
  UiUtil::SetActive(&node(), "EmojiBg/Emoji", true);
  const auto& emojis = *_message->emojis;
  if (n < 1 || n > static_cast<int>(emojis.size())) return;
  const std::string& key = emojis[static_cast<size_t>(n - 1)].type;
  if (engine::Image* img = ImageAt(node(), "EmojiBg/Emoji"))
    img->SetSprite(EmojiManager::Instance().GetEmoji(key), EmojiManager::Instance().GetEmojiName(key).value_or(""));
}

// Opening and closing only scale the height between 0 and 1; the node stays active. A running
// tween is killed first, so that two of them do not pull the scale in different directions.
void ChattingMsgSlot::SetPickerOpen(bool open, bool animate) {
  engine::Node* rect = node().Find("EmojiRect");
  if (!rect) return;
  engine::KillTweens(rect);
  const engine::Vec2 to{1, open ? 1.0f : 0.0f};
  if (animate) engine::ScaleTo(rect, to, kPickerSeconds);
  else rect->rect().localScale = to;
}

void ChattingMsgSlot::OnClickEmojiBg() {
  engine::Node* rect = node().Find("EmojiRect");
  if (!rect || !rect->activeSelf()) return;
  // The present height decides: at 0.5 or less the picker opens, above that it closes. A tap at
  // 0.8 during opening turns it round, while one at 0.3 lets it go on opening.
  SetPickerOpen(rect->rect().localScale.y <= 0.5f, true);
}

void ChattingMsgSlot::PickEmoji(int n) {
  if (!_message || _message->emojis->size() < 2 || n < 1 || n > 2) return;
  std::shared_ptr<MessageHandler> handler = _msgHandler.lock();
  const std::string id = handler ? handler->GetMsgId(_index) : std::string();
  auto& records = ChattingRecordSystem::Instance();
  // One pick per message: a second tap while the picker closes changes nothing.
  if (!id.empty() && records.GetRoleEmojiRecord(_roleName, id) != 0) return;
  const MessageEmoji emoji = (*_message->emojis)[static_cast<size_t>(n - 1)];
  const std::string roleName = _roleName;
  if (emoji.price > 0) {
    auto& user = UserInfoManager::Instance();
    if (!user.CheckGem(emoji.price)) {
      OpenShopWithBack();
      return;
    }
    LogEventManager::Instance().LogEvent(
        LogEventType::ConsumeGem,
        {{"type", "emoji"}, {"value", emoji.price}, {"emoji", emoji.type}, {"role", roleName}, {"rp", emoji.rp}});
    user.UseGem(emoji.price, true);
    Bus().Send(EMessageSubject::RefreshChattingCurrency, std::any(false));
  }
  ShowBadgeEmoji(n);
  if (!id.empty()) {
    // A priced pick is already paid at this point, so a failed store is logged and not passed on:
    // the badge stays, the picker closes and the favor is still granted.
    try {
      records.SetRoleEmojiRecord(roleName, id, n);
    } catch (const std::exception& e) {
      DebugUtil::LogError("the emoji pick of " + roleName + " on " + id + " was not stored");
      DebugUtil::LogException(e);
    }
  } else {
    DebugUtil::LogError("an emoji pick of " + roleName + " has no message id and is not stored");
  }
  SetPickerOpen(false, true);
  SetButtonInteractable(node(), "EmojiBg", false);
  RoleManager::Instance().ProveFavor(roleName, emoji.rp, false);
}

}  // namespace solvane
