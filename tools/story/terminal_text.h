#pragma once
// Story text as a terminal shows it: the app's own conversion of a phrase (placeholders
// filled, emoji markers turned into sprite tags), with each sprite tag then written as the
// emoji's key between colons (":heart:").
#include <map>
#include <string>
#include <vector>

namespace solvane::story {

class TerminalText {
 public:
  // `emojiOrder`: the "order" list of EmojisName (position i is drawn by "emoji_i").
  explicit TerminalText(const std::vector<std::string>& emojiOrder);

  // The phrase as the chat shows it, for the character `roleName`.
  std::string Phrase(const std::string& phrase, const std::string& roleName) const;
  // ":key:" for an emoji key.
  static std::string Emoji(const std::string& key) { return ":" + key + ":"; }

 private:
  std::map<std::string, std::string> _keyBySprite;  // "emoji_3" → "wink"
};

}  // namespace solvane::story
