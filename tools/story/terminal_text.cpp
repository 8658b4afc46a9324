/*
 * Turns a stored phrase into plain terminal text: the app's converter runs first, then each
 * complete sprite tag in its result is replaced by an emoji key.
 */
#include "tools/story/terminal_text.h"

#include "client/story/message_converter.h"

namespace solvane::story {

namespace {
constexpr std::string_view kSpriteOpen = "<sprite name=\"";
constexpr std::string_view kSpriteClose = "\">";
}  // namespace

TerminalText::TerminalText(const std::vector<std::string>& emojiOrder) {
  // The position in the list makes the sprite name: for {"smile", "wink"}, "emoji_1" gives "wink".
  for (size_t i = 0; i < emojiOrder.size(); ++i) _keyBySprite["emoji_" + std::to_string(i)] = emojiOrder[i];
}

std::string TerminalText::Phrase(const std::string& phrase, const std::string& roleName) const {
  const std::string converted = MessageConverter::ConvertMsg(phrase, roleName);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t open = converted.find(kSpriteOpen, pos);
    size_t close = open == std::string::npos ? open : converted.find(kSpriteClose, open + kSpriteOpen.size());
    // Also ends the scan at a tag that is never closed; the rest is then copied as it stands.
    if (close == std::string::npos) break;
    out.append(converted, pos, open - pos);
    const std::string sprite = converted.substr(open + kSpriteOpen.size(), close - open - kSpriteOpen.size());
    auto it = _keyBySprite.find(sprite);
    out += it == _keyBySprite.end() ? std::string(":?:") : Emoji(it->second);
    pos = close + kSpriteClose.size();
  }
  out.append(converted, pos, std::string::npos);
  return out;
}

}  // namespace solvane::story
