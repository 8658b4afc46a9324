#pragma once
// What a player's message is, for the built-in character model: the kind picks the pool of
// lines a reply comes from and the mood the character answers with.
#include <cstddef>
#include <optional>
#include <string_view>

namespace server::ai::offline {

enum class Kind {
  Opening,       // no player words yet (or empty): the character opens the conversation
  Greeting,      // "hi", "good morning", "I'm back"
  Question,      // a question that is none of the kinds below
  Compliment,    // "you're cute", "I love your smile"
  Tease,         // "haha", "bet you're blushing", ";)"
  Sad,           // "I had a bad day", "I feel lonely"
  Goodbye,       // "good night", "bye", "gotta go"
  Thanks,        // "thank you"
  Rude,          // "shut up", "you're boring"
  Statement,     // anything else
  Introduction,  // "my name is Sam", "call me Sam"
  Learn,         // the player tells something about themselves: "I love rainy days"
  Recall,        // "do you remember...", "what's my name?"
  Distress,      // the player may be in real danger: the reply steps out of the story
};

inline constexpr size_t kKindCount = static_cast<size_t>(Kind::Distress) + 1;

// The name used in voice-line files ("opening", "greeting", ...).
std::string_view KindName(Kind kind);
std::optional<Kind> KindFromName(std::string_view name);

}  // namespace server::ai::offline
