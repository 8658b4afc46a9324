#pragma once
// The parameter map of a backend JSON call: keys kept in insertion order (the wire order),
// values text, integer, real, flag, null or a JSON fragment written as it is.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace solvane {

struct RawJson {
  std::string text;  // a complete JSON value, e.g. "[1,2]" or "{\"a\":1}"
  bool operator==(const RawJson&) const = default;
};

class JsonValue {
 public:
  using Storage = std::variant<std::nullptr_t, bool, int64_t, double, std::string, RawJson>;

  JsonValue() : v_(nullptr) {}
  JsonValue(std::nullptr_t) : v_(nullptr) {}
  JsonValue(bool b) : v_(b) {}
  JsonValue(int i) : v_(static_cast<int64_t>(i)) {}
  JsonValue(long i) : v_(static_cast<int64_t>(i)) {}
  JsonValue(long long i) : v_(static_cast<int64_t>(i)) {}
  JsonValue(double d) : v_(d) {}
  JsonValue(std::string s) : v_(std::move(s)) {}
  JsonValue(std::string_view s) : v_(std::string(s)) {}
  JsonValue(const char* s) : v_(std::string(s ? s : "")) {}
  JsonValue(RawJson r) : v_(std::move(r)) {}

  const Storage& value() const { return v_; }
  bool operator==(const JsonValue& o) const { return v_ == o.v_; }

 private:
  Storage v_;
};

class JsonParams {
 public:
  JsonParams() = default;
  JsonParams(std::initializer_list<std::pair<std::string, JsonValue>> items);

  // Appends `key`, or replaces its value in place when it is already there.
  JsonParams& Set(const std::string& key, JsonValue value);
  const JsonValue* Find(std::string_view key) const;
  bool Empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, JsonValue>>& Items() const { return items_; }

  // The JSON object text, members in insertion order, UTF-8 (invalid bytes replaced).
  // An empty map gives "{}". A RawJson value that is not valid JSON is written as null.
  std::string Dump() const;

 private:
  std::vector<std::pair<std::string, JsonValue>> items_;
};

}  // namespace solvane
