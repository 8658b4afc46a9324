#pragma once
// Plain, case-sensitive replacement of every occurrence of a substring.
#include <string>
#include <string_view>

namespace solvane {

inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

}  // namespace solvane
