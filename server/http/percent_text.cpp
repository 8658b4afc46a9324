/*
 * Decodes percent escapes in a single left-to-right pass over the text.
 */
#include "server/http/percent_text.h"

#include <cctype>

namespace server {

std::string PercentDecodedLeniently(std::string_view s) {
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  auto value = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10); };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Output is not rescanned, so "%2541" gives "%41"; a '%' with fewer than two characters after
    // it is copied.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) && hex(s[i + 2])) {
      out += static_cast<char>(value(s[i + 1]) * 16 + value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace server
