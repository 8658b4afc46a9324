#pragma once
// One of the two answer options at the bottom of the story chat ("Option1", "Option2").
//
// Children: "Btn" (the tap target), "RectFrame" (frame picture), "SendBtn" (send icon),
// "MsgText", "PriceBg" with "PriceText". The option shows one of four states:
//   None    greyed and not tappable (the second option is hidden instead), no text
//   Hide    hidden
//   Normal  a free line: purple frame and send icon, the converted phrase
//   Pay     a priced line: green frame and send icon, the price shown
// Sending hands the message to the character's story runner; a priced line is paid first
// (too few gems open the shop, and then nothing is spent, recorded or sent). A choice whose
// variative entry already has a recorded choice was paid for then: it is sent free.
#include <memory>
#include <string>

#include "client/story/message_model.h"
#include "engine/scene/component.h"

namespace solvane {

class MessageHandler;

class ChattingMsgOption : public engine::Clonable<ChattingMsgOption> {
 public:
  enum class MsgOptionState : int { None = 0, Hide = 1, Normal = 2, Pay = 3 };

  static constexpr const char* _frameSpriteNameGrey = "rect_msgoption_inactive";
  static constexpr const char* _btnSpriteNameGrey = "btn_send_inactive";
  static constexpr const char* _frameSpriteName2 = "rect_msgoption_2";
  static constexpr const char* _btnSpriteName2 = "img_btn_send_purple";
  static constexpr const char* _frameSpriteName1 = "rect_msgoption_1";
  static constexpr const char* _btnSpriteName1 = "img_btn_send_green";

  std::string TypeName() const override { return "ChattingMsgOption"; }

  // What the option sends when tapped: `message` (may be null: nothing to send) as choice
  // `index` of a variative entry keyed `variantId` when `isVariant`, or as a plain line.
  // The runner is held weakly.
  void Init(const std::string& roleName, MessagePtr message, int index, bool isVariant, const std::string& variantId,
            bool isDate, const std::shared_ptr<MessageHandler>& msgHandler);
  // Throws std::invalid_argument for a value outside the enumeration.
  void SetState(MsgOptionState state);
  MsgOptionState State() const { return _state; }
  const MessagePtr& Message() const { return _message; }

  // The tap: makes the message the player's, pays for a priced line (Select) or sends a
  // free one or a choice taken before (SelectOption), then publishes
  // RefreshChattingCurrency [false].
  void OnClickOption();
  // A priced line: false (and the shop opens) when the balance does not cover `cost`;
  // otherwise logs ConsumeGem, sends, spends the gems (the server is told) and grants the
  // line's favor.
  bool Select(int cost);
  // Sends: records a variative choice and tells the runner, publishes NoneMsgOption, hands
  // the message to the runner and logs SelectMessageOption for a choice.
  void SelectOption();

 private:
  engine::Node* Child(const char* name) const;
  // A variative entry whose choice is already recorded (taken, and paid when priced).
  bool ChoiceAlreadyTaken() const;
  void SetSprite(const char* child, const char* sprite);

  std::string _roleName;
  MessagePtr _message;
  int _index = 0;
  bool _isVariant = false;
  std::string _variantId;
  bool _isDate = false;
  std::weak_ptr<MessageHandler> _msgHandler;
  MsgOptionState _state = MsgOptionState::None;
};

}  // namespace solvane
