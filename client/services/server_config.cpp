/*
 * Reads the configuration from two forms and writes one of them. ReadServerConfig takes the
 * server's file strictly and throws on the first bad key, while the cache pair uses the struct's
 * field names and reports failure as nullopt. The names in the cache writer and reader must stay
 * equal: a renamed member would count as missing and silently keep its default.
 */
#include "client/services/server_config.h"

#include <nlohmann/json.hpp>

#include "client/core/json_read.h"
#include "client/services/backend_format_error.h"

namespace solvane {

using nlohmann::json;
using nlohmann::ordered_json;

ServerConfig ReadServerConfig(const std::string& text) {
  static const std::string kWhere = "config.json";
  // Versions are written without dots (1.3.1 is 131), as numbers or as their text.
  constexpr json_read::WholeRule kVersion{0, INT32_MAX, true};
  try {
    json j = json_read::Parse(text, kWhere);
    json_read::RequireObject(j, kWhere);
    ServerConfig c;
    json_read::RequiredField(j, "happy", c.Happy, kWhere, json_read::LooseFlag{});
    json_read::RequiredField(j, "version_ios", c.VersionIOS, kWhere, kVersion);
    json_read::RequiredField(j, "version_android", c.VersionAndroid, kWhere, kVersion);
    // Only absence is tolerated here; a key that is present must still pass the version rule.
    if (auto it = j.find("version_old_android"); it != j.end())
      json_read::Value(*it, c.OldVersionAndroid, json_read::At(kWhere, "version_old_android"), kVersion);
    c.Success = true;
    return c;
  } catch (const json_read::Error& e) {
    throw BackendFormatError(e.what());
  }
}

std::string ServerConfigToCacheJson(const ServerConfig& c) {
  ordered_json j;
  j["Happy"] = c.Happy;
  j["VersionIOS"] = c.VersionIOS;
  j["VersionAndroid"] = c.VersionAndroid;
  j["OldVersionAndroid"] = c.OldVersionAndroid;
  j["Success"] = c.Success;
  return j.dump();
}

std::optional<ServerConfig> ServerConfigFromCacheJson(const std::string& text, std::string* error) {
  // With exceptions switched off, malformed text gives a discarded value, which is tested below.
  json j = json::parse(text, nullptr, false);
  auto fail = [&](std::string why) -> std::optional<ServerConfig> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (j.is_discarded() || !j.is_object()) return fail("the cached configuration is not a JSON object");
  ServerConfig c;
  // False means a wrong type only: a null "Happy" keeps the default, but the number 1 is refused.
  auto flag = [&](const char* key, bool& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) {
      if (!it->is_boolean()) return false;
      out = it->get<bool>();
    }
    return true;
  };
  auto number = [&](const char* key, int& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) {
      // A real such as 131.0 is refused too, because it is not stored as an integer.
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
