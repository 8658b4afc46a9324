// "config.json" of the content server, and the cached copy the app keeps of it. The file's
// reader fails only with BackendFormatError; what it reads must survive the cache.
#include "client/services/backend_format_error.h"
#include "client/services/server_config.h"
#include "fuzz/fuzz_support.h"

namespace {

bool Same(const solvane::ServerConfig& a, const solvane::ServerConfig& b) {
  return a.Happy == b.Happy && a.VersionIOS == b.VersionIOS && a.VersionAndroid == b.VersionAndroid &&
         a.OldVersionAndroid == b.OldVersionAndroid && a.Success == b.Success;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  try {
    solvane::ServerConfig config = solvane::ReadServerConfig(text);
    FUZZ_CHECK(config.Success, "a read configuration is marked as not fetched");
    std::string error;
    auto cached = solvane::ServerConfigFromCacheJson(solvane::ServerConfigToCacheJson(config), &error);
    FUZZ_CHECK(cached.has_value(), "the cached configuration does not read back: " + error);
    FUZZ_CHECK(Same(*cached, config), "the cached configuration reads back different");
  } catch (const solvane::BackendFormatError&) {
  }
  // The same bytes as a damaged cache entry.
  std::string error;
  if (!solvane::ServerConfigFromCacheJson(text, &error)) FUZZ_CHECK(!error.empty(), "an unreadable cache entry must say why");
  return 0;
}
