#pragma once
// Builds a package version into a release folder: groups the package's assets into
// bundles, compresses each entry and scrambles the bundles, and writes the bundles, the version's manifest and the version
// file (layout in docs/package.md).
//
// Bundles are named after their content's hash, so a bundle whose assets did not change
// keeps its file and only changed bundles get new files; nothing in the release folder is
// ever deleted (clients still on an older version keep finding their files). Files are
// written under a temporary name and renamed, bundles first and the version file last, so
// a client never sees a version whose files are not all in place.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/scramble.h"

namespace solvane::pack {

struct PackOptions {
  std::string packageDir;
  std::string outDir;
  std::string packageName = "HotFixPackage";
  std::string version;  // empty: derived from the content (see ContentVersion)
  uint8_t scrambleKey = engine::kDefaultScrambleKey;
};

struct PackReport {
  std::vector<std::string> errors;    // empty when the release was written
  std::string version;
  bool versionChanged = false;        // the version file now names another version
  size_t assetCount = 0;
  uint64_t plainBytes = 0;            // the assets' own bytes, all bundles
  uint64_t storedBytes = 0;           // the bundles' bytes as stored (compressed, scrambled)
  std::vector<std::string> newFiles;  // bundles and manifest written by this run
  std::vector<std::string> keptFiles; // bundles already in the release folder
};

// The bundle an asset belongs to: its first two folders joined with '_'
// ("pictures/cards/Amy.png" -> "pictures_cards", "chapters/Amy/Amy_1.json" ->
// "chapters_Amy"), its only folder ("config/RoleConfig.json" -> "config"), or "root" for
// files at the top. Characters other than letters, digits, '_' and '-' become '-'.
std::string BundleNameFor(std::string_view assetPath);

PackReport PackRelease(const PackOptions& options);

}  // namespace solvane::pack
