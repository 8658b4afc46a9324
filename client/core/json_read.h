#pragma once
// The app's kit for reading JSON configuration and record files member by member. Included
// only by the readers' .cpp files (it pulls in nlohmann/json). Works on nlohmann::json and on
// nlohmann::ordered_json alike (J below).
//
// The rules every reader follows: a member that is missing or null keeps the record's
// default (unless the reader requires it: RequiredField), unknown members are ignored, and a
// member of the wrong type or outside its range is an error that names where it is
// ("RoleConfig[3].Chapters[1]: expected a string"). Documents other programs write (backend
// replies, content-server files) may spell a number or a flag as text; their readers ask for
// that form explicitly (WholeRule::orText, LooseFlag, AnyText).
#include <algorithm>
#include <cctype>
#include <charconv>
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
// Which whole numbers a member may hold, and whether the text of one counts ("135").
// The bounds lie within the 32-bit range.
struct WholeRule {
  long long min = INT32_MIN;
  long long max = INT32_MAX;
  bool orText = false;
};

// A whole number within `rule` (2.0 counts; 2.5 does not; the text form only with
// rule.orText, written without spaces or a plus sign).
template <typename J>
void Value(const J& v, int& out, const std::string& where, const WholeRule& rule) {
  const long long min = std::max<long long>(rule.min, INT32_MIN);
  const long long max = std::min<long long>(rule.max, INT32_MAX);
  auto outOfRange = [&] {
    if (min == INT32_MIN && max == INT32_MAX) return Error(where + ": number out of range");
    return Error(where + ": number out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
  };
  long long n = 0;
  if (v.is_number_unsigned()) {
    if (v.template get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX)) throw outOfRange();
    n = v.template get<long long>();
  } else if (v.is_number_integer()) {
    n = v.template get<long long>();
  } else if (v.is_number_float()) {
    double d = v.template get<double>();
    // The range is checked before any conversion: converting an out-of-range value is undefined.
    if (!(d >= INT32_MIN && d <= INT32_MAX) || d != std::trunc(d)) throw Error(where + ": expected a whole number");
    n = static_cast<long long>(d);
  } else if (rule.orText && v.is_string()) {
    const std::string& text = v.template get_ref<const std::string&>();
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || end != text.data() + text.size()) throw Error(where + ": expected a whole number, not \"" + text + "\"");
    if (ec == std::errc::result_out_of_range) throw outOfRange();
  } else {
    throw Error(where + ": expected a number");
  }
  if (n < min || n > max) throw outOfRange();
  out = static_cast<int>(n);
}
// A whole number in the 32-bit range (2.0 counts; 2.5, 2^31 and "2" do not).
template <typename J>
void Value(const J& v, int& out, const std::string& where) {
  Value(v, out, where, WholeRule{});
}
template <typename J>
void Value(const J& v, bool& out, const std::string& where) {
  if (!v.is_boolean()) throw Error(where + ": expected true or false");
  out = v.template get<bool>();
}
// A flag as other programs write it: true or false, a number (non-zero is true), or the text
// "true" or "false" in any case.
struct LooseFlag {};
template <typename J>
void Value(const J& v, bool& out, const std::string& where, LooseFlag) {
  if (v.is_boolean()) {
    out = v.template get<bool>();
    return;
  }
  if (v.is_number()) {
    out = v.template get<double>() != 0;
    return;
  }
  if (v.is_string()) {
    std::string s = v.template get<std::string>();
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s == "true" || s == "false") {
      out = s == "true";
      return;
    }
  }
  throw Error(where + ": expected true or false");
}
// Any value as text: a string as it is, any other value in its JSON form (null is refused).
struct AnyText {};
template <typename J>
void Value(const J& v, std::string& out, const std::string& where, AnyText) {
  if (v.is_null()) throw Error(where + ": expected a value, not null");
  out = v.is_string() ? v.template get<std::string>() : v.dump(-1, ' ', false, J::error_handler_t::replace);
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

// The same with a reading rule (WholeRule, LooseFlag, AnyText).
template <typename J, typename T, typename Rule>
void Field(const J& obj, const char* key, T& out, const std::string& where, const Rule& rule) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  Value(*it, out, At(where, key), rule);
}

// Reads member `key`, which must be there: an absent one is an error naming it; a null one
// is read (and refused) like any value of the wrong type.
template <typename J, typename T, typename... Rule>
void RequiredField(const J& obj, const char* key, T& out, const std::string& where, const Rule&... rule) {
  auto it = obj.find(key);
  if (it == obj.end()) throw Error((where.empty() ? std::string("document") : where) + ": the key \"" + key + "\" is missing");
  Value(*it, out, At(where, key), rule...);
}

// The member `key` of `obj`, or nullptr when it is absent or null.
template <typename J>
const J* Member(const J& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() || it->is_null() ? nullptr : &*it;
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
