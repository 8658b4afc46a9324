#pragma once
// Reading one player message: its kind (what the character answers to), a name the player
// introduces, facts the player tells about themselves, and a word worth echoing back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ai/offline/kinds.h"

namespace server::ai::offline {

// The kind of a message, checked in this order (the first that matches wins): distress, sad,
// rude, goodbye, introduction, recall, compliment, tease, thanks, greeting, learn, question,
// statement. An empty text is an opening.
Kind Classify(std::string_view text);

// "my name is sam", "call me Sam", "I'm called Sam" → "Sam".
std::optional<std::string> IntroducedName(std::string_view text);

// What the player says about themselves, turned to the second person: "I love rainy days and
// my cat is called Miso" → {"you love rainy days", "your cat is called Miso"}. At most 3
// facts, each at most 8 words. Questions tell nothing.
std::vector<std::string> FactsOf(std::string_view text);

// True when the player asks for their own name ("what's my name?", "who am I?").
bool AsksForOwnName(std::string_view text);

// The word of `text` most worth repeating back, among words of 4 to 20 letters that are not
// common words and not one of `exclude` (compared without case): a name (written with a
// capital inside a sentence) first, else the longest word; ties go to the later word.
// Lower-cased unless it is such a name. Empty when none.
std::string EchoWord(std::string_view text, const std::vector<std::string>& exclude);

}  // namespace server::ai::offline
