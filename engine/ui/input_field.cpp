/*
 * Edits a UTF-8 string around a byte-offset caret and mirrors it into a text node, a placeholder
 * and a caret node. InsertText and HandleKey alter _text and _caret, then Changed restarts the
 * blink, refreshes the display and tells the listeners. UiSystem holds the focus, so the field
 * asks it instead of keeping a flag of its own. LateUpdate places the caret through UpdateCaret,
 * which measures the text before the caret with the text engine.
 */
#include "engine/ui/input_field.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// ---- minimal UTF-8 walking (malformed bytes count as one character each)
size_t NextBoundary(std::string_view s, size_t i) {
  // Steps over one lead byte and the continuation bytes (10xxxxxx) after it: in a string starting
  // with the bytes C3 A9, offset 0 moves to 2. At the end it stays put.
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}
size_t PrevBoundary(std::string_view s, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}
size_t CountChars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i = NextBoundary(s, i)) ++n;
  return n;
}
char32_t Decode(std::string_view s, size_t i) {
  // Bytes past the end read as 0, so a sequence cut short is decoded without reading outside the
  // string. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  auto b = [&](size_t k) { return static_cast<unsigned char>(k < s.size() ? s[k] : 0); };
  unsigned char c = b(i);
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0) return ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
  if ((c & 0xF0) == 0xE0) return ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
  return ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
}
// Byte offset of the first `chars` characters.
size_t OffsetOfChars(std::string_view s, size_t chars) {
  size_t i = 0;
  while (chars-- > 0 && i < s.size()) i = NextBoundary(s, i);
  return i;
}

bool IsAsciiAlnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool IsEnterKey(const std::string& k) { return k == "Return" || k == "Enter" || k == "Keypad Enter" || k == "KP_Enter"; }

}  // namespace

bool InputField::IsInteractable() const { return interactable && owner() && CanvasGroup::InteractableAt(node()); }

bool InputField::isFocused() const { return UiSystem::Instance().FocusedInputField() == this; }
void InputField::ActivateInputField() {
  if (IsInteractable()) UiSystem::Instance().SetFocus(this);
}
void InputField::DeactivateInputField() {
  // The check keeps this call from taking the focus away from another field.
  if (isFocused()) UiSystem::Instance().SetFocus(nullptr);
}

Text* InputField::TextComponent() const {
  if (!owner()) return nullptr;
  Node* n = textComponent.Get(node());
  return n ? n->GetComponent<Text>() : nullptr;
}

int InputField::caretPosition() const { return static_cast<int>(CountChars(std::string_view(_text).substr(0, _caret))); }

void InputField::SetCaretPosition(int chars) {
  _caret = OffsetOfChars(_text, static_cast<size_t>(std::max(0, chars)));
  _blinkStart = Time().unscaledTime;
}

void InputField::SetTextWithoutNotify(std::string value) {
  // The cut is made at a character boundary, so a multi-byte character is not split. The content
  // type is not applied to text set from code.
  if (characterLimit > 0 && CountChars(value) > static_cast<size_t>(characterLimit))
    value.resize(OffsetOfChars(value, static_cast<size_t>(characterLimit)));
  _text = std::move(value);
  _caret = _text.size();
  UpdateDisplay();
}

void InputField::SetText(std::string value) {
  std::string before = _text;
  SetTextWithoutNotify(std::move(value));
  // Compared after the limit has been applied, so a longer value that is cut back to the present
  // text raises no event.
  if (_text != before) onValueChanged.Invoke(_text);
}

