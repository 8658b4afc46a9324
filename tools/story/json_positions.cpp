/*
 * Walks a JSON text once, noting the byte span of the values it reaches, so that a field path can
 * later be turned into a line and column. Scan copies the text into the result and runs the
 * scanner over that copy. The scanner's methods share one cursor, _i, and leave it just past what
 * they accepted or at the spot where they gave up, which is how a failed scan knows its error
 * offset. Lookups start from the stored byte offsets and count lines only when asked.
 */
#include "tools/story/json_positions.h"

#include <algorithm>
#include <cstring>

namespace solvane::story {

namespace {
// Deeper documents are refused by the readers anyway; the scan stops there too.
constexpr int kMaxDepth = 512;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
}  // namespace

// Recursive descent over the text, recording each value's span under its path.
class JsonPositionScanner {
 public:
  // _t views the string inside `out`, so the text has to be in place before the scanner is built
  // and must not change while it runs.
  explicit JsonPositionScanner(JsonPositions& out) : _out(out), _t(out._text) {}

  void Run() {
    SkipSpace();
    size_t begin = _i;
    if (!Value("", begin, 0)) return Fail();
    SkipSpace();
    // One value must fill the whole document: in "{} x" the value is read, and the error is set at
    // the x, byte 3.
    if (_i != _t.size()) Fail();
  }

 private:
  void Fail() {
    if (!_out._syntaxError) _out._syntaxError = _i;
  }
  void SkipSpace() {
    while (_i < _t.size() && IsSpace(_t[_i])) ++_i;
  }
  bool Literal(const char* word) {
    size_t n = std::strlen(word);
    // _i moves together with k, so on a mismatch it rests on the wrong character: "trux" stops at
    // byte 3.
    for (size_t k = 0; k < n; ++k, ++_i)
      if (_i >= _t.size() || _t[_i] != word[k]) return false;
    return true;
  }

  // A string starting at _i (on the quote); its decoded text goes to `decoded` when given.
  bool String(std::string* decoded) {
    ++_i;  // "
    while (_i < _t.size()) {
      char c = _t[_i];
      if (c == '"') {
        ++_i;
        return true;
      }
      // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
      // be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c == '\\') {
        if (++_i >= _t.size()) return false;
        char e = _t[_i];
        if (e == 'u') {
          for (int k = 1; k <= 4; ++k)
            if (_i + k >= _t.size() || !IsHex(_t[_i + k])) {
              _i += k;
              return false;
            }
          if (decoded) decoded->append(_t.substr(_i - 1, 6));  // path keys keep \u escapes as written
          // _i is on the u: the backslash is at _i - 1, the escape is 6 bytes long, and 5 more
          // lands just after its last hex digit.
          _i += 5;
          continue;
        }
        if (!std::strchr("\"\\/bfnrt", e)) return false;
        if (decoded) {
          static const char kFrom[] = "\"\\/bfnrt";
          static const char kTo[] = "\"\\/\b\f\n\r\t";
          decoded->push_back(kTo[std::strchr(kFrom, e) - kFrom]);
        }
        ++_i;
        continue;
      }
      if (decoded) decoded->push_back(c);
      ++_i;
    }
    return false;
  }

  bool Number() {
    if (_i < _t.size() && _t[_i] == '-') ++_i;
    if (_i >= _t.size() || !IsDigit(_t[_i])) return false;
    // A leading zero stands alone: in "012" the number ends after the 0, and the caller then fails
    // on the 1.
    if (_t[_i] == '0') ++_i;
    else
      while (_i < _t.size() && IsDigit(_t[_i])) ++_i;
    if (_i < _t.size() && _t[_i] == '.') {
      ++_i;
      if (_i >= _t.size() || !IsDigit(_t[_i])) return false;
      while (_i < _t.size() && IsDigit(_t[_i])) ++_i;
    }
    if (_i < _t.size() && (_t[_i] == 'e' || _t[_i] == 'E')) {
      ++_i;
      if (_i < _t.size() && (_t[_i] == '+' || _t[_i] == '-')) ++_i;
      if (_i >= _t.size() || !IsDigit(_t[_i])) return false;
      while (_i < _t.size() && IsDigit(_t[_i])) ++_i;
    }
    return true;
  }

