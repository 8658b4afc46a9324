#pragma once
// Small UTF-8 and character-class helpers for text layout.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::unicode {

// Decodes the code point at `i` and advances `i`. A malformed sequence yields U+FFFD and
// advances one byte, so every input makes progress.
char32_t Next(std::string_view s, size_t& i);
void Append(std::string& out, char32_t c);

// Breakable white space (space, tab, ideographic space).
bool IsSpace(char32_t c);
// Marks that belong to the character before them: combining marks, variation selectors,
// zero-width joiner, emoji skin-tone modifiers, keycap and tag characters.
bool IsExtender(char32_t c);
inline bool IsZeroWidthJoiner(char32_t c) { return c == 0x200D; }
inline bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
// Characters a line may break before and after without a space: CJK ideographs, kana, hangul,
// full-width forms and emoji.
bool IsIdeographic(char32_t c);
// Closing punctuation that must not start a line, and opening punctuation that must not end one.
bool NoBreakBefore(char32_t c);
bool NoBreakAfter(char32_t c);

}  // namespace engine::unicode
