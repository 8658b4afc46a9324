/*
 * Lists the files under a package folder and answers questions about them by address. Scan has to
 * come first: it fills the sorted path list, the address table and the list of duplicates that the
 * lookups draw on. The lookups go from address to path through PathOf or the table itself, and
 * judge the kind of file by its extension.
 */
#include "tools/story/package_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/package_names.h"
#include "engine/core/file_io.h"

namespace solvane::story {
namespace fs = std::filesystem;

namespace {
// Lower-cased so that "A.PNG" counts as a picture; tolower needs the unsigned char, as a negative
// value is undefined.
std::string Extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// One dotted part is enough: ".git/config" and "art/.cache/a.png" are both left out.
bool Hidden(const fs::path& relative) {
  for (const auto& part : relative)
    if (!part.empty() && part.string().front() == '.') return true;
  return false;
}
}  // namespace

std::string PackageFiles::AddressOf(const std::string& relativePath) { return engine::AddressOf(relativePath); }

PackageFiles PackageFiles::Scan(const std::string& dir) {
  PackageFiles files;
  files._root = dir;
  std::error_code ec;
  files._exists = fs::is_directory(dir, ec);
  // A missing folder gives an empty listing with _exists false, not an error.
  if (!files._exists) return files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    fs::path relative = fs::relative(it->path(), dir, ec);
    if (ec || Hidden(relative)) continue;
    files._files.push_back(relative.generic_string());
  }
  // Directory order is unspecified. Sorting makes the same path win a shared address on each run:
  // the first in order keeps it, and later ones go to _duplicates paired with the winner.
  std::sort(files._files.begin(), files._files.end());
  for (const auto& path : files._files) {
    auto [at, added] = files._byAddress.emplace(AddressOf(path), path);
    if (!added) files._duplicates.emplace_back(path, at->second);
  }
  return files;
}

std::optional<std::string> PackageFiles::PathOf(const std::string& address) const {
  auto it = _byAddress.find(address);
  if (it == _byAddress.end()) return std::nullopt;
  return it->second;
}

bool PackageFiles::HasPicture(const std::string& address) const {
  auto path = PathOf(address);
  if (!path) return false;
  const std::string ext = Extension(*path);
  return ext == ".svg" || ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp";
}

std::vector<std::string> PackageFiles::Pictures() const {
  std::vector<std::string> out;
  for (const auto& [address, path] : _byAddress)
    if (HasPicture(address)) out.push_back(address);
  return out;
}

// Returns addresses, not paths, so the results suit ReadAddress rather than ReadRelative.
std::vector<std::string> PackageFiles::ChapterFiles() const {
  std::vector<std::string> out;
  for (const auto& [address, path] : _byAddress)
    if (path.rfind("chapters/", 0) == 0 && Extension(path) == ".json") out.push_back(address);
  return out;
}

bool PackageFiles::HasJson(const std::string& address) const {
  auto path = PathOf(address);
  return path && Extension(*path) == ".json";
}

std::optional<std::string> PackageFiles::ReadRelative(const std::string& relativePath) const {
  return engine::ReadWholeFile((fs::path(_root) / relativePath).string());
}

std::optional<std::string> PackageFiles::ReadAddress(const std::string& address) const {
  auto path = PathOf(address);
  if (!path) return std::nullopt;
  return ReadRelative(*path);
}

}  // namespace solvane::story
