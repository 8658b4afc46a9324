/*
 * Answers which files ship with the app, undoes bundle scrambling and builds download URLs. The
 * built-in list is loaded by the first IsBuiltinFile call, while the keys and hosts are set at
 * construction.
 */
#include <stdexcept>

#include "engine/assets/package_services.h"
#include "engine/assets/scramble.h"

namespace engine {

bool GameQueryServices::IsDeliveryFile(const std::string&, const std::string&) const { return false; }

std::string GameQueryServices::DeliveryFilePath(const std::string&, const std::string& fileName) const {
  throw std::logic_error("no package file is a delivery file (asked for " + fileName + ")");
}

bool GameQueryServices::IsBuiltinFile(const std::string&, const std::string& fileName) const {
  // Concurrent first callers wait here until Load has returned, so none searches a half-filled
  // set. The package name is ignored: one list answers for all packages.
  std::call_once(loaded_, [this] { Load(); });
  return files_.count(fileName) > 0;
}

// The offset is ignored because each byte gets the same key, so a bundle can be unscrambled in
// pieces of any size.
void GameDecryptionServices::Unscramble(void* data, size_t size, uint64_t) const { XorScramble(data, size, key_); }

RemoteServices::RemoteServices(std::string defaultHost, std::string fallbackHost)
    : defaultHost_(std::move(defaultHost)), fallbackHost_(std::move(fallbackHost)) {}

std::string RemoteServices::MainUrl(const std::string& fileName) const { return JoinUrl(defaultHost_, fileName); }
std::string RemoteServices::FallbackUrl(const std::string& fileName) const { return JoinUrl(fallbackHost_, fileName); }

std::string JoinUrl(const std::string& host, const std::string& fileName) {
  // Must come first, since back() on an empty string is undefined.
  if (host.empty()) return fileName;
  if (host.back() == '/') return host + fileName;
  return host + "/" + fileName;
}

}  // namespace engine
