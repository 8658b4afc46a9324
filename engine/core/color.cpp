/*
 * Reads a colour from text, either as hex digits after # or as a name in any letter case. Hex
 * digits are decoded into an array first and then combined according to their count, with alpha
 * set to 255 when it is not given. Text that fits neither form, including empty text, gives no
 * value.
 */
#include <array>
#include <string>

#include "engine/core/math.h"

namespace engine {
namespace {
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> Color::Parse(std::string_view t) {
  if (!t.empty() && t[0] == '#') {
    t.remove_prefix(1);
    std::array<int, 8> v{};
    // The limit of 8 protects the array. Longer text gets past this loop and is turned down by the
    // length checks.
    for (size_t i = 0; i < t.size() && i < 8; ++i) {
      v[i] = Hex(t[i]);
      if (v[i] < 0) return std::nullopt;
    }
    if (t.size() == 3 || t.size() == 4) {
      // Multiplying by 17 doubles the digit, as 16d + d: "#f80" gives 255, 136, 0, the same as
      // "#ff8800".
      auto ch = [&](size_t i) { return static_cast<uint8_t>(v[i] * 17); };
      return FromBytes(ch(0), ch(1), ch(2), t.size() == 4 ? ch(3) : 255);
    }
    if (t.size() == 6 || t.size() == 8) {
      // Here i is the position of a pair's first digit, so channels start at 0, 2, 4 and 6: "80"
      // gives 8 * 16 + 0 = 128.
      auto ch = [&](size_t i) { return static_cast<uint8_t>(v[i] * 16 + v[i + 1]); };
      return FromBytes(ch(0), ch(2), ch(4), t.size() == 8 ? ch(6) : 255);
    }
    return std::nullopt;
  }
  struct Named { std::string_view name; Color c; };
  static constexpr Named kNames[] = {
      {"white", {1, 1, 1, 1}},        {"black", {0, 0, 0, 1}},         {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},     {"blue", {0, 0, 1, 1}},          {"yellow", {1, 1, 0, 1}},
      {"orange", {1, 0.647f, 0, 1}},  {"purple", {0.5f, 0, 0.5f, 1}},  {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}},
      {"pink", {1, 0.753f, 0.796f, 1}}, {"clear", {0, 0, 0, 0}},
  };
  std::string lower(t);
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const auto& n : kNames)
    if (n.name == lower) return n.c;
  return std::nullopt;
}

}  // namespace engine
