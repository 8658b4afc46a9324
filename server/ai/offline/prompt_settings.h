#pragma once
// What the built-in model can learn about a character from its system prompt alone: its name
// and a few settings (a place, traits, something it loves, the work it comes from, the
// opening line the prompt suggests). Used to recognise the character and, for a character
// without voice lines, to build lines of its own.
#include <string>
#include <string_view>
#include <vector>

namespace server::ai::offline {

struct PromptSettings {
  std::string name;                 // "You are NAME", "Character: NAME", "Name: NAME"
  std::string place;                // a capitalised place after at/in/into, the scene's first
  std::vector<std::string> traits;  // the items of "Personality: a, b, c"
  std::string love;                 // after "loves" / "fond of"
  std::string origin;               // the text between << and >>
  std::string opening;              // the quoted text after "something close to:"
};

PromptSettings ReadPromptSettings(std::string_view prompt);

}  // namespace server::ai::offline