  // The value at _i, found under `path`; `at` is where the field starts (its key for members).
  bool Value(const std::string& path, size_t at, int depth) {
    // Neither case records a span, so an empty text leaves even the root path without one.
    if (depth > kMaxDepth || _i >= _t.size()) return false;
    const size_t begin = _i;
    bool ok = false;
    switch (_t[_i]) {
      case '{': ok = Object(path, depth); break;
      case '[': ok = Array(path, depth); break;
      case '"': ok = String(nullptr); break;
      case 't': ok = Literal("true"); break;
      case 'f': ok = Literal("false"); break;
      case 'n': ok = Literal("null"); break;
      // Any other character lands here too; Number refuses it without moving, so the error points
      // at it.
      default: ok = Number(); break;
    }
    // Stored once the end is known, and also for a value that failed, so fields before a syntax
    // error can still be found. For a repeated key emplace keeps the first span.
    _out._spans.emplace(path, JsonPositions::Span{at, begin, _i});
    return ok;
  }

  bool Object(const std::string& path, int depth) {
    ++_i;  // {
    SkipSpace();
    if (_i < _t.size() && _t[_i] == '}') {
      ++_i;
      return true;
    }
    for (;;) {
      SkipSpace();
      // After a comma the loop comes back here, so the brace in {"a":1,} is refused as a missing
      // key.
      if (_i >= _t.size() || _t[_i] != '"') return false;
      const size_t keyAt = _i;
      std::string key;
      if (!String(&key)) return false;
      SkipSpace();
      if (_i >= _t.size() || _t[_i] != ':') return false;
      ++_i;
      SkipSpace();
      if (!Value(path.empty() ? key : path + "." + key, keyAt, depth + 1)) return false;
      SkipSpace();
      if (_i < _t.size() && _t[_i] == ',') {
        ++_i;
        continue;
      }
      if (_i < _t.size() && _t[_i] == '}') {
        ++_i;
        return true;
      }
      return false;
    }
  }

  bool Array(const std::string& path, int depth) {
    ++_i;  // [
    SkipSpace();
    if (_i < _t.size() && _t[_i] == ']') {
      ++_i;
      return true;
    }
    for (size_t index = 0;; ++index) {
      SkipSpace();
      if (!Value(path + "[" + std::to_string(index) + "]", _i, depth + 1)) return false;
      SkipSpace();
      if (_i < _t.size() && _t[_i] == ',') {
        ++_i;
        continue;
      }
      if (_i < _t.size() && _t[_i] == ']') {
        ++_i;
        return true;
      }
      return false;
    }
  }

  JsonPositions& _out;
  std::string_view _t;
  size_t _i = 0;
};

JsonPositions JsonPositions::Scan(std::string_view text) {
  JsonPositions positions;
  positions._text = std::string(text);
  JsonPositionScanner(positions).Run();
  return positions;
}

TextPosition PositionInText(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  TextPosition p;
  for (size_t k = 0; k < offset; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++p.column;  // a continuation byte belongs to the character before it
    }
  }
  return p;
}

TextPosition JsonPositions::Find(const std::string& path) const {
  std::string at = path;
  for (;;) {
    auto it = _spans.find(at);
    if (it != _spans.end()) return PositionInText(_text, it->second.at);
    if (at.empty()) return TextPosition{};
    // The parent: drop the last "[i]" or ".key".
    size_t cut = at.find_last_of(".[");
    // Each round shortens the path, so the loop ends: "entries[4].phraseId" becomes "entries[4]",
    // then "entries", then "".
    at = cut == std::string::npos ? std::string() : at.substr(0, cut);
  }
}

TextPosition JsonPositions::FindInValue(const std::string& path, std::string_view token) const {
  auto it = _spans.find(path);
  if (it == _spans.end() || token.empty()) return Find(path);
  const Span& s = it->second;
  // The search covers the raw bytes, so a token whose characters are escaped in the file is not
  // matched, and the first of several occurrences wins.
  size_t found = std::string_view(_text).substr(s.valueBegin, s.valueEnd - s.valueBegin).find(token);
  if (found == std::string_view::npos) return Find(path);
  return PositionInText(_text, s.valueBegin + found);
}

std::optional<TextPosition> JsonPositions::SyntaxError() const {
  if (!_syntaxError) return std::nullopt;
  return PositionInText(_text, *_syntaxError);
}

}  // namespace solvane::story
