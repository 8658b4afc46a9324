/*
 * Runs the action menu of a chat message and the editor for changing one. Both views take their
 * callbacks in Init, which also hides them, and are opened by Show. The menu lays out its rows
 * anew on each Show and returns Delete to its unconfirmed state; the editor remembers the message
 * it opened with, so that Send can tell whether the words changed. Both hide before they run a
 * callback, so whatever it opens does not compete with them.
 */
#include "client/aichat/ui/ai_message_menu.h"

#include <utility>

#include "client/core/ui_util.h"
#include "engine/scene/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_clipboard.h"
#include "engine/ui/text.h"

namespace solvane {

// ---------------------------------------------------------------- the menu

void AIMessageMenuView::Init(std::function<void()> onEdit, std::function<void()> onDelete) {
  StartHidden();
  _onEdit = std::move(onEdit);
  _onDelete = std::move(onDelete);
  auto h = HandleAs<AIMessageMenuView>();
  // Takes a pointer to the member, so the action is looked up at the tap. It is copied into `run`
  // before the call, which keeps it alive even if the callback replaces the member or destroys the
  // view.
  auto row = [h](std::function<void()> AIMessageMenuView::*action) {
    return [h, action] {
      AIMessageMenuView* v = h.get();
      if (!v) return;
      v->Hide();
      if (auto run = v->*action) run();
    };
  };
  UiUtil::AddButtonListener(&node(), "CopyButton", [h] {
    AIMessageMenuView* v = h.get();
    if (!v) return;
    v->Hide();
    engine::UiClipboard::SetText(v->_copyText);
  });
  UiUtil::AddButtonListener(&node(), "EditButton", row(&AIMessageMenuView::_onEdit));
  // The label is saved here, before OnDeleteRow can overwrite it, because Show puts it back from
  // this copy.
  if (engine::Node* label = node().Find("DeleteButton/Label"))
    if (auto* text = label->GetComponent<engine::Text>()) _deleteLabel = text->GetText();
  UiUtil::AddButtonListener(&node(), "DeleteButton", [h] {
    if (auto* v = h.get()) v->OnDeleteRow();
  });
  UiUtil::AddButtonListener(&node(), "CancelButton", [h] {
    if (auto* v = h.get()) v->Hide();
  });
}

// The first tap only arms the row and leaves the menu open. _confirming stays set after the second
// tap too; the next Show clears it.
void AIMessageMenuView::OnDeleteRow() {
  if (!_confirming) {
    _confirming = true;
    UiUtil::SetText(&node(), "DeleteButton/Label", kConfirmDelete);
    return;
  }
  Hide();
  if (auto run = _onDelete) run();
}

bool AIMessageMenuView::Show(const Rows& rows, std::string text) {
  // Cancel alone is no reason to open, so it does not count in any().
  if (!rows.any()) return false;
  _copyText = std::move(text);
  _confirming = false;
  UiUtil::SetText(&node(), "DeleteButton/Label", _deleteLabel);
  engine::Node* card = node().Find("Card");
  if (!card) return false;
  // Positions run downwards from the card's top as negative y. With Copy and Cancel only, Copy
  // sits at -40 and Cancel at -200, with no gap where Edit and Delete would be.
  float top = -kPadding;
  for (auto [name, shown] :
       {std::pair{"CopyButton", rows.copy}, std::pair{"EditButton", rows.edit}, std::pair{"DeleteButton", rows.remove},
        std::pair{"CancelButton", true}}) {
    engine::Node* button = card->Find(name);
    if (!button) continue;
    button->SetActive(shown);
    if (!shown) continue;
    button->rect().anchoredPosition.y = top;
    top -= kRowStep;
  }
  // Down to the last row's bottom, and the padding below it.
  engine::Node* last = card->Find("CancelButton");
  // The loop leaves `top` one step past the last row, so the step is added back. In the case of
  // Copy and Cancel, top ends at -360 and lastTop is 200; a Cancel button 120 high then makes the
  // card 200 + 120 + 40 = 360.
  const float lastTop = -(top + kRowStep);
  card->SetSize({card->Size().x, lastTop + (last ? last->Size().y : 0) + kPadding});
  DoAnimation(true);
  return true;
}

// ---------------------------------------------------------------- the editor

void AIEditMessageView::Init(std::function<void(const std::string&)> onSend) {
  StartHidden();
  _onSend = std::move(onSend);
  auto h = HandleAs<AIEditMessageView>();
  UiUtil::AddButtonListener(&node(), "SendButton", [h] {
    if (auto* v = h.get()) v->Send();
  });
  UiUtil::AddButtonListener(&node(), "CancelButton", [h] {
    if (auto* v = h.get()) v->Hide();
  });
}

void AIEditMessageView::Show(const std::string& message) {
  _original = message;
  if (engine::Node* n = node().Find("EditInput"))
    if (auto* input = n->GetComponent<engine::InputField>()) input->SetText(message);
  DoAnimation(true);
}

void AIEditMessageView::Send() {
  engine::Node* n = node().Find("EditInput");
  auto* input = n ? n->GetComponent<engine::InputField>() : nullptr;
  const std::string words = input ? input->text() : std::string();
  // Empty or unchanged words leave the editor open. The comparison is exact, so an added space
  // counts as a change; a missing input field reads as empty.
  if (words.empty() || words == _original) return;
  Hide();
  if (_onSend) _onSend(words);
}

}  // namespace solvane
