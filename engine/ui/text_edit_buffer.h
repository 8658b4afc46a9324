#pragma once
// The editing state of an input field: UTF-8 text, the caret and the selection anchor (byte
// offsets on character boundaries), and the undo history. Knows nothing of drawing, focus or
// which characters a field allows.
//
// Undo steps: a run of typed characters at one place is one step (as a word processor does);
// every paste, cut, deletion of a selection and every Backspace / Delete run is its own
// step. Moving the caret ends a typing run. Redo is lost by the next edit.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// ---- UTF-8 walking (malformed bytes count as one character each)
size_t Utf8Next(std::string_view s, size_t i);
size_t Utf8Prev(std::string_view s, size_t i);
size_t Utf8Count(std::string_view s);
// Byte offset of the first `chars` characters (clamped to the end).
size_t Utf8OffsetOfChars(std::string_view s, size_t chars);
char32_t Utf8Decode(std::string_view s, size_t i);

class TextEditBuffer {
 public:
  const std::string& text() const { return _text; }
  size_t caret() const { return _caret; }
  size_t anchor() const { return _anchor; }
  bool HasSelection() const { return _caret != _anchor; }
  size_t SelectionStart() const { return _caret < _anchor ? _caret : _anchor; }
  size_t SelectionEnd() const { return _caret < _anchor ? _anchor : _caret; }
  std::string SelectedText() const { return _text.substr(SelectionStart(), SelectionEnd() - SelectionStart()); }

  // Replaces everything, caret at the end, no selection; forgets the history (the app set it).
  void Reset(std::string text);
  // Moves the caret to a byte offset (snapped back to a character boundary); `extend` keeps
  // the anchor (a selection), otherwise the selection collapses there.
  void MoveTo(size_t offset, bool extend);
  void SelectAll();

  enum class EditKind { Typing, Paste, Delete, Cut };
  // Replaces the selection (or inserts at the caret) with `utf8`, caret after it. Records an
  // undo step unless it continues a typing run.
  void Replace(std::string_view utf8, EditKind kind);
  // Backspace (forward = false) / Delete: the selection, else one character. False when there
  // was nothing to remove.
  bool DeleteBackward(bool forward);

  bool Undo();
  bool Redo();
  bool CanUndo() const { return !_undo.empty(); }

 private:
  struct Snapshot {
    std::string text;
    size_t caret = 0, anchor = 0;
  };
  void Record(EditKind kind);
  std::string _text;
  size_t _caret = 0, _anchor = 0;
  std::vector<Snapshot> _undo, _redo;
  bool _typingRun = false;   // the last step was typing ending at the caret
  bool _deletingRun = false; // the last step was a Backspace / Delete at the caret
};

}  // namespace engine
