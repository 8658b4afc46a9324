/*
 * Holds request parameters as an insertion-ordered list with unique keys and writes them out as
 * one JSON object.
 */
#include "client/services/json_params.h"

#include <nlohmann/json.hpp>

namespace solvane {

using nlohmann::json;
using nlohmann::ordered_json;

JsonParams::JsonParams(std::initializer_list<std::pair<std::string, JsonValue>> items) {
  for (const auto& [k, v] : items) Set(k, v);
}

// An existing key keeps its place and only its value changes: setting a, b, then a again still
// dumps a first. Returning the object allows chained calls.
JsonParams& JsonParams::Set(const std::string& key, JsonValue value) {
  for (auto& item : items_) {
    if (item.first == key) {
      item.second = std::move(value);
      return *this;
    }
  }
  items_.emplace_back(key, std::move(value));
  return *this;
}

// The pointer refers to the stored value, so do not hold it across a Set.
const JsonValue* JsonParams::Find(std::string_view key) const {
  for (const auto& item : items_) {
    if (item.first == key) return &item.second;
  }
  return nullptr;
}

std::string JsonParams::Dump() const {
  // The ordered type is needed because plain json would sort the keys.
  ordered_json j = ordered_json::object();
  for (const auto& [key, value] : items_) {
    struct Visitor {
      ordered_json operator()(std::nullptr_t) const { return nullptr; }
      ordered_json operator()(bool b) const { return b; }
      ordered_json operator()(int64_t i) const { return i; }
      ordered_json operator()(double d) const { return d; }
      ordered_json operator()(const std::string& s) const { return s; }
      ordered_json operator()(const RawJson& r) const {
        // Parsed so that it nests as JSON instead of a quoted string; unreadable text becomes
        // null.
        ordered_json parsed = ordered_json::parse(r.text, nullptr, false);
        return parsed.is_discarded() ? ordered_json(nullptr) : parsed;
      }
    };
    j[key] = std::visit(Visitor{}, value.value());
  }
  // Replaces invalid UTF-8, where the default handler would throw.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace solvane
