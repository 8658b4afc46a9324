/*
 * Turns resource names into files under one root folder and loads layouts, pictures and texts from
 * them. AssetsIndexManager maps bare names to paths, using a generated index or a folder scan.
 * ResourceManager installs resolvers built on those indexes into the engine's layout and sprite
 * libraries before each load through them. Texts skip the indexes: they are resolved directly by
 * path and cached under a mutex.
 */
#include "client/core/resource_manager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "client/core/util.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/platform/install_layout.h"
#include "engine/ui/layout_library.h"
#include "engine/ui/sprite_library.h"

#ifndef SOLVANE_DEFAULT_RESOURCES
#define SOLVANE_DEFAULT_RESOURCES "content/resources"
#endif

namespace solvane {
namespace fs = std::filesystem;

namespace {
std::string& RootOverride() {
  static std::string r;
  return r;
}

// The file for a resource path given with or without its extension.
std::optional<fs::path> ResolveFile(const std::string& assetPath, std::initializer_list<const char*> extensions) {
  // The path is tried as given only if it has an extension; otherwise, or if that is no file, each
  // extension is appended in order, so earlier ones win. Appending rather than replacing keeps
  // dotted names whole: "icon.v2" becomes "icon.v2.svg", not "icon.svg".
  fs::path base = fs::path(ResourceManager::ResourcesRoot()) / assetPath;
  std::error_code ec;
  if (base.has_extension() && fs::is_regular_file(base, ec)) return base;
  for (const char* ext : extensions) {
    fs::path p = base;
    p += ext;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

std::optional<std::string> ReadFile(const fs::path& p) { return engine::ReadWholeFile(p.string()); }

// Every failure is logged and gives an empty index, so callers see unknown names instead of an
// exception. One value that is not a string makes the conversion throw and discards the whole
// index.
std::map<std::string, std::string> ReadIndex(const std::string& textName) {
  auto text = ResourceManager::Instance().LoadText(textName);
  if (!text) {
    DebugUtil::LogError("Load text:Config/" + textName + " failed");
    return {};
  }
  if (text->empty()) {
    DebugUtil::LogError("Load text:Config/" + textName + " is empty");
    return {};
  }
  try {
    return nlohmann::json::parse(*text).get<std::map<std::string, std::string>>();
  } catch (const std::exception& e) {
    DebugUtil::LogError("Can't convert to Dictionary from Config/" + textName);
    DebugUtil::LogException(e);
    return {};
  }
}

bool IsPath(const std::string& name) { return name.find('/') != std::string::npos || name.find('\\') != std::string::npos; }
}  // namespace

// The override wins over the environment variable, and both are checked on every call. Only the
// last choice is fixed: the static initialiser looks it up and logs it once per process.
std::string ResourceManager::ResourcesRoot() {
  if (!RootOverride().empty()) return RootOverride();
  if (const char* env = std::getenv("SOLVANE_RESOURCES"); env && *env) return env;
  // An installed program reads the content installed beside it; a build reads the source's.
  static const std::string installed = [] {
    std::string root = engine::InstallLayout::Find("solvane/resources").value_or(SOLVANE_DEFAULT_RESOURCES);
    engine::Log::Info("content: {}", root);
    return root;
  }();
  return installed;
}

void ResourceManager::SetResourcesRoot(std::string dir) { RootOverride() = std::move(dir); }

// ---------------------------------------------------------------- AssetsIndexManager

AssetsIndexManager::AssetsIndexManager() { Reload(); }

namespace {
// Builds an index by scanning the resources folder: name (file stem) → path without extension.
// Used when the generated index file is absent, so a source checkout runs before packing.
std::map<std::string, std::string> ScanIndex(const char* folder, std::initializer_list<const char*> extensions) {
  std::map<std::string, std::string> out;
  fs::path root(ResourceManager::ResourcesRoot());
  std::error_code ec;
  fs::path base = root / folder;
  if (!fs::is_directory(base, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(base, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file()) continue;
    std::string ext = it->path().extension().string();
    // The comparison is case-sensitive, so "coin.PNG" is not indexed.
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
    fs::path rel = fs::relative(it->path(), root, ec);
    rel.replace_extension();
    // "Images/Shop/coin.png" is stored as "coin" → "Images/Shop/coin"; the extension is found
    // again by ResolveFile. emplace keeps the first entry, so when two folders hold the same stem,
    // the iteration order, which is unspecified, decides which one is found.
    out.emplace(it->path().stem().string(), rel.generic_string());
  }
  return out;
}
}  // namespace

// The two indexes are chosen independently: one may come from its generated file while the other
// is scanned. With the error_code overload, a folder that cannot be examined counts as having no
// generated index instead of throwing.
void AssetsIndexManager::Reload() {
  std::error_code ec;
  fs::path cfg = fs::path(ResourceManager::ResourcesRoot()) / "Config" / "ConfigIndex";
  bool generated = fs::exists(cfg / "ConfigIndex_Sprite.json", ec);
  _spriteIndexes = generated ? ReadIndex("ConfigIndex/ConfigIndex_Sprite") : ScanIndex("Images", {".svg", ".png", ".jpg", ".jpeg", ".webp"});
  generated = fs::exists(cfg / "ConfigIndex_Blueprint.json", ec);
  _blueprintIndexes = generated ? ReadIndex("ConfigIndex/ConfigIndex_Blueprint") : ScanIndex("layouts", {".json"});
}

// A path comes back unchanged, without checking that it exists. An empty result means the index
// does not know the name, which the resolvers below take as their cue to fall back.
std::string AssetsIndexManager::GetSpritePath(const std::string& name, bool /*require*/) const {
  if (IsPath(name)) return name;
  auto it = _spriteIndexes.find(name);
  return it == _spriteIndexes.end() ? std::string() : it->second;
}

std::string AssetsIndexManager::GetBlueprintPath(const std::string& name) const {
  if (IsPath(name)) return name;
  auto it = _blueprintIndexes.find(name);
  return it == _blueprintIndexes.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------- ResourceManager

namespace {
// Layouts (and the layouts they nest) are found through the layout index; a name the index
// does not know falls back to "layouts/<name>" so a new layout works before the index is
// regenerated.
void InstallResolvers() {
  static bool installed = false;
  static std::string root;
  // Runs before every layout or picture load, so it returns early unless the root has changed
  // since the last installation. It does not refresh AssetsIndexManager's indexes.
  if (installed && root == ResourceManager::ResourcesRoot()) return;
  installed = true;
  root = ResourceManager::ResourcesRoot();
  // Pictures: the picture index, or the name as a path under the resources folder.
  auto& sprites = engine::SpriteLibrary::Instance();
  sprites.SetRoot(root);
  sprites.SetResolver([](std::string_view name) -> std::string {
    std::string path = AssetsIndexManager::Instance().GetSpritePath(std::string(name), true);
    // With "coin" missing from the index, ResolveFile tries "coin.svg", then "coin.png" and so on,
    // directly under the root.
    if (path.empty()) path = std::string(name);
    auto file = ResolveFile(path, {".svg", ".png", ".jpg", ".jpeg", ".webp"});
    return file ? file->string() : std::string();
  });
  sprites.InstallTextResolver();
  auto& lib = engine::LayoutLibrary::Instance();
  lib.SetRoot(root);
  lib.SetResolver([](std::string_view name) -> std::string {
    std::string path = AssetsIndexManager::Instance().GetBlueprintPath(std::string(name));
    if (path.empty()) path = "layouts/" + std::string(name);
    auto file = ResolveFile(path, {".json"});
    // Where the picture resolver returns an empty string for a missing file, this returns the path
    // the layout would have: "Toast" gives "layouts/Toast.json" under the root.
    return file ? file->string() : (fs::path(ResourceManager::ResourcesRoot()) / (path + ".json")).string();
  });
}
}  // namespace

engine::Node* ResourceManager::InstantiateUi(const std::string& assetName, engine::Node* parent) {
  InstallResolvers();
  engine::Node* n = engine::LayoutLibrary::Instance().Instantiate(assetName, parent);
  if (!n) engine::Log::Error("Can't load object as Layout from resources: {}", assetName);
  return n;
}

engine::TexturePtr ResourceManager::LoadSprite(const std::string& assetName) {
  InstallResolvers();
  return engine::SpriteLibrary::Instance().Get(assetName);
}

// "ConfigIndex/ConfigIndex_Sprite" becomes "Config/ConfigIndex/ConfigIndex_Sprite", to which
// LoadTextAt's lookup adds ".json" or ".txt".
std::optional<std::string> ResourceManager::LoadText(const std::string& assetName) { return LoadTextAt("Config/" + assetName); }

std::optional<std::string> ResourceManager::LoadTextAt(const std::string& assetPath) {
  {
    // The lock covers only the lookup, so reading the disk does not block other threads. Two
    // threads may therefore both miss and read the same file; the later one simply overwrites the
    // entry.
    std::lock_guard l(_mutex);
    if (auto it = _texts.find(assetPath); it != _texts.end()) return it->second;
  }
  auto file = ResolveFile(assetPath, {".json", ".txt"});
  auto text = file ? ReadFile(*file) : std::nullopt;
  if (!text) {
    engine::Log::Error("Can't load object as TextAsset from resources: {}", assetPath);
    return std::nullopt;
  }
  std::lock_guard l(_mutex);
  // The key is the path exactly as requested, so "Config/a" and "Config/a.json" get separate
  // entries even when they resolve to the same file.
  _texts[assetPath] = *text;
  return text;
}


}  // namespace solvane
