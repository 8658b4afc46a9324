/*
 * Finds a response header by scanning the list in order and comparing names without case.
 */
#include "engine/net/http_types.h"

#include <cctype>

namespace engine {

std::string HttpResponse::Header(std::string_view name) const {
  auto same = [](std::string_view a, std::string_view b) {
    // Names of different lengths cannot match, and equal lengths keep `b[i]` in range.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  };
  for (const auto& [k, v] : headers)
    if (same(k, name)) return v;
  return {};
}

}  // namespace engine
