#pragma once
// Pictures by name for layouts, code and rich text. A name resolves to a file through the
// resolver (default: <root>/<name>.svg, .png, .jpg or .jpeg, the first that exists; a name
// with an extension is taken as it is); each picture is loaded once and kept. The app may
// replace the resolver with its index of built-in pictures, and may register pictures made in
// code. The library also answers the TextEngine's <sprite name="…"> lookups once installed.
// Main thread only.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/render/texture.h"

namespace engine {

class SpriteLibrary {
 public:
  using Resolver = std::function<std::string(std::string_view name)>;  // name → file path ("" = none)

  static SpriteLibrary& Instance();

  // The folder default lookups are made in (default "content/resources"). Clears the cache.
  void SetRoot(std::string folder);
  const std::string& root() const { return _root; }
  // Replaces the name → path lookup; an empty function restores the default.
  void SetResolver(Resolver resolver);
  // SVG pictures are rasterised at this multiple of their declared size (default 1); their
  // size in canvas units stays the declared one.
  void SetSvgScale(float scale);

  // The picture of that name, loaded on first use; nullptr (logged once per name) when it
  // cannot be found or read.
  TexturePtr Get(std::string_view name);
  // The path a name resolves to ("" when none exists).
  std::string PathFor(std::string_view name) const;
  // Makes a picture available under a name (pictures made in code, downloaded ones).
  void Register(std::string name, TexturePtr texture);
  void ClearCache();

  // Answers the TextEngine's inline sprite lookups from this library.
  void InstallTextResolver();

 private:
  SpriteLibrary();
  std::string _root = "content/resources";
  Resolver _resolver;
  float _svgScale = 1;
  std::map<std::string, TexturePtr, std::less<>> _cache;
  std::map<std::string, bool, std::less<>> _missing;
};

}  // namespace engine
