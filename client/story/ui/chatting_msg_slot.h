#pragma once
// One message cell of the story chat list ("MessageSlotL", "MessageSlotR",
// "MessageSlotBubble", "MessageSlotDescription"): a text bubble, a photo, or the character's
// typing dots, with its emoji reaction.
//
// Cell children: "MessageText", "MessagePop" (the bubble), "PhotoRect" with "Photo", "Lock"
// (with "PriceText", "FreeBtn", "UnlockBtn"), "Avatar" (with "AvatarImage", "RoleState"),
// "EmojiBg" (the reaction badge, with "Emoji" and "Nil") and "EmojiRect" (the picker, with
// "Emoji1" and "Emoji2", each holding "EmojiImage", "Price", "Gem", "PriceText").
//
// Sizes, with `margin` the cell's width minus the bubble's (the avatar's room):
//   text    912 × 168; one line (preferred height below 108) narrows the cell to
//           max(text width, 138) + 30 + margin; more lines make it preferred height + 60 tall
//   photo   margin + 744 wide, 714 tall
// Cells are recycled by the list: Init sets every field each time, and pictures that arrive
// after the cell moved on to another message are dropped. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "client/core/msg_event_center.h"
#include "client/story/message_model.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/scene/component.h"
#include "engine/task/tasks.h"

namespace solvane {

class MessageHandler;

// Sizing rules of a text cell (see above).
struct ChatCellSize {
  static constexpr float kWidth = 912;
  static constexpr float kHeight = 168;
  static constexpr float kOneLineBelow = 108;
  static constexpr float kMinTextWidth = 138;
  static constexpr float kTextPadWidth = 30;
  static constexpr float kTextPadHeight = 60;
  static constexpr float kPhotoWidth = 744;
  static constexpr float kPhotoHeight = 714;

  static engine::Vec2 Text(float margin, float preferredWidth, float preferredHeight);
  static engine::Vec2 Photo(float margin) { return {margin + kPhotoWidth, kPhotoHeight}; }
};

class ChattingMsgSlot : public engine::Clonable<ChattingMsgSlot> {
 public:
  static constexpr float kDotSeconds = 0.3f;
  static constexpr float kPickerSeconds = 0.5f;
  // Whatever price a story photo shows, unlocking it costs this.
  static constexpr int kPhotoUnlockPrice = 15;

  std::string TypeName() const override { return "ChattingMsgSlot"; }

  // Fills the cell for history position `index`. The list passes online = true and
  // newMsg = false. A "Waite" message (a typing placeholder the story never plays) is folded
  // away: nothing in the history is shown as typing for good.
  void Init(int index, const MessagePtr& message, const std::string& roleName, bool online, bool newMsg,
            const std::shared_ptr<MessageHandler>& msgHandler);
  // The character's typing dots, one, two, three in turn, while the next line is on its way.
  void InitTyping(const std::string& roleName);

  int Index() const { return _index; }
  const MessagePtr& Message() const { return _message; }
  bool Typing() const { return _typing; }
  bool PhotoUnlocked() const { return _unlocked; }

  // The reaction badge and picker.
  void OnClickEmojiBg();
  void OnClickEmojiOption1() { PickEmoji(1); }
  void OnClickEmojiOption2() { PickEmoji(2); }
  // The photo: preview when unlocked, unlock when locked.
  void OnClickPhoto();
  void PhotoPreview();
  void PhotoUnlock();
  void PhotoUnlockResponse(const MsgParams& param);

 protected:
  void Awake() override;
  void Update() override;

 private:
  struct Subscriptions : MsgSubscriptions {
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) {}
    Subscriptions& operator=(const Subscriptions&) { return *this; }
  };

  void FindChildren();
  void Reset();
  void InitAvatar(bool online);
  void InitEmoji();
  void InitTextMsg(const std::string& text);
  void InitPhotoMsg();
  void ShowLock(bool locked);
  void ShowBadgeEmoji(int n);
  void SetPickerOpen(bool open, bool animate);
  void PickEmoji(int n);
  void ApplyPhoto(const engine::TexturePtr& picture);
  engine::Task<void> LoadPhoto(std::string address, uint64_t serial);
  float Margin() const;

  int _index = -1;
  MessagePtr _message;
  std::string _roleName;
  std::weak_ptr<MessageHandler> _msgHandler;
  bool _typing = false;
  float _dotTime = 0;
  int _dots = 0;
  bool _unlocked = false;
  bool _found = false;
  uint64_t _serial = 0;  // which Init a pending picture belongs to
  Subscriptions _subs;
};

}  // namespace solvane
