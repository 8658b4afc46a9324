#pragma once
// Reading helpers for the JSON readers of configuration and record files. Included only by
// the readers' .cpp files (it pulls in nlohmann/json).
//
// The rules every reader follows: a member that is missing or null keeps the record's
// default, unknown members are ignored, and a member of the wrong type is an error that names
// where it is ("RoleConfig[3].Chapters[1]: expected a string").
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_nesting.h"

namespace solvane::json_read {

using Json = nlohmann::json;

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline std::string At(const std::string& where, std::string_view key) {
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}
inline std::string At(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

inline void Value(const Json& v, std::string& out, const std::string& where) {
  if (!v.is_string()) throw Error(where + ": expected a string");
  out = v.get<std::string>();
}
inline void Value(const Json& v, int& out, const std::string& where) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    auto n = v.get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) throw Error(where + ": number out of range");
    out = static_cast<int>(n);
    return;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The range is checked before any conversion: converting an out-of-range value is undefined.
    if (!(d >= INT32_MIN && d <= INT32_MAX) || d != std::trunc(d)) throw Error(where + ": expected a whole number");
    out = static_cast<int>(d);
    return;
  }
  throw Error(where + ": expected a number");
}
inline void Value(const Json& v, bool& out, const std::string& where) {
  if (!v.is_boolean()) throw Error(where + ": expected true or false");
  out = v.get<bool>();
}
inline void Value(const Json& v, std::vector<std::string>& out, const std::string& where) {
  if (!v.is_array()) throw Error(where + ": expected a list");
  out.clear();
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    std::string s;
    if (!v[i].is_null()) Value(v[i], s, At(where, i));
    out.push_back(std::move(s));
  }
}

inline void RequireObject(const Json& v, const std::string& where) {
  if (!v.is_object()) throw Error((where.empty() ? std::string("document") : where) + ": expected an object");
}

// Reads member `key` of the object `obj` into `out` when it is present and not null.
template <typename T>
void Field(const Json& obj, const char* key, T& out, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  Value(*it, out, At(where, key));
}

// Reads a list member with a reader for each element: read(element, out, where).
template <typename T, typename ReadItem>
void ListField(const Json& obj, const char* key, std::vector<T>& out, const std::string& where, ReadItem read) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  std::string at = At(where, key);
  if (!it->is_array()) throw Error(at + ": expected a list");
  out.clear();
  out.reserve(it->size());
  for (size_t i = 0; i < it->size(); ++i) {
    T item{};
    const Json& e = (*it)[i];
    if (!e.is_null()) read(e, item, At(at, i));
    out.push_back(std::move(item));
  }
}

// Parses text; a syntax error (or nesting past engine::kMaxJsonNesting) becomes an Error
// naming `name` and the byte position.
inline Json Parse(std::string_view text, const std::string& name) {
  // Refused before parsing: a value read as text is written out again, one level per call.
  if (engine::JsonNestsDeeperThan(text))
    throw Error(name + ": nests deeper than " + std::to_string(engine::kMaxJsonNesting) + " levels");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    throw Error(name + ": not valid JSON (" + e.what() + ")");
  }
}

}  // namespace solvane::json_read
