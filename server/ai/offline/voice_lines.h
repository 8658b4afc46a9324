#pragma once
// A character's voice lines for the built-in model: per kind of message, what the character
// may say, think, do, and offer the player to answer. Lines may hold the placeholders
// {name} (the player's name), {echo} (a word of the player's message) and {fact} (something
// the player told); a line is only used when its placeholders can be filled.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/ai/offline/kinds.h"

namespace server::ai::offline {

struct LinePool {
  std::vector<std::string> words;
  std::vector<std::string> thoughts;
  std::vector<std::string> gestures;
  std::vector<std::array<std::string, 3>> options;  // the player's answers A, B, C

  bool empty() const { return words.empty(); }
};

struct CharacterLines {
  std::string name;                        // as the prompts write it ("Celeste")
  std::string nickname;                    // how the character calls a player whose name is unknown
  std::vector<std::string> openers;        // short interjections that can lead a line ("Oh!")
  std::array<LinePool, kKindCount> pools;  // indexed by Kind; a pool may be empty

  const LinePool& pool(Kind k) const { return pools[static_cast<size_t>(k)]; }
};

// Every character with voice lines, by name. Read once; shared read-only by all requests.
class VoiceLineLibrary {
 public:
  // Reads every *.json file of `folder` (one character each, see docs/server.md). A file that
  // cannot be read is logged with its name and the key at fault and left out; a missing or
  // empty folder gives an empty library (every character then speaks from its prompt).
  static VoiceLineLibrary Load(const std::string& folder);
  void Add(CharacterLines lines);

  // Exact name (then without regard to case), or null.
  const CharacterLines* Find(std::string_view name) const;
  const std::map<std::string, std::shared_ptr<const CharacterLines>>& all() const { return by_name_; }
  size_t size() const { return by_name_.size(); }

 private:
  std::map<std::string, std::shared_ptr<const CharacterLines>> by_name_;
};

// Checks that `line` only uses the known placeholders; returns the first unknown one.
std::optional<std::string> UnknownPlaceholder(std::string_view line);

}  // namespace server::ai::offline
