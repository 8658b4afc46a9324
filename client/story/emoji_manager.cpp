/*
 * Builds two maps over the same keys from the "order" list, one to sprite names and one to loaded
 * textures, and answers lookups from them. Until the load coroutine has run past its await, both
 * lookups find nothing.
 */
#include "client/story/emoji_manager.h"

#include <fmt/format.h>

#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/resource_manager.h"

namespace solvane {

engine::Task<void> EmojiManager::LoadEmojiConfigAsync() {
  EmojisNameConfig config = co_await LoadManager::Instance().LoadDataModelFromJson<EmojisNameConfig>("EmojisName");
  auto order = config.lists.find("order");
  if (order == config.lists.end()) {
    DebugUtil::LogError("EmojisName has no \"order\" list: the emoji catalogue is empty");
    co_return;
  }
  SpriteLoader load = _spriteLoader;
  if (!load) load = [](const std::string& sprite) { return ResourceManager::Instance().LoadSprite(sprite); };
  const auto& keys = order->second;
  for (size_t i = 0; i < keys.size(); ++i) {
    // The number is the list position: for the keys a, b, a, the key a ends with emoji_2 and b
    // with emoji_1.
    std::string sprite = fmt::format("emoji_{}", i);
    // Load before the next line, which moves the name away.
    _emojis[keys[i]] = load(sprite);
    _emojiNames[keys[i]] = std::move(sprite);
  }
}

engine::TexturePtr EmojiManager::GetEmoji(const std::string& key) const {
  auto it = _emojis.find(key);
  return it == _emojis.end() ? nullptr : it->second;
}

std::optional<std::string> EmojiManager::GetEmojiName(const std::string& key) const {
  auto it = _emojiNames.find(key);
  if (it == _emojiNames.end()) return std::nullopt;
  return it->second;
}

}  // namespace solvane
