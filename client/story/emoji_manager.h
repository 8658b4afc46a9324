#pragma once
// The emoji catalogue: emoji key → sprite name ("emoji_0", "emoji_1", ... by position in the
// "order" list of "EmojisName") and → the sprite itself, loaded from the app's built-in
// pictures (ResourceManager). Filled once at start-up, read-only after.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/singleton.h"
#include "engine/render/texture.h"
#include "engine/task/tasks.h"

namespace solvane {

// "EmojisName": lists of emoji keys by list name; the catalogue reads "order".
struct EmojisNameConfig {
  std::map<std::string, std::vector<std::string>> lists;
};
bool ReadJson(std::string_view text, EmojisNameConfig& out, std::string& error);

class EmojiManager : public SingletonClass<EmojiManager> {
 public:
  // Loads a built-in picture by sprite name; nullptr when there is none.
  using SpriteLoader = std::function<engine::TexturePtr(const std::string& spriteName)>;
  // Replaces the built-in resource loader (tests that do not need the pictures).
  void SetSpriteLoader(SpriteLoader loader) { _spriteLoader = std::move(loader); }

  // Reads "EmojisName" from the package. A missing or unreadable file is logged and leaves
  // the catalogue empty. A later duplicate key overwrites an earlier one.
  engine::Task<void> LoadEmojiConfigAsync();

  // The sprite, or nullptr for a key not in the catalogue (or a picture that is missing).
  engine::TexturePtr GetEmoji(const std::string& key) const;
  // The sprite name, or std::nullopt for a key not in the catalogue.
  std::optional<std::string> GetEmojiName(const std::string& key) const;

 private:
  SpriteLoader _spriteLoader;
  std::map<std::string, engine::TexturePtr> _emojis;
  std::map<std::string, std::string> _emojiNames;
};

}  // namespace solvane
