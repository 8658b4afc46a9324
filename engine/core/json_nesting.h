#pragma once
// A nesting limit for JSON from outside (replies, content-server files, request bodies).
//
// The JSON library parses any depth, but writing a value back out, copying it or comparing it
// recurses once per level, so a few hundred kilobytes of brackets exhaust a thread's stack.
// Readers of outside JSON refuse texts that nest deeper than kMaxJsonNesting before parsing.
#include <cstddef>
#include <string_view>

namespace engine {

// Deeper than any document, reply or request of ours; shallow enough for any stack.
inline constexpr int kMaxJsonNesting = 256;

// True when `text` opens more than `limit` arrays and objects inside one another (brackets
// inside strings do not count). Exact for valid JSON; for anything else the parser fails anyway.
inline bool JsonNestsDeeperThan(std::string_view text, int limit = kMaxJsonNesting) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace engine
