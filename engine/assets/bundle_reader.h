#pragma once
// Reads entries out of bundle files on this device, checking each file first. Thread-safe:
// loads on the asset workers share one reader per package.
//
// A bundle file is used only after its size and SHA-256 matched the manifest's. The check
// is remembered per path together with the file's size and modification time, so a file is
// hashed once per process unless it is replaced. A file that fails is never read from.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/assets/bundle_format.h"
#include "engine/assets/manifest.h"
#include "engine/assets/package_services.h"

namespace engine {

class BundleReader {
 public:
  // `scrambling` may be null: bundles are then read as stored.
  explicit BundleReader(std::shared_ptr<const BundleScrambling> scrambling);

  // True when the file at `path` is the bundle `bundle` describes. Otherwise false with
  // `error` saying why ("... is not on this device", "... is 10 bytes, expected 24 (cut
  // short or damaged)", "... does not match its SHA-256 (damaged or altered)").
  bool Verify(const std::string& path, const ManifestBundle& bundle, std::string* error);

  // Records that the file now at `path` was just checked against `bundle` (the downloader
  // verifies before it moves a file into place).
  void Remember(const std::string& path, const ManifestBundle& bundle);

  // The plain bytes of entry `entry` (read by its offset alone and decoded); nullopt with
  // `error` set when the bundle fails the check, cannot be read, has no such entry or the
  // entry does not decode to the size its index records.
  std::optional<std::string> ReadEntry(const std::string& path, const ManifestBundle& bundle,
                                       const std::string& entry, std::string* error);

 private:
  struct Checked {
    uint64_t size = 0;
    int64_t modified = 0;
    std::string sha256;
    std::shared_ptr<const BundleIndex> index;  // parsed on first read
  };

  std::shared_ptr<const BundleIndex> IndexOf(const std::string& path, uint64_t fileSize, std::string* error);
  void Unscramble(std::string& bytes, uint64_t offset) const;

  std::shared_ptr<const BundleScrambling> scrambling_;
  std::mutex mutex_;
  std::map<std::string, Checked> checked_;
};

}  // namespace engine
