#include "server/ai/player_message.h"

#include <cctype>
#include <optional>

namespace server::ai {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Inside the braces, from `value_start` (just after the opening quote of the value) to the
// closing quote at the end; a missing closing quote keeps everything.
std::string_view ValueText(std::string_view inner, size_t value_start) {
  std::string_view value = inner.substr(value_start);
  if (!value.empty() && value.back() == '"') value.remove_suffix(1);
  return value;
}

// For a quote at `quote` closing the name, the position just after the opening quote of the
// value (`"` spaces `:` spaces `"`), or nothing.
std::optional<size_t> AfterSeparator(std::string_view inner, size_t quote) {
  size_t i = quote + 1;
  while (i < inner.size() && IsSpace(inner[i])) ++i;
  if (i >= inner.size() || inner[i] != ':') return std::nullopt;
  ++i;
  while (i < inner.size() && IsSpace(inner[i])) ++i;
  if (i >= inner.size() || inner[i] != '"') return std::nullopt;
  return i + 1;
}

}  // namespace

PlayerMessage UnwrapPlayerMessage(std::string_view content) {
  PlayerMessage out;
  std::string_view s = Trim(content);
  if (s.size() < 4 || s.front() != '{' || s.back() != '}') {
    out.text = std::string(content);
    return out;
  }
  std::string_view inner = Trim(s.substr(1, s.size() - 2));
  if (inner.empty() || inner.front() != '"') {
    out.text = std::string(content);
    return out;
  }
  // The first separator followed by "Human:" ends the name.
  std::optional<size_t> plain_value;
  size_t plain_quote = 0;
  for (size_t q = inner.find('"', 1); q != std::string_view::npos; q = inner.find('"', q + 1)) {
    std::optional<size_t> value = AfterSeparator(inner, q);
    if (!value) continue;
    size_t v = *value;
    while (v < inner.size() && IsSpace(inner[v])) ++v;
    if (StartsWithNoCase(inner.substr(v), "human:")) {
      v += 6;
      if (v < inner.size() && inner[v] == ' ') ++v;
      out.name = std::string(inner.substr(1, q - 1));
      out.text = std::string(ValueText(inner, v));
      out.wrapped = true;
      return out;
    }
    if (!plain_value) {
      plain_value = *value;
      plain_quote = q;
    }
  }
  if (plain_value) {
    out.name = std::string(inner.substr(1, plain_quote - 1));
    out.text = std::string(ValueText(inner, *plain_value));
    out.wrapped = true;
    return out;
  }
  out.text = std::string(content);
  return out;
}

}  // namespace server::ai
