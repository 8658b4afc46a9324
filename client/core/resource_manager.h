#pragma once
// Built-in resources that ship with the app (window layouts, interface pictures, text
// resources, materials), loaded synchronously through the name → path indexes and cached
// for the process: the same picture object is returned every time and read once.
//
// Paths are relative to the resources folder (content/resources in a source tree). A name
// containing "/" or "\" is already a path; any other name is looked up in the picture index
// "Config/ConfigIndex/ConfigIndex_Sprite" or the layout index
// "Config/ConfigIndex/ConfigIndex_Blueprint". Misses are logged and return nothing (and are
// not cached, so a later call tries again).
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "client/core/singleton.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"

namespace solvane {

class AssetsIndexManager : public SingletonClass<AssetsIndexManager> {
 public:
  AssetsIndexManager();
  std::string GetSpritePath(const std::string& name, bool require = true) const;
  std::string GetBlueprintPath(const std::string& name) const;
  // Re-reads both indexes (after the resources folder changed).
  void Reload();

 private:
  std::map<std::string, std::string> _spriteIndexes;
  std::map<std::string, std::string> _blueprintIndexes;
};

class ResourceManager : public SingletonComponent<ResourceManager> {
 public:
  // The resources folder: SOLVANE_RESOURCES, else the one installed with the program
  // (<prefix>/share/solvane/resources), else the folder the build was configured with.
  static std::string ResourcesRoot();
  static void SetResourcesRoot(std::string dir);

  // A fresh instance of the window or item layout `assetName` under `parent`, or nullptr.
  engine::Node* InstantiateUi(const std::string& assetName, engine::Node* parent);
  engine::Node* LoadSceneObject(const std::string& assetName, engine::Node* parent) { return InstantiateUi(assetName, parent); }
  // A picture by name (index) or path, loaded once; nullptr when missing.
  engine::TexturePtr LoadSprite(const std::string& assetName);
  // A text resource "Config/<name>"; std::nullopt when missing.
  std::optional<std::string> LoadText(const std::string& assetName);
  // A text resource by its full path under the resources folder.
  std::optional<std::string> LoadTextAt(const std::string& assetPath);

 private:
  mutable std::mutex _mutex;
  std::map<std::string, std::string> _texts;
};

}  // namespace solvane
