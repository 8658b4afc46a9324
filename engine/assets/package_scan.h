#pragma once
// The assets of a package source folder (content/package): every regular file below it,
// except names starting with '.', with its address (engine/assets/package_names.h).
// Used by the packer and by simulated mode, so both see the same assets.
#include <string>
#include <vector>

namespace engine {

struct ScannedAsset {
  std::string path;     // relative to the folder, '/'-separated ("config/RoleConfig.json")
  std::string address;  // "RoleConfig"
};

struct PackageScan {
  std::vector<ScannedAsset> assets;  // sorted by path; of duplicate addresses only the first
  std::vector<std::string> errors;   // a missing folder, unreadable entries, duplicate addresses
};

PackageScan ScanPackageFolder(const std::string& folder);

}  // namespace engine
