/*
 * Walks the resources folder once, sorts the files found into pictures, layouts and built-in
 * package files, and writes three JSON indexes from them. Add collects names and notes clashes,
 * IndexText renders a collection, and WriteIfChanged leaves a file alone when its text is already
 * right. All names are gathered before the first write, so a clash leaves the existing indexes
 * untouched.
 */
#include "tools/pack/resource_index.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include <fmt/format.h>

#include "engine/assets/package_files.h"

namespace solvane::pack {
namespace fs = std::filesystem;

namespace {

using ordered = nlohmann::ordered_json;

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Adds name -> path, or reports the clash with the path that has the name already.
void Add(std::map<std::string, std::string>& index, const std::string& kind, const std::string& name,
         const std::string& path, const std::string& file, std::map<std::string, std::string>& files,
         std::vector<std::string>& errors) {
  // emplace does not replace an existing entry, so the first path stays and later ones are
  // reported against it.
  auto [it, inserted] = index.emplace(name, path);
  if (inserted) {
    // The name with its extension is kept for the message: Icons/Close.png and Icons/Close.svg
    // have the same resource path, so that path could not tell them apart.
    files[name] = file;
  } else {
    errors.push_back(fmt::format("duplicate {} name '{}': {} and {}", kind, name, files[name], file));
  }
}

// Writes `text` to `path` unless it already holds exactly that.
bool WriteIfChanged(const fs::path& path, const std::string& text, IndexReport& report) {
  std::string ignored;
  // A file that cannot be read is treated like one with other content, and its read error is
  // dropped because the write follows.
  auto existing = engine::ReadWholeFile(path.string(), &ignored);
  if (existing && *existing == text) return true;
  std::string error;
  if (!engine::WriteFileAtomically(path.string(), text, &error)) {
    report.errors.push_back(error);
    return false;
  }
  report.written.push_back(path.string());
  return true;
}

std::string IndexText(const std::map<std::string, std::string>& index) {
  ordered doc = ordered::object();
  for (const auto& [name, path] : index) doc[name] = path;
  // The replace handler substitutes invalid UTF-8 in file names, where the default would throw.
  return doc.dump(2, ' ', false, ordered::error_handler_t::replace) + "\n";
}

}  // namespace

IndexReport WriteResourceIndexes(const std::string& resourcesDir) {
  IndexReport report;
  std::error_code ec;
  if (!fs::is_directory(resourcesDir, ec)) {
    report.errors.push_back(fmt::format("resources folder {} does not exist or is not a folder", resourcesDir));
    return report;
  }
  static const std::set<std::string> kPictureExtensions = {".png", ".jpg", ".jpeg", ".webp", ".svg"};
  std::vector<fs::path> paths;
  fs::recursive_directory_iterator it(resourcesDir, fs::directory_options::follow_directory_symlink, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name.front() == '.') {
      // Skipping a hidden folder's own entry is not enough; without this the walk would still go
      // down into it.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec)) paths.push_back(fs::relative(it->path(), resourcesDir, ec));
  }
  if (ec) {
    report.errors.push_back(fmt::format("cannot list {}: {}", resourcesDir, ec.message()));
    return report;
  }
  // Directory order is unspecified. Sorting makes the same file count as the first one in a clash
  // on each run.
  std::sort(paths.begin(), paths.end());

  std::map<std::string, std::string> sprites, layouts, spriteFiles, layoutFiles;
  std::set<std::string> builtin;
  for (const auto& rel : paths) {
    std::vector<std::string> parts;
    for (const auto& p : rel) parts.push_back(p.string());
    // A file lying directly in the resources folder has no top folder, so its own name is not
    // mistaken for one.
    const std::string top = parts.size() > 1 ? Lower(parts.front()) : std::string();
    const std::string ext = Lower(rel.extension().string());
    const std::string name = rel.stem().string();
    const std::string resourcePath = (rel.parent_path() / rel.stem()).generic_string();
    if (top == "packages") {
      // Three parts mean Packages, a package and a file; anything deeper is left out. Just the
      // file name is stored, so equal names in two packages become one entry.
      if (parts.size() == 3) builtin.insert(parts.back());
      continue;
    }
    if (top == "layouts" && ext == ".json") {
      Add(layouts, "layout", name, resourcePath, rel.generic_string(), layoutFiles, report.errors);
    } else if (top != "skeletons" && kPictureExtensions.count(ext)) {
      Add(sprites, "picture", name, resourcePath, rel.generic_string(), spriteFiles, report.errors);
    }
  }
  // The counts below stay 0 when a name clashes.
  if (!report.errors.empty()) return report;
  report.sprites = sprites.size();
  report.layouts = layouts.size();
  report.builtinFiles = builtin.size();

  fs::path root(resourcesDir);
  // The three writes do not depend on each other: if one fails, its error is recorded and the next
  // is still tried.
  WriteIfChanged(root / "Config" / "ConfigIndex" / "ConfigIndex_Sprite.json", IndexText(sprites), report);
  WriteIfChanged(root / "Config" / "ConfigIndex" / "ConfigIndex_Blueprint.json", IndexText(layouts), report);
  ordered manifest;
  manifest["BuildinFiles"] = builtin;
  WriteIfChanged(root / "BuildinFileManifest.json", manifest.dump(2) + "\n", report);
  return report;
}

}  // namespace solvane::pack
