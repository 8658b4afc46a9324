// Layout assets (docs/layouts.md): node trees with components, which may nest the app's
// real layouts by name. A layout that builds is also cloned, as item pools do.
#include <string_view>

#include "engine/ui/layout_library.h"
#include "engine/ui/sprite_library.h"
#include "fuzz/fuzz_support.h"

namespace {

// Nested layouts resolve only to the app's own layout files: a name with a folder part is
// allowed (Widgets/…), a name that climbs out is not.
std::string NestedLayoutPath(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.find("..") != std::string_view::npos || name.front() == '/') return {};
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/';
    if (!ok) return {};
  }
  return std::string(SOLVANE_RESOURCES_DIR) + "/layouts/" + std::string(name) + ".json";
}

size_t CountNodes(const engine::Node& n) {
  size_t count = 1;
  for (const auto& child : n.children()) count += CountNodes(*child);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  static const bool configured = [] {
    engine::LayoutLibrary::Instance().SetResolver(NestedLayoutPath);
    // Pictures are not looked up on disk: a sprite name is only text here.
    engine::SpriteLibrary::Instance().SetResolver([](std::string_view) { return std::string(); });
    return true;
  }();
  (void)configured;

  auto tree = engine::LayoutLibrary::Instance().InstantiateFromText(fuzzing::Text(data, size), "fuzz");
  // Names of missing pictures are remembered per name; forget them so memory stays flat.
  engine::SpriteLibrary::Instance().ClearCache();
  if (!tree) return 0;
  auto copy = tree->Clone();
  FUZZ_CHECK(copy && CountNodes(*copy) == CountNodes(*tree), "a clone of a built layout differs in size");
  return 0;
}