// Judges one character against the text as it stands at that moment. Number types take a minus
// sign only at offset 0 and only once; the decimal type also takes a single point, at any offset.
bool InputField::Allowed(char32_t cp, size_t insertAt, std::string_view current) const {
  if (cp == '\n') return multiLine;
  // Control characters, tab included, are refused for each content type; the newline has been
  // dealt with above.
  if (cp < 0x20 || cp == 0x7F) return false;
  switch (contentType) {
    case InputContentType::Standard:
    case InputContentType::Password:
      return true;
    case InputContentType::IntegerNumber:
      return IsDigit(cp) || (cp == '-' && insertAt == 0 && current.find('-') == std::string_view::npos);
    case InputContentType::DecimalNumber:
      if (cp == '.') return current.find('.') == std::string_view::npos;
      return IsDigit(cp) || (cp == '-' && insertAt == 0 && current.find('-') == std::string_view::npos);
    case InputContentType::Alphanumeric:
      return IsAsciiAlnum(cp);
    case InputContentType::Name:
      return !IsDigit(cp);
    case InputContentType::EmailAddress:
      return IsAsciiAlnum(cp) || std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.@").find(cp) != std::u32string_view::npos;
  }
  return true;
}

void InputField::InsertText(std::string_view utf8) {
  if (readOnly || !IsInteractable()) return;
  size_t count = CountChars(_text);
  bool changed = false;
  for (size_t i = 0; i < utf8.size();) {
    size_t next = NextBoundary(utf8, i);
    char32_t cp = Decode(utf8, i);
    if (cp == '\r') cp = '\n';
    std::string_view piece = cp == '\n' ? std::string_view("\n") : utf8.substr(i, next - i);
    i = next;
    // A full field ends the whole insertion, whereas a refused character is merely skipped:
    // pasting "1a2" into an empty integer field gives "12".
    if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
    if (!Allowed(cp, _caret, _text)) continue;
    _text.insert(_caret, piece);
    _caret += piece.size();
    ++count;
    changed = true;
  }
  if (changed) Changed();
}

void InputField::Changed() {
  _blinkStart = Time().unscaledTime;
  UpdateDisplay();
  // Runs last, so listeners find the new text already on display.
  onValueChanged.Invoke(_text);
}

bool InputField::HandleKey(const InputEvent& e) {
  if (e.type != InputType::KeyDown) return false;
  const std::string& k = e.key;
  if (k == "Backspace") {
    if (!readOnly && _caret > 0) {
      size_t from = PrevBoundary(_text, _caret);
      _text.erase(from, _caret - from);
      _caret = from;
      Changed();
    }
  } else if (k == "Delete") {
    if (!readOnly && _caret < _text.size()) {
      _text.erase(_caret, NextBoundary(_text, _caret) - _caret);
      Changed();
    }
  } else if (k == "Left") {
    _caret = PrevBoundary(_text, _caret);
  } else if (k == "Right") {
    _caret = NextBoundary(_text, _caret);
  } else if (k == "Home") {
    _caret = 0;
  } else if (k == "End") {
    _caret = _text.size();
  } else if (IsEnterKey(k)) {
    // In a multi-line field Ctrl with Enter submits, since plain Enter adds a line.
    if (multiLine && !e.ctrl) {
      InsertText("\n");
    } else {
      // Listeners receive a copy, because one that calls SetText would otherwise change the string
      // it is being given.
      std::string submitted = _text;
      onSubmit.Invoke(submitted);
      DeactivateInputField();
    }
  } else if (k == "Escape") {
    DeactivateInputField();
  }
  // Restarting the blink keeps the caret visible right after a key, including keys that only move
  // it.
  _blinkStart = Time().unscaledTime;
  return true;  // while focused, keys belong to the field
}

void InputField::OnFocusChanged(bool focused) {
  if (focused) {
    _caret = _text.size();
    _blinkStart = Time().unscaledTime;
  } else {
    std::string ended = _text;
    onEndEdit.Invoke(ended);
  }
  UpdateCaret();
}

void InputField::OnDisable() {
  if (isFocused()) UiSystem::Instance().SetFocus(nullptr);
}

std::string InputField::DisplayText() const {
  if (contentType != InputContentType::Password) return _text;
  // One asterisk per character, not per byte, which lets UpdateCaret use caretPosition() asterisks
  // as the text before the caret.
  return std::string(CountChars(_text), '*');
}

