/*
 * Reads the stored variant back as a plain number or as text, whichever type it was built from.
 */
#include "engine/sdk/analytics_value.h"

#include <fmt/format.h>

namespace engine {

double AnalyticsValue::AsNumber() const {
  if (const auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value_)) return *d;
  return 0;
}

std::string AnalyticsValue::ToString() const {
  // One exact overload per alternative; without the bool one, a flag would be ambiguous between
  // int64_t and double.
  struct Visitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
  };
  return std::visit(Visitor{}, value_);
}

}  // namespace engine
