#pragma once
// Placeholders in texts the app fills in: "[username]" and the like. A bracketed word the
// app does not fill in reaches the screen (or the model) as written, which in our content is
// always a slip.
#include <string>
#include <string_view>
#include <vector>

namespace solvane::story {

// The placeholders a story phrase may hold; "[emoji:KEY]" markers are checked on their own.
extern const std::vector<std::string> kPhrasePlaceholders;

struct UnknownPlaceholder {
  std::string token;    // "[usrname]", or "[emojis:" for a marker of an unknown kind
  std::string message;  // the problem, with "did you mean" when a known one is close
};

// Every "[word]" (letters and '_') in `text` that is not in `known`, and every "[word:" marker
// other than "[emoji:" when `emojiMarkers` (story phrases). `where` says what fills the
// known ones in, for the message ("shown as written", "sent to the model as written").
std::vector<UnknownPlaceholder> FindUnknownPlaceholders(std::string_view text, const std::vector<std::string>& known,
                                                        bool emojiMarkers, const std::string& effect);

}  // namespace solvane::story
