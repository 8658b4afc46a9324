#pragma once
// One value of an analytics event parameter or user property: text, integer, real or flag.
// Built implicitly from the usual C++ types so that parameter maps read naturally:
//   {{"role", name}, {"price", 15}, {"formatted", true}}
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class AnalyticsValue {
 public:
  using Storage = std::variant<std::string, int64_t, double, bool>;

  AnalyticsValue() : value_(std::string()) {}
  AnalyticsValue(std::string v) : value_(std::move(v)) {}
  AnalyticsValue(std::string_view v) : value_(std::string(v)) {}
  AnalyticsValue(const char* v) : value_(std::string(v ? v : "")) {}
  AnalyticsValue(int v) : value_(static_cast<int64_t>(v)) {}
  AnalyticsValue(long v) : value_(static_cast<int64_t>(v)) {}
  AnalyticsValue(long long v) : value_(static_cast<int64_t>(v)) {}
  AnalyticsValue(float v) : value_(static_cast<double>(v)) {}
  AnalyticsValue(double v) : value_(v) {}
  AnalyticsValue(bool v) : value_(v) {}

  const Storage& value() const { return value_; }
  bool IsText() const { return std::holds_alternative<std::string>(value_); }
  bool IsNumber() const {
    return std::holds_alternative<int64_t>(value_) || std::holds_alternative<double>(value_);
  }
  // The number as a double (0 for text and flags).
  double AsNumber() const;
  // The value as text: the string itself, a number in its shortest form, "true"/"false".
  std::string ToString() const;

  bool operator==(const AnalyticsValue& o) const { return value_ == o.value_; }

 private:
  Storage value_;
};

// Parameters of one event or a set of user properties, by name.
using AnalyticsProperties = std::map<std::string, AnalyticsValue>;

}  // namespace engine
