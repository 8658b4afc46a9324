#pragma once
// The app sends a player's words wrapped as {"NAME": "Human: TEXT"}, built by plain
// concatenation: quotes, backslashes or braces inside NAME or TEXT are not escaped. This reads
// that text back literally (never as JSON, so "\n" typed by a player stays two characters).
#include <string>
#include <string_view>

namespace server::ai {

struct PlayerMessage {
  std::string name;      // the player's display name; empty when the text was not wrapped
  std::string text;      // what the player wrote
  bool wrapped = false;  // the content had the app's wrapping
};

// Tolerant reading: spaces around the braces, the colon and "Human:" are optional, "Human:"
// is matched in any letter case, and the name ends at the first `"`, `:`, `"` sequence that is
// followed by "Human:" (a message may contain anything, a name rarely does). Without
// "Human:", {"NAME": "TEXT"} is still read. Anything else is taken whole as the text.
PlayerMessage UnwrapPlayerMessage(std::string_view content);

}  // namespace server::ai
