#pragma once
// The remote configuration file "config.json" on the content server.
#include <optional>
#include <string>

namespace solvane {

struct ServerConfig {
  bool Happy = false;         // false: characters marked as limited stay out of matching
  int VersionIOS = 0;         // versions written without dots: 1.2.3 is 123
  int VersionAndroid = 0;     // read, never compared
  int OldVersionAndroid = 0;  // compared on every platform but iOS; 0 when the file lacks it
  bool Success = false;       // the file was fetched and parsed
};

// Reads the file: "happy" (a boolean, or a number or text that converts to one), the
// versions "version_ios" and "version_android", and the optional "version_old_android"
// (whole numbers from 0, or the text of one). A missing key, a value that does not convert
// or a negative version throws BackendFormatError naming the key. The result has Success true.
ServerConfig ReadServerConfig(const std::string& text);

// The cached form kept under "ConfigCacheKey": one member per field name
// ({"Happy":…,"VersionIOS":…,"VersionAndroid":…,"OldVersionAndroid":…,"Success":…}).
std::string ServerConfigToCacheJson(const ServerConfig& config);
// Reads the cached form leniently (missing members keep their defaults); nullopt with
// `error` set when the text is not a JSON object or a member has the wrong type.
std::optional<ServerConfig> ServerConfigFromCacheJson(const std::string& text, std::string* error = nullptr);

}  // namespace solvane