void InputField::UpdateDisplay() {
  if (!owner()) return;
  if (Text* t = TextComponent()) {
    t->richText = false;  // typed text is shown as typed, tags and all
    t->SetText(DisplayText());
  }
  if (Node* p = placeholder.Get(node())) p->SetActive(_text.empty());
}

void InputField::LateUpdate() { UpdateCaret(); }

void InputField::UpdateCaret() {
  Text* t = TextComponent();
  if (!t) return;
  Node& textNode = t->node();
  Node* caret = textNode.FindChild("Caret");
  bool focused = isFocused();
  if (!focused) {
    if (caret && caret->activeSelf()) caret->SetActive(false);
    return;
  }
  if (!caret) {
    caret = textNode.AddChild("Caret");
    auto* img = caret->AddComponent<Image>();
    // The caret must not catch presses meant for the text beneath it.
    img->raycastTarget = false;
    RectTransform& rt = caret->rect();
    // Anchor and pivot both sit at the top-left, so the position below is simply (x, -y) measured
    // from that corner of the text box.
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
  }
  if (auto* img = caret->GetComponent<Image>()) img->color = caretColor;

  // Where the caret goes: after the text before it, on its last line.
  auto& engine = TextEngine::Instance();
  TextStyle style = t->Style();
  Vec2 box = textNode.Size();
  std::string shown = DisplayText();
  std::string before = contentType == InputContentType::Password
                           ? std::string(static_cast<size_t>(caretPosition()), '*')
                           : _text.substr(0, _caret);
  TextStyle left = style;
  // Laid out from the left to get the plain width before the caret; the shift for the real
  // alignment is added further down.
  left.hAlign = HAlign::Left;
  auto full = engine.Layout(shown, style, box.x);
  auto prefix = engine.Layout(before, left, box.x);
  float lineHeight = full->lineHeight > 0 ? full->lineHeight : style.fontSize * 1.2f;
  float advance = lineHeight * style.lineSpacing;
  int line = 0;
  float x = 0;
  if (!before.empty() && before.back() != '\n' && prefix->LineCount() > 0) {
    line = prefix->LineCount() - 1;
    x = prefix->lineWidths[static_cast<size_t>(line)];
  } else if (!before.empty()) {
    // After a trailing newline the caret goes to the start of the line following those laid out,
    // with x left at 0.
    line = prefix->LineCount();
  }
  float lineWidth = static_cast<size_t>(line) < full->lineWidths.size() ? full->lineWidths[static_cast<size_t>(line)] : 0;
  // The shift uses the width of the full line, not of the part before the caret: a line of 120 in
  // a box of 200 moves the caret right by 40.
  if (t->hAlign == HAlign::Center) x += (box.x - lineWidth) / 2;
  if (t->hAlign == HAlign::Right) x += box.x - lineWidth;
  // Empty text counts as one line high, so a middle or bottom aligned caret has a sensible place
  // before anything is typed.
  float textHeight = shown.empty() ? lineHeight : full->size.y;
  float y = line * advance;
  if (t->vAlign == VAlign::Middle) y += (box.y - textHeight) / 2;
  if (t->vAlign == VAlign::Bottom) y += box.y - textHeight;

  RectTransform& rt = caret->rect();
  Vec2 pos{x, -y}, size{caretWidth, lineHeight};
  if (rt.anchoredPosition != pos) rt.anchoredPosition = pos;
  if (rt.sizeDelta != size) rt.sizeDelta = size;

  // One cycle is two phases: at a rate of 0.85 the caret shows for the first 0.85 of each 1.7
  // seconds since _blinkStart.
  bool on = caretBlinkRate <= 0 || std::fmod(Time().unscaledTime - _blinkStart, 2.0 * caretBlinkRate) < caretBlinkRate;
  if (caret->activeSelf() != on) caret->SetActive(on);
}

}  // namespace engine
