#pragma once
// Display text of a story phrase: "[charname]" → the character's name (when one is given),
// "[username]" → the player's display name, and every emoji marker "[emoji:KEY]" (shortest
// match, so adjacent markers are separate) → the rich-text sprite tag <sprite name="N"> with
// N the key's sprite name (empty for a key not in the catalogue).
#include <string>

namespace solvane {

class MessageConverter {
 public:
  static std::string ConvertMsg(const std::string& phrase, const std::string& roleName);
};

}  // namespace solvane
