#pragma once
// Notices saved files in a package source folder (simulated mode, a preview): each Poll
// compares every asset's modification time and size with the previous poll and returns the
// assets that changed or appeared. Polling (the app calls it once a second) keeps it small
// and portable; nothing runs in the background.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/package_scan.h"

namespace engine {

class SourceFolderWatcher {
 public:
  // Takes the first look at the folder: what is there now counts as unchanged.
  explicit SourceFolderWatcher(std::string folder);
  std::vector<ScannedAsset> Poll();
  const std::string& Folder() const { return _folder; }

 private:
  struct Stamp {
    std::filesystem::file_time_type time{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::map<std::string, Stamp> Look(std::vector<ScannedAsset>* assets) const;

  std::string _folder;
  std::map<std::string, Stamp> _stamps;  // by path
};

}  // namespace engine
