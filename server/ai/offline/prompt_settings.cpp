/*
 * Pulls a character's settings out of free prompt text by searching for fixed, case-sensitive
 * phrases. ReadPromptSettings runs one small search per setting, so a setting that isn't found
 * stays empty and doesn't stop the others. The helpers work on views of the prompt, and text is
 * copied only when it becomes a result, so the finished PromptSettings doesn't depend on the
 * prompt staying alive.
 */
#include "server/ai/offline/prompt_settings.h"

#include <cctype>

#include "server/ai/offline/text_tools.h"

namespace server::ai::offline {

namespace {

bool IsNameChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '-' || c == '\''; }

// The capitalised word right after `marker`, or empty.
std::string NameAfter(std::string_view prompt, std::string_view marker, size_t* where) {
  // A marker without a usable name after it is passed over: in "You are a singer. You are Mira"
  // the first hit fails on the lower-case "a" and the second gives "Mira". `where` is written only
  // on success.
  for (size_t at = prompt.find(marker); at != std::string_view::npos; at = prompt.find(marker, at + 1)) {
    size_t start = at + marker.size();
    if (start >= prompt.size() || !std::isupper(static_cast<unsigned char>(prompt[start]))) continue;
    size_t end = start;
    while (end < prompt.size() && IsNameChar(prompt[end])) ++end;
    while (end > start && (prompt[end - 1] == '\'' || prompt[end - 1] == '-')) --end;
    // Measured after trailing quotes and hyphens are cut off, so a lone initial is refused.
    if (end - start < 2 || end - start > 30) continue;
    *where = at;
    return std::string(prompt.substr(start, end - start));
  }
  return {};
}

// The part of `prompt` that starts at `label` and ends at the next line feed (or the end).
std::string_view Segment(std::string_view prompt, std::string_view label) {
  size_t at = prompt.find(label);
  if (at == std::string_view::npos) return {};
  size_t start = at + label.size();
  size_t end = prompt.find('\n', start);
  // The result points into `prompt`, so it must not outlive it.
  return prompt.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The first "at/in/into (the) Capitalised Words" of `text`, skipping the app's own name
// ("in APPNAME, an app").
std::string PlaceIn(std::string_view text) {
  std::string best;
  size_t best_at = std::string_view::npos;
  // Each preposition offers its first acceptable phrase, and the one earliest in the text wins,
  // whatever the order of this list. In "resting in the Silver Garden at Dusk", " at " finds
  // "Dusk" first, but " in " stands earlier, so the result is "the Silver Garden".
  for (std::string_view prep : {" at ", " in ", " into ", " inside "}) {
    for (size_t at = text.find(prep); at != std::string_view::npos; at = text.find(prep, at + 1)) {
      size_t start = at + prep.size();
      std::string phrase;
      if (text.substr(start, 4) == "the ") {
        phrase = "the ";
        start += 4;
      }
      size_t end = start;
      size_t words = 0;
      while (end < text.size() && std::isupper(static_cast<unsigned char>(text[end])) && words < 4) {
        size_t w = end;
        while (w < text.size() && IsNameChar(text[w])) ++w;
        ++words;
        end = w;
        if (end + 1 < text.size() && text[end] == ' ' && std::isupper(static_cast<unsigned char>(text[end + 1]))) {
          ++end;
        } else {
          break;
        }
      }
      // No capitalised word follows, as in "in a hurry", so the next use of the same preposition
      // is tried.
      if (words == 0) continue;
      std::string_view after = text.substr(end);
      if (after.substr(0, 8) == ", an app" || after.substr(0, 4) == " app") continue;
      if (at < best_at) {
        best_at = at;
        best = phrase + std::string(text.substr(start, end - start));
      }
      break;
    }
  }
  return best;
}

// Only the first hit of `marker` counts. For " loves ", "She loves old maps and tea." gives "old
// maps"; a clause longer than `max_words` is dropped whole, not shortened.
std::string ClauseAfter(std::string_view text, std::string_view marker, size_t max_words) {
  size_t at = text.find(marker);
  if (at == std::string_view::npos) return {};
  size_t start = at + marker.size();
  size_t end = text.find_first_of(",.;:!?\n", start);
  std::string clause = Trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  // " and ..." starts another item.
  size_t and_at = clause.find(" and ");
  if (and_at != std::string::npos) clause = clause.substr(0, and_at);
  size_t words = 1;
  for (char c : clause) words += c == ' ';
  if (clause.empty() || words > max_words) return {};
  return clause;
}

}  // namespace

PromptSettings ReadPromptSettings(std::string_view prompt) {
  PromptSettings s;
  size_t best = std::string_view::npos;
  // The name nearest the start of the prompt wins, not the first marker in this list.
  for (std::string_view marker : {"You are ", "Character: ", "Name: ", "you are "}) {
    size_t where = std::string_view::npos;
    std::string name = NameAfter(prompt, marker, &where);
    if (!name.empty() && where < best) {
      best = where;
      s.name = name;
    }
  }
  std::string_view scene = Segment(prompt, "Scene:");
  s.place = PlaceIn(scene);
  // The whole prompt is searched only when the scene names no place.
  if (s.place.empty()) s.place = PlaceIn(prompt);
  std::string_view personality = Segment(prompt, "Personality:");
  if (!personality.empty()) {
    size_t end = personality.find_first_of(".;");
    std::string_view list = personality.substr(0, end);
    size_t pos = 0;
    // Keeps up to four short items: "Calm, Very Kind, likes to read at night" gives "calm" and
    // "very kind", because the last item has five words.
    while (pos < list.size() && s.traits.size() < 4) {
      size_t comma = list.find(',', pos);
      std::string item = Trim(list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
      size_t words = 1;
      for (char c : item) words += c == ' ';
      if (!item.empty() && words <= 3) s.traits.push_back(ToLower(item));
      if (comma == std::string_view::npos) break;
      pos = comma + 1;
    }
  }
  // Here list order decides, not position: a later marker is tried only when the earlier ones gave
  // nothing.
  for (std::string_view marker : {" loves ", " love ", " fond of ", " adores "}) {
    s.love = ClauseAfter(prompt, marker, 6);
    if (!s.love.empty()) break;
  }
  size_t open = prompt.find("<<");
  size_t close = open == std::string_view::npos ? open : prompt.find(">>", open + 2);
  // The length limit stops a stray pair of marks from taking in a long stretch of the prompt.
  if (close != std::string_view::npos && close - open - 2 <= 80) s.origin = std::string(prompt.substr(open + 2, close - open - 2));
  size_t cue = prompt.find("something close to:");
  if (cue != std::string_view::npos) {
    size_t q1 = prompt.find('"', cue);
    size_t q2 = q1 == std::string_view::npos ? q1 : prompt.find('"', q1 + 1);
    // The quotes must hold at least one character and fewer than 399.
    if (q2 != std::string_view::npos && q2 - q1 > 1 && q2 - q1 < 400) {
      s.opening = std::string(prompt.substr(q1 + 1, q2 - q1 - 1));
    }
  }
  return s;
}

}  // namespace server::ai::offline
