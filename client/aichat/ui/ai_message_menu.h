#pragma once
// What the player can do with a message of the AI chat, and the editor of their last message.
// Both follow the AI chat dialogs' show/hide rule (AIDialogBase) and start hidden.
//
//   AIMessageMenuView ("MessageMenu"): a card of action rows, top down; a row that does not
//     apply to the message is hidden and the rows below move up, the card fits the rows
//     shown. "EditButton" and "DeleteButton" apply to the player's last message (while no
//     reply is awaited); "CancelButton" closes. A row runs its action after hiding the menu;
//     Delete asks first: its first tap turns its label into kConfirmDelete, the second one
//     deletes.
//     "CopyButton" puts the message's text on the clipboard; it is offered here with Edit and
//     Delete (a message without them offers Copy through its own small menu,
//     client/ui/message_copy_menu.h, so a long press never opens two menus).
//     Further actions join as rows of the same card: a button in the layout, a flag in Rows.
//   AIEditMessageView ("EditMessageView"): "EditInput" holds the message, "SendButton" hides
//     the editor and hands on the words when they are not empty and differ from the
//     message, "CancelButton" hides it.
#include <functional>
#include <string>

#include "client/aichat/ui/ai_chat_dialogs.h"

namespace solvane {

class AIMessageMenuView : public engine::Clonable<AIMessageMenuView, AIDialogBase> {
 public:
  static constexpr float kRowStep = 160;  // from one row's top to the next one's
  static constexpr float kPadding = 40;   // above the first row and below the last
  static constexpr const char* kConfirmDelete = "Tap again to delete";

  // The rows that apply to one message.
  struct Rows {
    bool copy = false;
    bool edit = false;
    bool remove = false;
    bool any() const { return copy || edit || remove; }
  };
  std::string TypeName() const override { return "AIMessageMenuView"; }
  void Init(std::function<void()> onEdit, std::function<void()> onDelete);
  // Shows the rows that apply (Cancel always); false, and nothing shows, when none does.
  // `text` is what the Copy row copies.
  bool Show(const Rows& rows, std::string text = {});
  void Hide() { DoAnimation(false); }

 private:
  // The delete row: asks once, then deletes.
  void OnDeleteRow();

  std::function<void()> _onEdit, _onDelete;
  std::string _copyText;     // the message's text, for the Copy row
  std::string _deleteLabel;  // the delete row's own label
  bool _confirming = false;  // the delete row asks for the second tap
};

class AIEditMessageView : public engine::Clonable<AIEditMessageView, AIDialogBase> {
 public:
  std::string TypeName() const override { return "AIEditMessageView"; }
  void Init(std::function<void(const std::string&)> onSend);
  // Opens the editor on `message`.
  void Show(const std::string& message);
  // The send button: hides and hands the words on when they are a change.
  void Send();
  void Hide() { DoAnimation(false); }

 private:
  std::function<void(const std::string&)> _onSend;
  std::string _original;
};

}  // namespace solvane
