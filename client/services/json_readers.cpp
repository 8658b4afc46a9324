/*
 * Turns loosely typed JSON into exact C++ values and raises one exception type,
 * BackendFormatError, for text or members that don't fit. A caller parses the whole text with
 * ParseObject, fetches members with Find (optional) or Require (mandatory), then passes each to a
 * converter. The key and where arguments serve the error message alone and don't affect the
 * conversion. Nothing here keeps state.
 */
#include "client/services/json_readers.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <fmt/format.h>

#include "engine/core/json_nesting.h"

namespace solvane::json_readers {

using nlohmann::json;

const json* Find(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

const json& Require(const json& obj, const char* key, const char* where) {
  const json* v = Find(obj, key);
  if (!v) throw BackendFormatError(fmt::format("{}: the key \"{}\" is missing", where, key));
  return *v;
}

int ToInt(const json& v, const char* key, const char* where) {
  long long n = 0;
  bool ok = false;
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      // Checked while still unsigned: 18446744073709551615 read as long long would become -1 and
      // pass the range test below.
      ok = v.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<int>::max());
    } else {
      ok = true;
    }
    n = ok ? v.get<long long>() : 0;
  } else if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    try {
      size_t used = 0;
      n = std::stoll(s, &used);
      // stoll stops at the first character it can't use, so "12abc" gives 12 with used == 2;
      // comparing with the length rejects it. Empty or overflowing text throws and lands in the
      // catch.
      ok = used == s.size() && !s.empty();
    } catch (const std::exception&) {
      ok = false;
    }
  }
  if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
    throw BackendFormatError(fmt::format("{}: \"{}\" is not a 32-bit integer: {}", where, key, v.dump()));
  }
  return static_cast<int>(n);
}

bool ToBool(const json& v, const char* key, const char* where) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char holds for UTF-8 bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "true") return true;
    if (s == "false") return false;
  }
  throw BackendFormatError(fmt::format("{}: \"{}\" is not a boolean: {}", where, key, v.dump()));
}

std::string ToString(const json& v, const char* key, const char* where) {
  if (!v.is_string()) throw BackendFormatError(fmt::format("{}: \"{}\" is not a string: {}", where, key, v.dump()));
  return v.get<std::string>();
}

std::string AsText(const json& v, const char* key, const char* where) {
  if (v.is_null()) throw BackendFormatError(fmt::format("{}: \"{}\" is null", where, key));
  if (v.is_string()) return v.get<std::string>();
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

json ParseObject(const std::string& text, const char* where) {
  // Runs before the parser, so text that is too deep is never built into a tree.
  if (engine::JsonNestsDeeperThan(text))
    throw BackendFormatError(fmt::format("{} nests deeper than {} levels", where, engine::kMaxJsonNesting));
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    throw BackendFormatError(fmt::format("{} is not JSON: {}", where, e.what()));
  }
  if (!j.is_object()) throw BackendFormatError(fmt::format("{} is not a JSON object", where));
  return j;
}

}  // namespace solvane::json_readers
