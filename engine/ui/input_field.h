#pragma once
// A single- or multi-line text input. A press on it takes the keyboard focus and puts the
// caret where it landed (a press anywhere else ends the edit); dragging across it selects.
// Typed text (TextInput events) replaces the selection or goes in at the caret. Keys, while
// focused (every key but Tab is the field's):
//   Backspace / Delete        remove the selection, else one character
//   Left / Right, Home / End  move the caret (Ctrl: by word / to the ends); with Shift they
//                             extend the selection
//   Ctrl+A                    select everything
//   Ctrl+C / Ctrl+X / Ctrl+V  copy / cut / paste through the system clipboard (also the
//                             Copy / Cut / Paste keys, Ctrl+Insert, Shift+Delete, Shift+Insert);
//                             a password field copies nothing
//   Ctrl+Z, Ctrl+Y            undo the last edit / redo it (Ctrl+Shift+Z too)
//   Return                    submits (a new line in a multi-line field; Ctrl+Return submits);
//                             with enterSends (a chat's message line) Return submits and the
//                             field keeps the focus, Shift+Return is the new line
//   Escape / Back             ends the edit
// An input method's pre-edit (TextEditing) is shown at the caret, underlined and not yet
// part of the text; its commit (TextInput) replaces it. The text is shown in the child
// `textComponent` (default "Text"); the child `placeholder` (default "Placeholder") is shown
// while the text is empty. The caret ("Caret"), the selection ("Selection0…2") and the
// pre-edit underline ("Composition0…2") are children of the text node, made when needed.
//
// characterLimit counts characters (code points), 0 = no limit; input beyond it and
// characters the content type does not allow are dropped, never truncating what is there.
// Listeners: onValueChanged after every change, onSubmit on Return, onEndEdit when the
// focus is lost (after onSubmit for a Return).
#include <string>
#include <string_view>

#include "engine/core/input.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/node_ref.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/text_edit_buffer.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Text;

enum class InputContentType : uint8_t { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password };

class InputField : public Clonable<InputField>, public IPointerHandler, public IDragHandler {
 public:
  int characterLimit = 0;
  InputContentType contentType = InputContentType::Standard;
  bool multiLine = false;
  bool interactable = true;
  bool readOnly = false;
  bool enterSends = false;
  NodeRef textComponent{"Text"};
  NodeRef placeholder{"Placeholder"};
  Color caretColor{0.2f, 0.2f, 0.2f, 1};
  Color selectionColor{0.26f, 0.52f, 0.96f, 0.35f};
  float caretWidth = 3;         // canvas units
  float caretBlinkRate = 0.85f; // seconds per on or off phase (0: no blinking)

  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onSubmit;
  UiEvent<const std::string&> onEndEdit;

  std::string TypeName() const override { return "InputField"; }

  const std::string& text() const { return _edit.text(); }
  // Sets the text (cut to the character limit), moves the caret to its end, tells
  // onValueChanged when it changed. The undo history starts again.
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);
  // The caret as a character index.
  int caretPosition() const;
  void SetCaretPosition(int chars);
  // The selection as character indices [start, end); equal when nothing is selected.
  int selectionStart() const;
  int selectionEnd() const;
  std::string SelectedText() const { return _edit.SelectedText(); }
  void SelectAll();
  // The input method's pre-edit shown at the caret; empty while not composing.
  const std::string& composition() const { return _composition; }

  bool isFocused() const;
  void ActivateInputField();
  void DeactivateInputField();
  bool IsInteractable() const;
  Text* TextComponent() const;

  // ---- editing, as the keys do (also for the app: a menu's paste)
  void Copy() const;
  void Cut();
  void Paste();
  bool Undo();
  bool Redo();

  // ---- called by the UI system
  // Typed text: replaces the selection or goes in at the caret.
  void InsertText(std::string_view utf8);
  // An input method's commit: ends the pre-edit and inserts the text.
  void CommitText(std::string_view utf8);
  // An input method's pre-edit (empty: composing ended without a commit); `cursor` is the
  // caret within it in characters.
  void SetComposition(std::string_view utf8, int cursor);
  // Returns true when the key was the field's.
  bool HandleKey(const InputEvent& e);
  void OnFocusChanged(bool focused);
  void OnPointerDown(PointerEvent& e) override;
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  // The character boundary (byte offset into text()) nearest a screen point.
  size_t OffsetAtScreenPoint(Vec2 px) const;

  void RemapAfterClone(const CloneMap& map) override {
    textComponent.Remap(map);
    placeholder.Remap(map);
  }

 protected:
  void OnEnable() override { UpdateDisplay(); }
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void Changed();
  void UpdateDisplay();
  void UpdateCaret();
  // Puts the allowed part of `utf8` in place of the selection; false when nothing went in.
  bool InsertFiltered(std::string_view utf8, TextEditBuffer::EditKind kind);
  bool Allowed(char32_t cp, size_t insertAt, std::string_view current) const;
  // What the text child shows: the text (stars for a password) with the pre-edit at the caret.
  std::string DisplayText() const;
  // The display-text byte offset of a text() offset (stars and the pre-edit shift it).
  size_t DisplayOffset(size_t textOffset, bool afterComposition) const;
  TextEditBuffer _edit;
  std::string _composition;
  int _compositionCursor = 0;  // characters into the composition
  double _blinkStart = 0;
};

}  // namespace engine
