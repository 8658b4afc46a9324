/*
 * Maps message kinds to their names in voice-line files and back through one table.
 */
#include "server/ai/offline/kinds.h"

#include <array>

namespace server::ai::offline {

namespace {

// Indexed by the enum value, so the order must match Kind; a missing entry would compile and leave
// an empty name.
constexpr std::array<std::string_view, kKindCount> kNames = {
    "opening", "greeting", "question", "compliment", "tease",  "sad",    "goodbye",
    "thanks",  "rude",     "statement", "introduction", "learn", "recall", "distress"};

}  // namespace

std::string_view KindName(Kind kind) { return kNames[static_cast<size_t>(kind)]; }

std::optional<Kind> KindFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Kind>(i);
  }
  return std::nullopt;
}

}  // namespace server::ai::offline
