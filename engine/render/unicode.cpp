/*
 * Converts between UTF-8 and code points and sorts characters into the classes that decide where a
 * line may break. Next reads one code point and moves the caller's index, and Append writes one
 * back. The class tests are stateless table lookups whose classes overlap, so a caller has to
 * combine them: U+3001 is ideographic, yet must not start a line.
 */
#include "engine/render/unicode.h"

#include <algorithm>
#include <iterator>

namespace engine::unicode {

// Needs `i` < s.size(), as the lead byte is read unchecked. Its high bits give the length, with 0
// for a stray continuation or invalid byte. For E2 82 AC the length is 3, the mask 0x7F >> 3
// leaves 2, and adding six bits twice gives 0x82, then 0x20AC.
char32_t Next(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 1) {
    ++i;
    return b0;
  }
  // Tested before the trailing bytes are read. A cut-off E2 82 at the end yields two U+FFFD, one
  // per byte.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, surrogates and values past the Unicode limit. C0 80 decodes to 0,
  // below the two-byte minimum of 0x80, so it cannot pass as a NUL.
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

// Picks the shortest form: U+00E9 becomes C3 A9. `c` isn't validated, so pass a real code point; a
// surrogate would be written as bytes that Next rejects.
void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The no-break space U+00A0 and line feeds are not included.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

namespace {
struct Range {
  char32_t lo, hi;
};
// Both ends are inclusive. The scan is linear, so the tables need no sorting.
bool InRanges(char32_t c, const Range* begin, const Range* end) {
  return std::any_of(begin, end, [c](const Range& r) { return c >= r.lo && c <= r.hi; });
}
}  // namespace

bool IsExtender(char32_t c) {
  static constexpr Range kRanges[] = {
      {0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200D, 0x200D},   {0x20D0, 0x20FF},
      {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
  };
  return InRanges(c, std::begin(kRanges), std::end(kRanges));
}

// Also covers U+3000, skin-tone modifiers and regional indicators, so test for spaces, extenders
// and flag pairs before allowing a break on this answer.
bool IsIdeographic(char32_t c) {
  static constexpr Range kRanges[] = {
      {0x1100, 0x11FF},   {0x2600, 0x27BF},   {0x2E80, 0x2FFF},   {0x3000, 0x303F}, {0x3040, 0x30FF},
      {0x3100, 0x31FF},   {0x3200, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA960, 0xA97F}, {0xAC00, 0xD7AF},
      {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFFEF},   {0x1F000, 0x1FAFF}, {0x20000, 0x3FFFF},
  };
  return InRanges(c, std::begin(kRanges), std::end(kRanges));
}

// Besides closing punctuation, the table holds small kana and the long-vowel mark U+30FC, which
// belong to the sound before them.
bool NoBreakBefore(char32_t c) {
  static constexpr std::u32string_view kChars =
      U"!),.:;?]}\u2019\u201D\u2026\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u30FC"
      U"\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3"
      U"\u30E3\u30E5\u30E7\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D";
  return kChars.find(c) != std::u32string_view::npos;
}

bool NoBreakAfter(char32_t c) {
  static constexpr std::u32string_view kChars = U"([{\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\uFF08\uFF3B\uFF5B";
  return kChars.find(c) != std::u32string_view::npos;
}

}  // namespace engine::unicode
