/*
 * Finds parts of a skeleton by name and attachment pictures by index. Name lookups scan in order
 * and return the first match. TextureFor fills two parallel caches on demand through the current
 * resolver, and SetTextureResolver empties both so that pictures are looked up afresh.
 */
#include "engine/skeleton/skeleton_data.h"

#include <filesystem>

#include "engine/core/log.h"

namespace engine {
namespace {

template <class T>
int IndexOf(const std::vector<T>& items, std::string_view name) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

int SkeletonData::FindBone(std::string_view bone) const { return IndexOf(bones, bone); }
int SkeletonData::FindSlot(std::string_view slot) const { return IndexOf(slots, slot); }
int SkeletonData::FindAttachment(std::string_view attachment) const { return IndexOf(attachments, attachment); }

// The pointer leads into the animations vector, so adding or removing animations can invalidate
// it.
const AnimationData* SkeletonData::FindAnimation(std::string_view animation) const {
  int i = IndexOf(animations, animation);
  return i < 0 ? nullptr : &animations[static_cast<size_t>(i)];
}

void SkeletonData::SetTextureResolver(TextureResolver resolver) {
  _resolver = std::move(resolver);
  _textures.clear();
  _resolved.clear();
}

const TexturePtr& SkeletonData::TextureFor(int attachment) const {
  static const TexturePtr kNone;
  if (attachment < 0 || static_cast<size_t>(attachment) >= attachments.size()) return kNone;
  if (_textures.size() != attachments.size()) {
    _textures.assign(attachments.size(), nullptr);
    _resolved.assign(attachments.size(), false);
  }
  auto i = static_cast<size_t>(attachment);
  if (!_resolved[i]) {
    // Set before the lookup, so a missing picture is not searched for or logged again. Another
    // attachment with the same image copies the cached null silently.
    _resolved[i] = true;
    const std::string& image = attachments[i].image;
    // Attachments sharing a picture share its texture.
    for (size_t j = 0; j < attachments.size(); ++j)
      if (j != i && _resolved[j] && attachments[j].image == image) {
        _textures[i] = _textures[j];
        return _textures[i];
      }
    if (_resolver) _textures[i] = _resolver(image);
    if (!_textures[i])
      Log::Error("skeleton {}: attachment '{}': picture '{}' not found", name, attachments[i].name, image);
  }
  return _textures[i];
}

SkeletonData::TextureResolver SkeletonData::FolderResolver(std::string dir) {
  return [dir = std::move(dir)](const std::string& image) -> TexturePtr {
    namespace fs = std::filesystem;
    // Picture names are plain names, never paths out of the skeleton's folder.
    if (image.empty() || image.find("..") != std::string::npos) return nullptr;
    // The first existing file wins, so "leaf.svg" hides "leaf.png". The error_code overload makes
    // a file system error count as "not there" instead of throwing.
    for (const char* ext : {".svg", ".png", ".webp", ".jpg"}) {
      fs::path p = fs::path(dir) / (image + ext);
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return LoadTextureFile(p.string());
    }
    return nullptr;
  };
}

}  // namespace engine
