#pragma once
// The app's kit for reading JSON configuration and record files member by member. Included
// only by the readers' .cpp files (it pulls in nlohmann/json). Works on nlohmann::json and on
// nlohmann::ordered_json alike (J below).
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

template <typename J>
void Value(const J& v, std::string& out, const std::string& where) {
  if (!v.is_string()) throw Error(where + ": expected a string");
  out = v.template get<std::string>();
}
// A whole number in the 32-bit range (2.0 counts; 2.5, 2^31 and "2" do not).
template <typename J>
void Value(const J& v, int& out, const std::string& where) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    if (v.is_number_unsigned() && v.template get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX))
      throw Error(where + ": number out of range");
    auto n = v.template get<long long>();
    if (n < INT32_MIN || n > INT32_MAX) throw Error(where + ": number out of range");
    out = static_cast<int>(n);
    return;
  }
  if (v.is_number_float()) {
    double d = v.template get<double>();
    // The range is checked before any conversion: converting an out-of-range value is undefined.
    if (!(d >= INT32_MIN && d <= INT32_MAX) || d != std::trunc(d)) throw Error(where + ": expected a whole number");
    out = static_cast<int>(d);
    return;
  }
  throw Error(where + ": expected a number");
}
template <typename J>
void Value(const J& v, bool& out, const std::string& where) {
  if (!v.is_boolean()) throw Error(where + ": expected true or false");
  out = v.template get<bool>();
}
template <typename J>
void Value(const J& v, std::vector<std::string>& out, const std::string& where) {
  if (!v.is_array()) throw Error(where + ": expected a list");
  out.clear();
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    std::string s;
    if (!v[i].is_null()) Value(v[i], s, At(where, i));
    out.push_back(std::move(s));
  }
}

// True when `v` can be read into a T by Value (for readers that report failures without
// exceptions).
template <typename T, typename J>
bool ReadsAs(const J& v) {
  try {
    T out{};
    Value(v, out, std::string());
    return true;
  } catch (const Error&) {
    return false;
  }
}

template <typename J>
void RequireObject(const J& v, const std::string& where) {
  if (!v.is_object()) throw Error((where.empty() ? std::string("document") : where) + ": expected an object");
}

// Reads member `key` of the object `obj` into `out` when it is present and not null.
template <typename J, typename T>
void Field(const J& obj, const char* key, T& out, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  Value(*it, out, At(where, key));
}

// Reads a list member with a reader for each element: read(element, out, where).
template <typename J, typename T, typename ReadItem>
void ListField(const J& obj, const char* key, std::vector<T>& out, const std::string& where, ReadItem read) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  std::string at = At(where, key);
  if (!it->is_array()) throw Error(at + ": expected a list");
  out.clear();
  out.reserve(it->size());
  for (size_t i = 0; i < it->size(); ++i) {
    T item{};
    const J& e = (*it)[i];
    if (!e.is_null()) read(e, item, At(at, i));
    out.push_back(std::move(item));
  }
}

// Parses text; a syntax error (or nesting past engine::kMaxJsonNesting) becomes an Error
// naming `name` and the byte position.
template <typename J = Json>
J Parse(std::string_view text, const std::string& name) {
  // Refused before parsing: a value read as text is written out again, one level per call.
  if (engine::JsonNestsDeeperThan(text))
    throw Error(name + ": nests deeper than " + std::to_string(engine::kMaxJsonNesting) + " levels");
  try {
    return J::parse(text.begin(), text.end());
  } catch (const typename J::parse_error& e) {
    throw Error(name + ": not valid JSON (" + e.what() + ")");
  }
}

}  // namespace solvane::json_read
