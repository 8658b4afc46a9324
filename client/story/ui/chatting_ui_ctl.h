#pragma once
// The story chat ("ChattingUi", a normal window): the header with the character's avatar,
// name, favor bar and photo button; the message list; the two answer options; the favor
// banner, the photo preview and the date invitation.
//
// The screen shows the history of the character's story runner and turns the player's taps
// into choices, emoji picks and photo unlocks, paid in gems where they cost some. Opening it
// while it is open binds it to the new character. It reacts to the runner's events for its
// own character: new lines, the options to offer, going offline and back, a date beginning;
// and to favor changes with the banner and the bar.
//
// Modes: scripted, for a story character; AI, for a character with an AI prompt, where the
// AI chat's ChattingAiMode (client/aichat/ui) supplies the history the list shows
// (HistoryCount/HistoryAt) and runs the "GPTBottom" input area.
//
// While a character's line is on its way (between the runner's NoneMsgOption and the line
// joining the history) the list ends with that character's typing dots.
//
// The runners of all characters share the option subjects, which name no character: offers
// that are not from this screen's runner are ignored, and options cleared for another
// character's line come back when that line has arrived.
#include <memory>
#include <string>
#include <vector>

#include "client/characters/role_model.h"
#include "client/core/msg_event_center.h"
#include "client/story/message_model.h"
#include "client/ui/ui_base.h"
#include "engine/task/tasks.h"

namespace engine {
class ListView;
class Slider;
}  // namespace engine

namespace solvane {

class ChattingMsgOption;
class FavorHint;
class MessageHandler;

class ChattingUiCtl : public UiController {
 public:
  enum class ChatMode { None, Scripted, AI };

  static constexpr float kFavorUpSeconds = 1.0f;
  static constexpr float kFavorFullSeconds = 0.5f;
  static constexpr float kScrollEndOffset = 10;

  // Hides the main tab bar and opens "ChattingUi" with the name.
  static void Open(const std::string& roleName);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;
  void OnReloadWindow() override;

  // Bus listeners.
  void MsgRefreshResponse(const MsgParams& param);
  void MsgOptionResponse(const MsgParams& param);
  void NoneMsgOptionResponse(const MsgParams& param);
  void HideMsgOptionResponse(const MsgParams& param);
  void FavorUpResponse(const MsgParams& param);
  void FavorFullResponse(const MsgParams& param);
  void PhotoViewResponse(const MsgParams& param);
  void RefreshCurrencyResponse(const MsgParams& param);
  void RefreshPhotoResponse(const MsgParams& param);
  void OffLineResponse(const MsgParams& param);
  void OnLineResponse(const MsgParams& param);
  void StartDateResponse(const MsgParams& param);

  // Sets the answer options: option i offers messages[i] (Pay when it has a price, Normal
  // otherwise), or nothing (None: the first greyed, the second hidden).
  void SetMsgOptions(const std::vector<MessagePtr>& messages, bool isVariant, const std::string& variantKey);

  const std::string& RoleName() const { return _roleName; }
  ChatMode Mode() const { return _mode; }
  bool Online() const { return _online; }
  // The scripted runner once it is there.
  const std::shared_ptr<MessageHandler>& Handler() const { return _handler; }
  ChattingMsgOption* Option(int i) const;
  engine::ListView* List() const;
  FavorHint* Hint() const;
  bool TypingShown() const { return _typingShown; }
  // Messages the list shows (the typing dots not counted).
  int HistoryCount() const;
  MessagePtr HistoryAt(int index) const;
  // The list template of a message type ("" for a type the list does not show).
  static std::string TemplateOf(const std::string& type);

 protected:
  void Update() override;

 private:
  engine::Task<void> SetUpScripted(std::string roleName, unsigned binding);
  void StartAiMode();
  void Unbind();
  void SetUpBottom();
  void SetUpHeader();
  void SetUpCentre();
  void RefreshList();
  void ScrollToEnd();
  engine::Node* ProvideItem(engine::ListView& list, int index);
  void CountLockedPhotos();
  void ShowGoDate();
  void OpenProfile();
  void SetAvatarOnline(bool online);
  // Favor gifts that became due while no chat of this character showed them (or were never
  // collected) are offered when the chat opens, one reward window after another.
  void OfferDueFavorGift();
  engine::Slider* FavorSlider() const;
  // A favor event names its character as its third element; one for another character (or
  // naming none) leaves this screen alone.
  bool FavorIsForAnother(const MsgParams& param) const;
  engine::Task<void> ShowPreview(std::string photo, unsigned preview);

  // What this story offers the player now, kept so that another character's line, which
  // clears the options on its way (the runners share the option subjects), gives it back.
  struct Offer {
    std::vector<MessagePtr> messages;
    bool isVariant = false;
    std::string variantKey;
  };
  // The offered messages belong to the entry this screen's runner stands at.
  bool OfferBelongsHere(const std::vector<MessagePtr>& messages) const;

  std::string _roleName;
  RoleModelPtr _roleModel;
  Offer _offer;
  bool _restoreOffer = false;
  int _historyAtClear = 0;
  bool _online = true;
  ChatMode _mode = ChatMode::None;
  std::shared_ptr<MessageHandler> _handler;
  unsigned _binding = 0;  // which open a pending set-up belongs to
  unsigned _preview = 0;
  engine::TaskHandle _setUp;
  bool _typingExpected = false;
  bool _typingShown = false;
  MsgSubscriptions _subs;
};

}  // namespace solvane
