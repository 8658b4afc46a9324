/*
 * Turns the remote configuration text into a ServerConfig and converts that to and from a cached
 * JSON copy. The remote form has snake_case keys and bad input leaves by exception, while the
 * cached form uses the field names and reports a type mismatch through an empty result and an
 * error text. The two forms are therefore not interchangeable.
 */
#include "client/services/server_config.h"

#include <nlohmann/json.hpp>

#include "client/services/json_readers.h"

namespace solvane {

using nlohmann::json;
using nlohmann::ordered_json;
namespace jr = json_readers;

ServerConfig ReadServerConfig(const std::string& text) {
  static constexpr const char* kWhere = "config.json";
  json j = jr::ParseObject(text, kWhere);
  ServerConfig c;
  c.Happy = jr::ToBool(jr::Require(j, "happy", kWhere), "happy", kWhere);
  c.VersionIOS = jr::ToInt(jr::Require(j, "version_ios", kWhere), "version_ios", kWhere);
  c.VersionAndroid = jr::ToInt(jr::Require(j, "version_android", kWhere), "version_android", kWhere);
  if (const json* old = jr::Find(j, "version_old_android")) {
    c.OldVersionAndroid = jr::ToInt(*old, "version_old_android", kWhere);
  }
  // Reached only when the conversions above succeeded, because a failed one leaves by exception.
  c.Success = true;
  return c;
}

std::string ServerConfigToCacheJson(const ServerConfig& c) {
  // ordered_json keeps the members in insertion order, where plain json would sort the keys.
  ordered_json j;
  j["Happy"] = c.Happy;
  j["VersionIOS"] = c.VersionIOS;
  j["VersionAndroid"] = c.VersionAndroid;
  j["OldVersionAndroid"] = c.OldVersionAndroid;
  j["Success"] = c.Success;
  return j.dump();
}

std::optional<ServerConfig> ServerConfigFromCacheJson(const std::string& text, std::string* error) {
  // With exceptions turned off, malformed text yields a discarded value, which is then rejected
  // together with valid JSON that is not an object.
  json j = json::parse(text, nullptr, false);
  auto fail = [&](std::string why) -> std::optional<ServerConfig> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (j.is_discarded() || !j.is_object()) return fail("the cached configuration is not a JSON object");
  ServerConfig c;
  auto flag = [&](const char* key, bool& out) {
    // A missing or null member passes and leaves the default in place; only a present value of
    // another type fails.
    if (auto it = j.find(key); it != j.end() && !it->is_null()) {
      if (!it->is_boolean()) return false;
      out = it->get<bool>();
    }
    return true;
  };
  auto number = [&](const char* key, int& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) {
      if (!it->is_number_integer()) return false;
      out = it->get<int>();
    }
    return true;
  };
  if (!flag("Happy", c.Happy)) return fail("\"Happy\" is not a boolean");
  if (!number("VersionIOS", c.VersionIOS)) return fail("\"VersionIOS\" is not an integer");
  if (!number("VersionAndroid", c.VersionAndroid)) return fail("\"VersionAndroid\" is not an integer");
  if (!number("OldVersionAndroid", c.OldVersionAndroid)) return fail("\"OldVersionAndroid\" is not an integer");
  if (!flag("Success", c.Success)) return fail("\"Success\" is not a boolean");
  return c;
}

}  // namespace solvane
