/*
 * Compares two scans of a folder by each file's write time and size and hands back the assets that
 * differ. The constructor stores the first scan; Poll then makes a new one through Look, compares
 * the two, and keeps the new one for the next call.
 */
#include "engine/assets/source_watcher.h"

namespace fs = std::filesystem;

namespace engine {

SourceFolderWatcher::SourceFolderWatcher(std::string folder) : _folder(std::move(folder)) { _stamps = Look(nullptr); }

std::map<std::string, SourceFolderWatcher::Stamp> SourceFolderWatcher::Look(std::vector<ScannedAsset>* assets) const {
  std::map<std::string, Stamp> stamps;
  PackageScan scan = ScanPackageFolder(_folder);
  for (auto& a : scan.assets) {
    std::error_code ec;
    const fs::path file = fs::path(_folder) / a.path;
    Stamp s{fs::last_write_time(file, ec), 0};
    // A file whose time or size cannot be read now gets no stamp, so it counts as new once it can.
    if (ec) continue;
    s.size = fs::file_size(file, ec);
    if (ec) continue;
    stamps.emplace(a.path, s);
    if (assets) assets->push_back(std::move(a));
  }
  return stamps;
}

std::vector<ScannedAsset> SourceFolderWatcher::Poll() {
  std::vector<ScannedAsset> assets, changed;
  std::map<std::string, Stamp> now = Look(&assets);
  for (auto& a : assets) {
    auto before = _stamps.find(a.path);
    if (before == _stamps.end() || !(before->second == now[a.path])) changed.push_back(std::move(a));
  }
  _stamps = std::move(now);
  return changed;
}

}  // namespace engine
