/*
 * Finds layouts by name and turns them into node trees. Load maps the name to a path, reads and
 * parses the text and keeps the parsed description in _cache; the instantiating methods then build
 * a new tree from it. Nested layouts come back to Load through the callback given to Build, so
 * they share that cache. Entries are keyed by name alone, which is why a new root or resolver
 * empties it.
 */
#include "engine/ui/layout_library.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/ui/layout_json.h"

namespace engine {

// Allocated on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
LayoutLibrary& LayoutLibrary::Instance() {
  static LayoutLibrary* instance = new LayoutLibrary();
  return *instance;
}

LayoutLibrary::LayoutLibrary() = default;

void LayoutLibrary::SetRoot(std::string folder) {
  _root = std::move(folder);
  ClearCache();
}

void LayoutLibrary::SetResolver(Resolver resolver) {
  _resolver = std::move(resolver);
  ClearCache();
}

std::string LayoutLibrary::PathFor(std::string_view name) const {
  if (_resolver) return _resolver(name);
  return (std::filesystem::path(_root) / "layouts" / (std::string(name) + ".json")).string();
}

void LayoutLibrary::ClearCache() { _cache.clear(); }

bool LayoutLibrary::IsCached(std::string_view name) const { return _cache.find(name) != _cache.end(); }

std::shared_ptr<const LayoutDescription> LayoutLibrary::Load(std::string_view name) {
  if (auto it = _cache.find(name); it != _cache.end()) return it->second;
  std::string path = PathFor(name);
  if (path.empty()) {
    Log::Error("layout '{}': no file for this name", name);
    return nullptr;
  }
  auto text = ReadWholeFile(path);
  if (!text) {
    Log::Error("layout '{}': cannot read '{}'", name, path);
    return nullptr;
  }
  auto desc = layout_detail::Parse(*text, name);
  if (desc) _cache.emplace(std::string(name), desc);  // failures are read again next time
  return desc;
}

bool LayoutLibrary::Preload(std::string_view name) { return Load(name) != nullptr; }

std::unique_ptr<Node> LayoutLibrary::InstantiateDetached(std::string_view name) {
  // This shared pointer keeps the description alive while Build runs, even if the cache is emptied
  // meanwhile.
  auto desc = Load(name);
  if (!desc) return nullptr;
  return layout_detail::Build(*desc, [this](std::string_view n) { return Load(n); });
}

Node* LayoutLibrary::Instantiate(std::string_view name, Node* parent) {
  if (!parent) {
    Log::Error("layout '{}': instantiated without a parent node", name);
    return nullptr;
  }
  auto tree = InstantiateDetached(name);
  return tree ? parent->AdoptChild(std::move(tree)) : nullptr;
}

std::unique_ptr<Node> LayoutLibrary::InstantiateFromText(std::string_view json, std::string_view nameForLog) {
  // Parsed on each call; nested layouts named in the text still go through Load and its cache.
  auto desc = layout_detail::Parse(json, nameForLog);
  if (!desc) return nullptr;
  return layout_detail::Build(*desc, [this](std::string_view n) { return Load(n); });
}

}  // namespace engine
