#pragma once
// Where each value of a JSON text sits, by the field path the readers report
// ("entries[4].variants[1].phraseId", "[0].Chapters[3]", "attachments.head.image"; "" is the
// whole document). The JSON library used by the readers keeps no positions, so this is a
// small reader of its own that only records them. It follows strict JSON; on a syntax error
// it stops and says where.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace solvane::story {

// A place in the text: 1-based line, and 1-based column counted in characters (UTF-8 code
// points), as editors count them.
struct TextPosition {
  int line = 1;
  int column = 1;
  bool operator==(const TextPosition&) const = default;
};

// The place of byte `offset` of `text`.
TextPosition PositionInText(std::string_view text, size_t offset);

class JsonPositions {
 public:
  static JsonPositions Scan(std::string_view text);

  // The place of the field at `path`: an object member's key, an array element's first
  // character. A path not in the text (a missing member) gives its nearest present parent.
  TextPosition Find(const std::string& path) const;
  // The place of `token` inside the value at `path` (as written in the text), or Find(path)
  // when the value does not hold it.
  TextPosition FindInValue(const std::string& path, std::string_view token) const;
  // Where the text stops being JSON, when it does.
  std::optional<TextPosition> SyntaxError() const;

 private:
  struct Span {
    size_t at = 0;          // the key of a member, the value of an element
    size_t valueBegin = 0;  // the value's bytes as written
    size_t valueEnd = 0;
  };
  friend class JsonPositionScanner;

  std::string _text;
  std::map<std::string, Span> _spans;
  std::optional<size_t> _syntaxError;
};

}  // namespace solvane::story
