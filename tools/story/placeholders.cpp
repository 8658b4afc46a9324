/*
 * Finds bracketed words in a text that nothing will fill in, and words a problem message for each.
 * One pass goes from bracket to bracket, reads the word behind it and lets the character that ends
 * the word decide: a closing bracket makes a placeholder, a colon a marker.
 */
#include "tools/story/placeholders.h"

#include <cctype>

#include <fmt/format.h>

#include "tools/story/name_suggestion.h"

namespace solvane::story {

const std::vector<std::string> kPhrasePlaceholders = {"[charname]", "[username]"};

namespace {
// The cast is needed because isalpha is undefined for negative values, which bytes of UTF-8 text
// can be. Digits end a word, so "[name1]" is not looked at.
bool IsWordChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

std::string KnownList(const std::vector<std::string>& known) {
  if (known.empty()) return "none is filled in here";
  std::string list;
  for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
  return "placeholders here: " + list;
}
}  // namespace

std::vector<UnknownPlaceholder> FindUnknownPlaceholders(std::string_view text, const std::vector<std::string>& known,
                                                        bool emojiMarkers, const std::string& effect) {
  std::vector<UnknownPlaceholder> found;
  // The search resumes right after the last opening bracket, so in "[[username]" the second one
  // still gets its turn.
  for (size_t open = text.find('['); open != std::string_view::npos; open = text.find('[', open + 1)) {
    size_t end = open + 1;
    while (end < text.size() && IsWordChar(text[end])) ++end;
    // Skips a bracket with no word behind it, and a word that runs to the end of the text.
    if (end == open + 1 || end >= text.size()) continue;
    if (text[end] == ']') {
      const std::string token(text.substr(open, end - open + 1));
      bool isKnown = false;
      for (const auto& k : known) isKnown = isKnown || k == token;
      if (isKnown) continue;
      found.push_back({token, fmt::format("'{}' is not a placeholder; it would be {} ({}){}", token, effect,
                                          KnownList(known), DidYouMean(token, known))});
    } else if (text[end] == ':' && emojiMarkers) {
      const std::string token(text.substr(open, end - open + 1));
      if (token == "[emoji:") continue;
      found.push_back({token, fmt::format("'{}' is not a marker; it would be {} (markers: [emoji:KEY]){}", token, effect,
                                          DidYouMean(token, {"[emoji:"}))});
    }
  }
  return found;
}

}  // namespace solvane::story
