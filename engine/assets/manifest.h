#pragma once
// A package version's manifest: which bundles make up the package and which assets each
// holds. Stored as JSON "<package>_<version>.json" in the release folder and the cache
// (format in docs/package.md).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ManifestBundle {
  std::string name;                 // the group ("config", "pictures_cards")
  std::string file;                 // plain file name in the release folder and the cache
  uint64_t size = 0;                // bytes as stored (scrambled)
  std::string sha256;               // of the stored bytes, 64 lower-case hex digits
  std::vector<std::string> assets;  // entry names inside the bundle (package paths)
};

struct PackageManifest {
  // 1: bundles of bundle format 1 only; 2: bundles may be compressed (bundle format 2).
  // Apps that read only 1 refuse a format 2 manifest and keep the version they have, so
  // they never download bundles they cannot open (docs/package.md, "Older apps").
  static constexpr int kFormat = 2;
  int format = kFormat;
  std::string package;
  std::string version;
  std::vector<ManifestBundle> bundles;
};

// Empty when the manifest is sound; otherwise the first problem, naming the field:
// "bundles[1].file: '../x.bundle' is not a plain file name". A file name with a folder part
// (or "..") is refused, so a manifest can never make the app write or read outside its
// cache folder. Addresses (engine/assets/package_names.h) must be unique across bundles.
std::string ValidateManifest(const PackageManifest& manifest);

struct ManifestRead {
  std::optional<PackageManifest> manifest;
  std::string error;  // set when `manifest` is empty
};
// Parses and validates. Unknown members are ignored; missing required members are errors.
ManifestRead ParseManifest(std::string_view text);

// The JSON text (members in a fixed order, two-space indentation, trailing newline), so
// that the same manifest always gives the same bytes.
std::string ManifestToJson(const PackageManifest& manifest);

}  // namespace engine
