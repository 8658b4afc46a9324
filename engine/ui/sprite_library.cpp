/*
 * Finds textures by sprite name and caches them. Get tries the cache, then the names known to be
 * missing, and only then resolves a path through PathFor and loads it. Changing the root, resolver
 * or SVG scale empties both tables, because the same name may then give another picture.
 */
#include "engine/ui/sprite_library.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/text.h"

namespace engine {

SpriteLibrary& SpriteLibrary::Instance() {
  // Never destroyed: textures must not be freed after the renderer and SDL are gone.
  static SpriteLibrary* instance = new SpriteLibrary();
  return *instance;
}

SpriteLibrary::SpriteLibrary() = default;

void SpriteLibrary::SetRoot(std::string folder) {
  _root = std::move(folder);
  ClearCache();
}

void SpriteLibrary::SetResolver(Resolver resolver) {
  _resolver = std::move(resolver);
  ClearCache();
}

void SpriteLibrary::SetSvgScale(float scale) {
  if (scale > 0) _svgScale = scale;
  ClearCache();
}

// This also drops textures added through Register, which must be registered again.
void SpriteLibrary::ClearCache() {
  _cache.clear();
  _missing.clear();
}

std::string SpriteLibrary::PathFor(std::string_view name) const {
  if (name.empty()) return {};
  if (_resolver) return _resolver(name);
  namespace fs = std::filesystem;
  fs::path base = fs::path(_root) / std::string(name);
  std::error_code ec;
  if (base.has_extension() && fs::is_regular_file(base, ec)) return base.string();
  for (const char* ext : {".svg", ".png", ".jpg", ".jpeg"}) {
    fs::path p = base;
    // Appends rather than replaces, so "icon.v2" is tried as "icon.v2.svg". The order of the list
    // decides when several files exist.
    p += ext;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

TexturePtr SpriteLibrary::Get(std::string_view name) {
  if (name.empty()) return nullptr;
  if (auto it = _cache.find(name); it != _cache.end()) return it->second;
  if (_missing.find(name) != _missing.end()) return nullptr;
  std::string path = PathFor(name);
  TexturePtr tex;
  if (path.empty()) {
    Log::Error("sprite '{}': no picture found (looked under '{}')", name, _root);
  } else {
    tex = LoadTextureFile(path, _svgScale);  // logs its own failure
  }
  if (!tex) {
    // Remembering the failure avoids searching the disk and logging again on each request.
    _missing.emplace(std::string(name), true);
    return nullptr;
  }
  _cache.emplace(std::string(name), tex);
  return tex;
}

void SpriteLibrary::Register(std::string name, TexturePtr texture) {
  // Erased first, because the next line moves from `name`.
  _missing.erase(name);
  _cache[std::move(name)] = std::move(texture);
}

void SpriteLibrary::InstallTextResolver() {
  TextEngine::Instance().SetSpriteResolver([](std::string_view name) { return SpriteLibrary::Instance().Get(name); });
}

}  // namespace engine
