/*
 * Walks a folder tree for regular files, sorts their relative paths, then gives each an address
 * and drops repeats. Problems go into `errors` beside whatever was found, so callers must check it
 * even when `assets` is filled.
 */
#include "engine/assets/package_scan.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "engine/assets/package_names.h"

namespace engine {
namespace fs = std::filesystem;

PackageScan ScanPackageFolder(const std::string& folder) {
  PackageScan out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    out.errors.push_back(fmt::format("package folder {} does not exist or is not a folder", folder));
    return out;
  }
  std::vector<std::string> paths;
  fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, ec), end;
  if (ec) {
    out.errors.push_back(fmt::format("cannot list {}: {}", folder, ec.message()));
    return out;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      out.errors.push_back(fmt::format("cannot list {}: {}", folder, ec.message()));
      break;
    }
    std::string name = it->path().filename().string();
    if (!name.empty() && name.front() == '.') {
      // Skipping only the folder's own entry would still list the files below it.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    paths.push_back(fs::relative(it->path(), folder, ec).generic_string());
  }
  // Directory order is unspecified; sorting makes the result repeatable and settles which
  // duplicate wins: of "a/Amy.json" and "b/Amy.png", the first keeps "Amy".
  std::sort(paths.begin(), paths.end());
  std::map<std::string, std::string> seen;  // address -> first path
  for (auto& path : paths) {
    std::string address = AddressOf(path);
    // emplace copies both strings, so `seen` still holds the path for error texts after the move
    // below.
    auto [at, inserted] = seen.emplace(address, path);
    if (!inserted) {
      out.errors.push_back(fmt::format("duplicate address '{}': {} and {}", address, at->second, path));
      continue;
    }
    out.assets.push_back({std::move(path), std::move(address)});
  }
  return out;
}

}  // namespace engine
