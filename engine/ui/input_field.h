#pragma once
// A single- or multi-line text input. A press on it takes the keyboard focus (a press
// anywhere else ends the edit); typed text (TextInput events) is inserted at the caret,
// Backspace and Delete remove a character, Left / Right / Home / End move the caret, Return
// submits (a new line in a multi-line field) and Escape ends the edit. While focused, every
// key is the field's. The text is shown in the child `textComponent` (default "Text"); the
// child `placeholder` (default "Placeholder") is shown while the text is empty. The caret is
// drawn by a child "Caret" of the text node, made on first focus.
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
#include "engine/ui/ui_event.h"

namespace engine {

class Text;

enum class InputContentType : uint8_t { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password };

class InputField : public Clonable<InputField>, public IPointerHandler {
 public:
  int characterLimit = 0;
  InputContentType contentType = InputContentType::Standard;
  bool multiLine = false;
  bool interactable = true;
  bool readOnly = false;
  NodeRef textComponent{"Text"};
  NodeRef placeholder{"Placeholder"};
  Color caretColor{0.2f, 0.2f, 0.2f, 1};
  float caretWidth = 3;         // canvas units
  float caretBlinkRate = 0.85f; // seconds per on or off phase (0: no blinking)

  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onSubmit;
  UiEvent<const std::string&> onEndEdit;

  std::string TypeName() const override { return "InputField"; }

  const std::string& text() const { return _text; }
  // Sets the text (cut to the character limit), moves the caret to its end, tells
  // onValueChanged when it changed.
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);
  // The caret as a character index.
  int caretPosition() const;
  void SetCaretPosition(int chars);

  bool isFocused() const;
  void ActivateInputField();
  void DeactivateInputField();
  bool IsInteractable() const;
  Text* TextComponent() const;

  // ---- called by the UI system
  void InsertText(std::string_view utf8);
  // Returns true when the key was the field's.
  bool HandleKey(const InputEvent& e);
  void OnFocusChanged(bool focused);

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
  bool Allowed(char32_t cp, size_t insertAt, std::string_view current) const;
  std::string DisplayText() const;

  std::string _text;
  size_t _caret = 0;  // byte offset, always on a character boundary
  double _blinkStart = 0;
};

}  // namespace engine
