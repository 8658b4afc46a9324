/*
 * Keeps undo history as snapshots of the whole text with caret and anchor. Edits call Record
 * before touching _text, so a snapshot holds the state to return to, while Undo and Redo pass the
 * current state to the opposite stack. The two run flags decide whether an edit joins the previous
 * step; caret moves, undo and redo clear them.
 */
#include "engine/ui/text_edit_buffer.h"

#include <algorithm>

namespace engine {

namespace {
constexpr size_t kMaxUndoSteps = 100;
}

size_t Utf8Next(std::string_view s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

size_t Utf8Prev(std::string_view s, size_t i) {
  if (i == 0) return 0;
  if (i > s.size()) i = s.size();
  // Steps back over continuation bytes (10xxxxxx) to the lead byte: in "aé", bytes 61 C3 A9,
  // offset 3 goes to 2 and then to 1.
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

size_t Utf8Count(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i = Utf8Next(s, i)) ++n;
  return n;
}

size_t Utf8OffsetOfChars(std::string_view s, size_t chars) {
  size_t i = 0;
  while (chars-- > 0 && i < s.size()) i = Utf8Next(s, i);
  return i;
}

char32_t Utf8Decode(std::string_view s, size_t i) {
  // Bytes past the end read as 0, so a sequence cut short stays within the string. For C3 A9 the
  // result is (3 << 6) | 0x29 = 0xE9.
  auto b = [&](size_t k) { return static_cast<unsigned char>(k < s.size() ? s[k] : 0); };
  unsigned char c = b(i);
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0) return ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
  if ((c & 0xF0) == 0xE0) return ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
  return ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
}

void TextEditBuffer::Reset(std::string text) {
  _text = std::move(text);
  _caret = _anchor = _text.size();
  _undo.clear();
  _redo.clear();
  _typingRun = _deletingRun = false;
}

void TextEditBuffer::MoveTo(size_t offset, bool extend) {
  offset = std::min(offset, _text.size());
  while (offset > 0 && offset < _text.size() && (static_cast<unsigned char>(_text[offset]) & 0xC0) == 0x80) --offset;
  _caret = offset;
  if (!extend) _anchor = offset;
  _typingRun = _deletingRun = false;
}

void TextEditBuffer::SelectAll() {
  _anchor = 0;
  _caret = _text.size();
  _typingRun = _deletingRun = false;
}

// Must run before the edit and before the caret moves, as it saves both and checks the selection.
// Typing "cat" in one go stores only the state before "c", so one Undo removes all three letters.
// Paste and Cut match neither run and always store a step.
void TextEditBuffer::Record(EditKind kind) {
  bool continues = (kind == EditKind::Typing && _typingRun && !HasSelection()) ||
                   (kind == EditKind::Delete && _deletingRun && !HasSelection());
  if (!continues) {
    _undo.push_back({_text, _caret, _anchor});
    if (_undo.size() > kMaxUndoSteps) _undo.erase(_undo.begin());
  }
  _redo.clear();
  _typingRun = kind == EditKind::Typing;
  _deletingRun = kind == EditKind::Delete;
}

void TextEditBuffer::Replace(std::string_view utf8, EditKind kind) {
  // Returning before Record keeps an edit that changes nothing from adding a step or losing the
  // redo history.
  if (utf8.empty() && !HasSelection()) return;
  Record(kind);
  size_t from = SelectionStart();
  _text.replace(from, SelectionEnd() - from, utf8);
  _caret = _anchor = from + utf8.size();
}

bool TextEditBuffer::DeleteBackward(bool forward) {
  if (HasSelection()) {
    Record(EditKind::Cut);  // a selection removed is a step of its own
    size_t from = SelectionStart();
    _text.erase(from, SelectionEnd() - from);
    _caret = _anchor = from;
    _deletingRun = false;
    return true;
  }
  if (forward ? _caret >= _text.size() : _caret == 0) return false;
  Record(EditKind::Delete);
  // Backspace removes the character before the caret and Delete the one after it, whole UTF-8
  // sequences in both cases; either way the caret ends at `from`.
  size_t from = forward ? _caret : Utf8Prev(_text, _caret);
  size_t to = forward ? Utf8Next(_text, _caret) : _caret;
  _text.erase(from, to - from);
  _caret = _anchor = from;
  return true;
}

bool TextEditBuffer::Undo() {
  if (_undo.empty()) return false;
  _redo.push_back({_text, _caret, _anchor});
  Snapshot s = std::move(_undo.back());
  _undo.pop_back();
  _text = std::move(s.text);
  _caret = s.caret;
  _anchor = s.anchor;
  // Ending the runs makes the next typed character store its own step instead of joining the one
  // just undone.
  _typingRun = _deletingRun = false;
  return true;
}

bool TextEditBuffer::Redo() {
  if (_redo.empty()) return false;
  // No limit check is needed: each redo entry took the place of an undo step, so the two stacks
  // together stay within kMaxUndoSteps.
  _undo.push_back({_text, _caret, _anchor});
  Snapshot s = std::move(_redo.back());
  _redo.pop_back();
  _text = std::move(s.text);
  _caret = s.caret;
  _anchor = s.anchor;
  _typingRun = _deletingRun = false;
  return true;
}

}  // namespace engine
