/*
 * Edits a line or block of UTF-8 text held in a TextEditBuffer, and draws the caret, selection and
 * input-method pre-edit as child rectangles of the text node. Typed, pasted and committed text
 * passes one filter that checks read-only state, length and content type before the buffer
 * changes; each such edit then refreshes the display and tells the listeners. Offsets inside the
 * buffer are bytes, while the public positions count characters, and the shown string can differ
 * from the stored one through password stars and the pre-edit. The caret geometry is worked out
 * again every LateUpdate from that shown string.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/ui_clipboard.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

bool IsAsciiAlnum(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
// Every code point from 0x80 up counts as part of a word, so accented letters join their word, and
// so does non-ASCII punctuation.
bool IsWordChar(char32_t c) { return c >= 0x80 || IsAsciiAlnum(c) || c == '_'; }

bool IsEnterKey(const std::string& k) { return k == "Return" || k == "Enter" || k == "Keypad Enter" || k == "KP_Enter"; }

// Key names compare without case: the window reports "V", a script may write "v".
bool KeyIs(const std::string& k, std::string_view name) {
  // Equal lengths are required first, which also keeps the index into `name` in range below.
  if (k.size() != name.size()) return false;
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for bytes above 0x7F.
  for (size_t i = 0; i < k.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(k[i])) != std::tolower(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The start of the word before `i` / the end of the word after it (spaces skipped first).
size_t WordLeft(std::string_view s, size_t i) {
  while (i > 0 && !IsWordChar(Utf8Decode(s, Utf8Prev(s, i)))) i = Utf8Prev(s, i);
  while (i > 0 && IsWordChar(Utf8Decode(s, Utf8Prev(s, i)))) i = Utf8Prev(s, i);
  // In "ab  cd" from byte 4 the first loop steps back over the spaces to 2, the second over the
  // word to 0.
  return i;
}
// From byte 2 of "ab  cd" this skips the spaces to 4 and then the word, ending at 6, the end of
// the text.
size_t WordRight(std::string_view s, size_t i) {
  while (i < s.size() && !IsWordChar(Utf8Decode(s, i))) i = Utf8Next(s, i);
  while (i < s.size() && IsWordChar(Utf8Decode(s, i))) i = Utf8Next(s, i);
  return i;
}

}  // namespace

// The owner is tested before node() is used, so a field that is not attached to a node simply
// answers false.
bool InputField::IsInteractable() const { return interactable && owner() && CanvasGroup::InteractableAt(node()); }

bool InputField::isFocused() const { return UiSystem::Instance().FocusedInputField() == this; }
void InputField::ActivateInputField() {
  if (IsInteractable()) UiSystem::Instance().SetFocus(this);
}
// The focus is cleared only if this field holds it; otherwise the call would take it from another
// control.
void InputField::DeactivateInputField() {
  if (isFocused()) UiSystem::Instance().SetFocus(nullptr);
}

// Looked up on each call rather than cached. The result is null without an owner, a matching child
// or a Text on it, so callers must check.
Text* InputField::TextComponent() const {
  if (!owner()) return nullptr;
  Node* n = textComponent.Get(node());
  return n ? n->GetComponent<Text>() : nullptr;
}

// The buffer's caret is a byte offset, so the characters before it are counted: in "aéb" with the
// caret at byte 3 the answer is 2.
int InputField::caretPosition() const {
  return static_cast<int>(Utf8Count(std::string_view(text()).substr(0, _edit.caret())));
}
int InputField::selectionStart() const {
  return static_cast<int>(Utf8Count(std::string_view(text()).substr(0, _edit.SelectionStart())));
}
int InputField::selectionEnd() const {
  return static_cast<int>(Utf8Count(std::string_view(text()).substr(0, _edit.SelectionEnd())));
}

// A negative index goes to the start. The false argument drops the selection instead of extending
// it.
void InputField::SetCaretPosition(int chars) {
  _edit.MoveTo(Utf8OffsetOfChars(text(), static_cast<size_t>(std::max(0, chars))), false);
  _blinkStart = Time().unscaledTime;
}

void InputField::SelectAll() {
  _edit.SelectAll();
  _blinkStart = Time().unscaledTime;
}

// Only the length is enforced here; the content type is not checked, so the app can set text that
// a user could not type.
void InputField::SetTextWithoutNotify(std::string value) {
  // The cut falls on a character boundary, never inside a UTF-8 sequence: with a limit of 2, "aéb"
  // is resized to 3 bytes, "aé".
  if (characterLimit > 0 && Utf8Count(value) > static_cast<size_t>(characterLimit))
    value.resize(Utf8OffsetOfChars(value, static_cast<size_t>(characterLimit)));
  _edit.Reset(std::move(value));
  _composition.clear();
  UpdateDisplay();
}

// Compares the text after the length cut. With a limit of 3 and "abc" present, setting "abcd" ends
// as "abc" again and raises no event.
void InputField::SetText(std::string value) {
  std::string before = text();
  SetTextWithoutNotify(std::move(value));
  if (text() != before) onValueChanged.Invoke(text());
}

// Judges one character for position `insertAt` (a byte offset) in `current`, the text as it stands
// without the selection and with the characters accepted so far.
bool InputField::Allowed(char32_t cp, size_t insertAt, std::string_view current) const {
  // The line break must be decided before the control-character test, which would otherwise reject
  // it. It depends on multiLine alone, whatever the content type.
  if (cp == '\n') return multiLine;
  if (cp < 0x20 || cp == 0x7F) return false;
  switch (contentType) {
    case InputContentType::Standard:
    case InputContentType::Password:
      return true;
    case InputContentType::IntegerNumber:
      // A minus is taken only at the very front and only while there is none yet.
      return IsDigit(cp) || (cp == '-' && insertAt == 0 && current.find('-') == std::string_view::npos);
    case InputContentType::DecimalNumber:
      if (cp == '.') return current.find('.') == std::string_view::npos;
      return IsDigit(cp) || (cp == '-' && insertAt == 0 && current.find('-') == std::string_view::npos);
    case InputContentType::Alphanumeric:
      return IsAsciiAlnum(cp);
    case InputContentType::Name:
      // Only the ASCII digits are refused; spaces, hyphens and letters of any script pass.
      return !IsDigit(cp);
    case InputContentType::EmailAddress:
      return IsAsciiAlnum(cp) || std::u32string_view(U"!#$%&'*+-/=?^_`{|}~.@").find(cp) != std::u32string_view::npos;
  }
  return true;
}

// The single gate for typed, committed and pasted text. It builds the accepted string on a copy
// first, so the buffer is changed once or not at all.
bool InputField::InsertFiltered(std::string_view utf8, TextEditBuffer::EditKind kind) {
  if (readOnly || !IsInteractable()) return false;
  // Judge each character against the text as it will be: the selection gone, the accepted
  // characters in.
  size_t at = _edit.SelectionStart();
  std::string current = text();
  current.erase(at, _edit.SelectionEnd() - at);
  // Counted after the selection is removed, so a full field can still be overtyped: with a limit
  // of 5 and "ell" selected in "hello", the count is 2 and three characters fit.
  size_t count = Utf8Count(current);
  std::string accepted;
  for (size_t i = 0; i < utf8.size();) {
    size_t next = Utf8Next(utf8, i);
    char32_t cp = Utf8Decode(utf8, i);
    if (cp == '\r') {
      if (next < utf8.size() && utf8[next] == '\n') ++next;  // a pasted CR LF is one line break
      cp = '\n';
    }
    std::string_view piece = cp == '\n' ? std::string_view("\n") : utf8.substr(i, next - i);
    i = next;
    // At the limit the rest of the input is dropped, whereas a character that is merely not
    // allowed is skipped and the loop goes on.
    if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
    if (!Allowed(cp, at + accepted.size(), current)) continue;
    // The copy grows with each accepted character so later ones are judged against it: "1.2.3"
    // pasted into an empty decimal field becomes "1.23", as the second point finds the first.
    current.insert(at + accepted.size(), piece);
    accepted += piece;
    ++count;
  }
  // With nothing accepted the buffer is left alone, so typing a refused character does not delete
  // the selection.
  if (accepted.empty()) return false;
  _edit.Replace(accepted, kind);
  Changed();
  return true;
}

void InputField::InsertText(std::string_view utf8) { InsertFiltered(utf8, TextEditBuffer::EditKind::Typing); }

void InputField::CommitText(std::string_view utf8) {
  bool hadComposition = !_composition.empty();
  // Cleared before inserting, because the refresh that follows an insertion would otherwise still
  // show the pre-edit beside the committed text.
  _composition.clear();
  _compositionCursor = 0;
  // A successful insertion has already refreshed the display. If nothing went in, the vanished
  // pre-edit still has to be removed from view.
  if (!InsertFiltered(utf8, TextEditBuffer::EditKind::Typing) && hadComposition) UpdateDisplay();
}

void InputField::SetComposition(std::string_view utf8, int cursor) {
  if (readOnly || !IsInteractable()) return;
  if (_composition == utf8 && _compositionCursor == cursor) return;
  _composition = std::string(utf8);
  // Clamped to the pre-edit's length in characters, since UpdateCaret later turns it into a byte
  // offset: 5 in a three-character pre-edit is kept as 3.
  _compositionCursor = std::clamp(cursor, 0, static_cast<int>(Utf8Count(_composition)));
  _blinkStart = Time().unscaledTime;
  UpdateDisplay();
}

// The common end of every user edit. The display is refreshed before the listeners run, so they
// find the field showing the new text.
void InputField::Changed() {
  _blinkStart = Time().unscaledTime;
  UpdateDisplay();
  onValueChanged.Invoke(text());
}

void InputField::Copy() const {
  if (contentType == InputContentType::Password || !_edit.HasSelection()) return;
  UiClipboard::SetText(_edit.SelectedText());
}

void InputField::Cut() {
  if (contentType == InputContentType::Password || !_edit.HasSelection()) return;
  UiClipboard::SetText(_edit.SelectedText());
  // The clipboard is filled before this test, so cutting in a read-only field works as a copy and
  // leaves the text in place.
  if (readOnly || !IsInteractable()) return;
  _edit.DeleteBackward(false);
  Changed();
}

void InputField::Paste() {
  std::string clip = UiClipboard::Text();
  if (!clip.empty()) InsertFiltered(clip, TextEditBuffer::EditKind::Paste);
}

bool InputField::Undo() {
  // readOnly is tested first, so a read-only field does not step through its history at all.
  if (readOnly || !_edit.Undo()) return false;
  Changed();
  return true;
}

bool InputField::Redo() {
  if (readOnly || !_edit.Redo()) return false;
  Changed();
  return true;
}

// Works through the keys from the more specific to the more general; Shift+Delete, for instance,
// must be tested before plain Delete. Keys without an action are still consumed.
bool InputField::HandleKey(const InputEvent& e) {
  if (e.type != InputType::KeyDown) return false;
  const std::string& k = e.key;
  if (k == "Tab") return false;  // Tab moves the focus on
  // Mid-composition the keys are the input method's; its events say what changed.
  if (!_composition.empty()) return true;
  const std::string& t = text();
  bool shift = e.shift, ctrl = e.ctrl;
  if (k == "Backspace") {
    if (!readOnly && _edit.DeleteBackward(false)) Changed();
  } else if (k == "Delete" && shift && !ctrl) {
    Cut();
  } else if (k == "Delete") {
    if (!readOnly && _edit.DeleteBackward(true)) Changed();
  } else if (k == "Insert" && ctrl) {
    Copy();
  } else if (k == "Insert" && shift) {
    Paste();
  } else if (k == "Left" || k == "Right") {
    bool left = k == "Left";
    size_t to;
    // A plain arrow with a selection only collapses it to the edge on that side. Shift or Ctrl
    // moves from the caret instead.
    if (_edit.HasSelection() && !shift && !ctrl) to = left ? _edit.SelectionStart() : _edit.SelectionEnd();
    else if (ctrl) to = left ? WordLeft(t, _edit.caret()) : WordRight(t, _edit.caret());
    else to = left ? Utf8Prev(t, _edit.caret()) : Utf8Next(t, _edit.caret());
    _edit.MoveTo(to, shift);
  } else if (k == "Home" || (k == "Up" && !multiLine)) {
    _edit.MoveTo(0, shift);
  } else if (k == "End" || (k == "Down" && !multiLine)) {
    _edit.MoveTo(t.size(), shift);
  } else if (ctrl && KeyIs(k, "A")) {
    _edit.SelectAll();
  } else if ((ctrl && KeyIs(k, "C")) || k == "Copy") {
    Copy();
  } else if ((ctrl && KeyIs(k, "X")) || k == "Cut") {
    Cut();
  } else if ((ctrl && KeyIs(k, "V")) || k == "Paste") {
    Paste();
  } else if ((ctrl && KeyIs(k, "Z") && !shift) || k == "Undo") {
    Undo();
  } else if ((ctrl && (KeyIs(k, "Y") || KeyIs(k, "Z"))) || k == "Again") {
    Redo();
  } else if (IsEnterKey(k)) {
    // Return breaks the line in a plain multi-line field; with enterSends that needs Shift as
    // well. Ctrl, or a single-line field, leads to the submit branch.
    if (multiLine && !ctrl && (!enterSends || shift)) {
      InsertText("\n");
    } else {
      // Submits a copy, because `t` refers to the live buffer and a listener may well clear the
      // field while it handles the message.
      std::string submitted = t;
      onSubmit.Invoke(submitted);
      if (!enterSends) DeactivateInputField();
    }
  } else if (k == "Escape" || k == "Back") {
    // Leaving this way keeps the edited text; nothing is restored to what it was before.
    DeactivateInputField();
  }
  _blinkStart = Time().unscaledTime;
  UpdateDisplay();
  return true;  // while focused, keys belong to the field
}

void InputField::OnFocusChanged(bool focused) {
  if (focused) {
    // The caret starts at the end of the text; a press can then move it, since OnPointerDown acts
    // only on a focused field.
    _edit.MoveTo(text().size(), false);
    _blinkStart = Time().unscaledTime;
  } else {
    _composition.clear();
    // Moving the caret to where it already is, without extending, drops the selection.
    _edit.MoveTo(_edit.caret(), false);
    TextInputArea::Set(std::nullopt);
    // A copy, as a listener may set new text while it still holds the reference it was given.
    std::string ended = text();
    onEndEdit.Invoke(ended);
  }
  UpdateDisplay();
  // Hides the caret and the highlight pieces, or shows them, right away instead of at the next
  // LateUpdate.
  UpdateCaret();
}

void InputField::OnPointerDown(PointerEvent& e) {
  // While composing, the shown text holds the pre-edit, and OffsetAtScreenPoint could not map its
  // positions back to the text.
  if (!isFocused() || !_composition.empty()) return;
  _edit.MoveTo(OffsetAtScreenPoint(e.position), false);
  _blinkStart = Time().unscaledTime;
}

void InputField::OnBeginDrag(PointerEvent& e) { OnDrag(e); }

void InputField::OnDrag(PointerEvent& e) {
  if (!isFocused() || !_composition.empty()) return;
  // Extends from the position set by the press, which stays the fixed end of the selection.
  _edit.MoveTo(OffsetAtScreenPoint(e.position), true);
  _blinkStart = Time().unscaledTime;
}

void InputField::OnDisable() {
  // A disabled field must not go on holding the keyboard.
  if (isFocused()) UiSystem::Instance().SetFocus(nullptr);
}

std::string InputField::DisplayText() const {
  // One star per character, not per byte, so "é" shows a single star and offsets have to go
  // through DisplayOffset.
  std::string shown = contentType == InputContentType::Password ? std::string(Utf8Count(text()), '*') : text();
  if (!_composition.empty()) shown.insert(DisplayOffset(_edit.caret(), false), _composition);
  return shown;
}

// Maps a stored offset to the shown string. With "abcd", the caret at 2 and a two-byte pre-edit,
// offset 3 becomes 5; offset 2 stays 2, or becomes 4 when `afterComposition` is set.
size_t InputField::DisplayOffset(size_t textOffset, bool afterComposition) const {
  size_t d = contentType == InputContentType::Password ? Utf8Count(std::string_view(text()).substr(0, textOffset))
                                                       : textOffset;
  if (!_composition.empty() && textOffset >= _edit.caret() && (afterComposition || textOffset > _edit.caret()))
    d += _composition.size();
  return d;
}

void InputField::UpdateDisplay() {
  // Text can be set before the field has a node; the buffer keeps it and OnEnable shows it later.
  if (!owner()) return;
  if (Text* t = TextComponent()) {
    t->richText = false;  // typed text is shown as typed, tags and all
    t->SetText(DisplayText());
  }
  if (Node* p = placeholder.Get(node())) p->SetActive(text().empty() && _composition.empty());
}

void InputField::LateUpdate() { UpdateCaret(); }

namespace {

// How a field's shown text lies in its text node: lines, alignment, and where a character
// boundary sits (x from the node's left edge, line index; y from its top edge).
struct TextGeometry {
  const Text& text;
  TextStyle style;
  Vec2 box;
  std::shared_ptr<const TextLayout> full;
  float lineHeight = 0, advance = 0, top = 0;

  TextGeometry(const Text& t, const std::string& shown) : text(t), style(t.Style()), box(t.node().Size()) {
    full = TextEngine::Instance().Layout(shown, style, box.x);
    // Falls back to 1.2 times the font size when the layout gives no line height, so the caret
    // keeps a height and `advance` has something to build on.
    lineHeight = full->lineHeight > 0 ? full->lineHeight : style.fontSize * 1.2f;
    advance = lineHeight * style.lineSpacing;
    // Empty text is treated as one line tall, so the caret stands where the first character will
    // appear. Centred in a box 40 high, a line of 24 gives a top of 8.
    float textHeight = shown.empty() ? lineHeight : full->size.y;
    if (t.vAlign == VAlign::Middle) top = (box.y - textHeight) / 2;
    if (t.vAlign == VAlign::Bottom) top = box.y - textHeight;
  }
  int Lines() const { return std::max(1, full->LineCount()); }
  float LineWidth(int line) const {
    return static_cast<size_t>(line) < full->lineWidths.size() ? full->lineWidths[static_cast<size_t>(line)] : 0;
  }
  float LineLeft(int line) const {
    if (text.hAlign == HAlign::Center) return (box.x - LineWidth(line)) / 2;
    if (text.hAlign == HAlign::Right) return box.x - LineWidth(line);
    return 0;
  }
  float LineTop(int line) const { return top + line * advance; }
  // The boundary `offset` of `shown`: after the text before it, on its last line.
  std::pair<int, float> Place(const std::string& shown, size_t offset) const {
    std::string before = shown.substr(0, offset);
    if (before.empty()) return {0, LineLeft(0)};
    TextStyle left = style;
    // The prefix is laid out from the left to read its bare width, and the full line's alignment
    // is added afterwards. Centred in 200 units, a 100-wide line starts at 50, so a 30-wide prefix
    // puts the boundary at 80.
    left.hAlign = HAlign::Left;
    auto prefix = TextEngine::Instance().Layout(before, left, box.x);
    int line = 0;
    float x = 0;
    if (before.back() != '\n' && prefix->LineCount() > 0) {
      line = prefix->LineCount() - 1;
      x = prefix->lineWidths[static_cast<size_t>(line)];
    } else {
      // After a line break the boundary belongs to the start of the next line, so x stays 0.
      line = prefix->LineCount();
    }
    return {line, LineLeft(line) + x};
  }
};

// Finds or creates one highlight rectangle. Anchor and pivot sit at the top left, so a position is
// (x, -y) measured from the node's top-left corner.
Node* SpanPiece(Node& textNode, const std::string& name, Color color) {
  Node* n = textNode.FindChild(name);
  if (!n) {
    n = textNode.AddChild(name);
    auto* img = n->AddComponent<Image>();
    // Keeps the rectangle from catching presses meant for the field.
    img->raycastTarget = false;
    RectTransform& rt = n->rect();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
  }
  if (auto* img = n->GetComponent<Image>()) img->color = color;
  return n;
}

void HidePieces(Node& textNode, const char* prefix, int from) {
  // Three is the most ShowSpan makes for one prefix; the two limits must change together.
  for (int i = from; i < 3; ++i)
    if (Node* n = textNode.FindChild(std::string(prefix) + std::to_string(i)); n && n->activeSelf()) n->SetActive(false);
}

// Shows [from, to) of `shown` as up to three rectangles (first line, the lines between, last
// line), each `height` tall starting `inset` below its line's top.
void ShowSpan(Node& textNode, const TextGeometry& g, const char* prefix, const std::string& shown, size_t from,
              size_t to, Color color, float inset, float height) {
  if (from >= to) {
    HidePieces(textNode, prefix, 0);
    return;
  }
  auto [l0, x0] = g.Place(shown, from);
  auto [l1, x1] = g.Place(shown, to);
  struct Piece {
    float x, y, w, h;
  };
  std::vector<Piece> pieces;
  if (l0 == l1) {
    pieces.push_back({x0, g.LineTop(l0) + inset, x1 - x0, height});
  } else {
    pieces.push_back({x0, g.LineTop(l0) + inset, g.LineLeft(l0) + g.LineWidth(l0) - x0, height});
    if (l1 - l0 > 1) {
      float widest = 0;
      for (int l = l0 + 1; l < l1; ++l) widest = std::max(widest, g.LineWidth(l));
      float left = g.text.hAlign == HAlign::Left ? 0 : (g.text.hAlign == HAlign::Right ? g.box.x - widest : (g.box.x - widest) / 2);
      pieces.push_back({left, g.LineTop(l0 + 1) + inset, widest, g.LineTop(l1) - g.LineTop(l0 + 1) - g.advance + height});
    }
    pieces.push_back({g.LineLeft(l1), g.LineTop(l1) + inset, x1 - g.LineLeft(l1), height});
  }
  int i = 0;
  for (auto& p : pieces) {
    // An empty piece, such as a span ending at the start of a line, uses up no number. The shown
    // pieces stay numbered from 0 and the call after the loop hides the rest.
    if (p.w <= 0) continue;
    Node* n = SpanPiece(textNode, std::string(prefix) + std::to_string(i++), color);
    RectTransform& rt = n->rect();
    Vec2 pos{p.x, -p.y}, size{p.w, p.h};
    if (rt.anchoredPosition != pos) rt.anchoredPosition = pos;
    if (rt.sizeDelta != size) rt.sizeDelta = size;
    if (!n->activeSelf()) n->SetActive(true);
  }
  HidePieces(textNode, prefix, i);
}

}  // namespace

// Turns a screen point into a byte offset of the stored text: first the line, then the nearest
// boundary on it, then back through the password stars.
size_t InputField::OffsetAtScreenPoint(Vec2 px) const {
  Text* t = TextComponent();
  if (!t) return text().size();
  Node& textNode = t->node();
  auto local = UiSystem::Instance().ScreenToLocal(textNode, px);
  if (!local) return _edit.caret();
  Rect r = textNode.LocalRect();
  // Local y grows upwards while the layout counts down from the top, hence the subtraction from
  // yMax.
  float fromLeft = local->x - r.x, fromTop = r.yMax() - local->y;
  std::string shown = DisplayText();  // no composition here: presses wait for it to end
  TextGeometry g(*t, shown);
  // Points above or below the text are clamped to the first or last line.
  int line = std::clamp(static_cast<int>(std::floor((fromTop - g.top) / g.advance)), 0, g.Lines() - 1);
  // Boundaries are in reading order, so the last one at or before the point is found by
  // halving; then the nearer of it and the next one.
  std::vector<size_t> bounds{0};
  for (size_t i = 0; i < shown.size();) bounds.push_back(i = Utf8Next(shown, i));
  auto before = [&](size_t b) {
    auto [l, x] = g.Place(shown, b);
    return l < line || (l == line && x <= fromLeft);
  };
  size_t lo = 0, hi = bounds.size();  // before(bounds[lo]) holds unless the point is above all
  // Setting hi to 0 skips the search and leaves lo at the first boundary.
  if (!before(bounds[0])) hi = 0;
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (before(bounds[mid])) lo = mid;
    else hi = mid;
  }
  size_t best = bounds[lo];
  if (lo + 1 < bounds.size()) {
    auto [la, xa] = g.Place(shown, bounds[lo]);
    auto [lb, xb] = g.Place(shown, bounds[lo + 1]);
    // With boundaries at 10 and 22 and the point at 17, the search stops at 10, but 22 is only 5
    // away against 7, so it wins.
    if (lb == line && la == line && std::fabs(xb - fromLeft) < std::fabs(fromLeft - xa)) best = bounds[lo + 1];
    else if (la < line && lb == line) best = bounds[lo + 1];
  }
  // Back from the shown text to the text (a password shows one star per character).
  if (contentType == InputContentType::Password) return Utf8OffsetOfChars(text(), Utf8Count(shown.substr(0, best)));
  return best;
}

// Places the caret, selection and underline from the current text and layout, creating the nodes
// on first need. Without the focus it only hides them.
void InputField::UpdateCaret() {
  Text* t = TextComponent();
  if (!t) return;
  Node& textNode = t->node();
  Node* caret = textNode.FindChild("Caret");
  bool focused = isFocused();
  if (!focused) {
    if (caret && caret->activeSelf()) caret->SetActive(false);
    HidePieces(textNode, "Selection", 0);
    HidePieces(textNode, "Composition", 0);
    return;
  }
  if (!caret) {
    caret = textNode.AddChild("Caret");
    auto* img = caret->AddComponent<Image>();
    img->raycastTarget = false;
    RectTransform& rt = caret->rect();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
  }
  if (auto* img = caret->GetComponent<Image>()) img->color = caretColor;

  std::string shown = DisplayText();
  TextGeometry g(*t, shown);
  // The place where the pre-edit begins, since DisplayText inserts it at the caret.
  size_t caretAt = DisplayOffset(_edit.caret(), false);
  if (!_composition.empty()) {
    // The pre-edit: underlined where it stands; the caret inside it where the method says.
    size_t compEnd = caretAt + _composition.size();
    float thickness = std::max(2.f, g.lineHeight * 0.06f);
    ShowSpan(textNode, g, "Composition", shown, caretAt, compEnd, caretColor, g.lineHeight - thickness, thickness);
    caretAt += Utf8OffsetOfChars(_composition, static_cast<size_t>(_compositionCursor));
  } else {
    HidePieces(textNode, "Composition", 0);
  }
  // Selection edges at the caret are placed after the pre-edit, which keeps the highlight aligned
  // with the stored text.
  ShowSpan(textNode, g, "Selection", shown, DisplayOffset(_edit.SelectionStart(), true),
           DisplayOffset(_edit.SelectionEnd(), true), selectionColor, 0, g.lineHeight);

  auto [line, x] = g.Place(shown, caretAt);
  RectTransform& rt = caret->rect();
  Vec2 pos{x, -g.LineTop(line)}, size{caretWidth, g.lineHeight};
  // Written only when different, as this runs every frame.
  if (rt.anchoredPosition != pos) rt.anchoredPosition = pos;
  if (rt.sizeDelta != size) rt.sizeDelta = size;
  // The input method's candidate list goes beside the caret line.
  PixelBounds at = UiSystem::Instance().ScreenBounds(*caret);
  TextInputArea::Set(Rect{at.x0, at.y0, at.width(), at.height()});

  // With a rate of 0.85 the cycle is 1.7 seconds: 2.0 seconds after _blinkStart the remainder is
  // 0.3 and the caret shows, at 1.0 it is hidden. Resetting _blinkStart on input therefore makes
  // it visible at once.
  bool on = caretBlinkRate <= 0 || std::fmod(Time().unscaledTime - _blinkStart, 2.0 * caretBlinkRate) < caretBlinkRate;
  if (caret->activeSelf() != on) caret->SetActive(on);
}

}  // namespace engine
