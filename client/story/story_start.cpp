/*
 * Turns a requested chapter and entry into a saved position, checking both against the character's
 * chapter list and the chapter's own text. The chapter is settled first, because its text has to
 * be read before the entry label can be looked up. A refusal at any step fills why and returns
 * nullopt, and nothing is saved here.
 */
#include "client/story/story_start.h"

#include <fmt/format.h>

#include "client/story/message_model.h"

namespace solvane {

std::optional<StoryStart> ResolveStoryStart(const std::string& roleName, const std::vector<std::string>& chapters,
                                            const std::string& chapter, const std::string& entry,
                                            const ChapterTextReader& readChapter, std::string& why) {
  if (chapters.empty()) {
    why = roleName + " has no chapters";
    return std::nullopt;
  }
  int index = 0;  // 1-based
  const std::string& asked = chapter.empty() ? chapters.front() : chapter;
  for (size_t k = 0; k < chapters.size(); ++k)
    if (chapters[k] == asked) index = static_cast<int>(k) + 1;
  // Names are tried first, so a number counts only when no chapter bears it as its name. The
  // length limit keeps std::stoi within range: "99999" is the largest value accepted. "0" converts
  // too, but the range check below refuses it.
  if (index == 0 && !asked.empty() && asked.find_first_not_of("0123456789") == std::string::npos && asked.size() < 6)
    index = std::stoi(asked);
  if (index < 1 || index > static_cast<int>(chapters.size())) {
    std::string names;
    for (const auto& c : chapters) names += (names.empty() ? "" : ", ") + c;
    why = fmt::format("{} has no chapter '{}' (1 to {}, or one of its chapter names); its chapters: {}", roleName,
                      asked, chapters.size(), names);
    return std::nullopt;
  }
  StoryStart start;
  start.record.ChapterId = index;
  start.record.ChapterName = chapters[static_cast<size_t>(index - 1)];
  std::optional<std::string> text = readChapter(start.record.ChapterName);
  MessageModel model;
  std::string error;
  if (!text || !ReadMessageModel(*text, model, error, start.record.ChapterName)) {
    why = fmt::format("chapter {} does not read: {}", start.record.ChapterName, text ? error : "no such file");
    return std::nullopt;
  }
  if (model.entries.empty()) {
    why = fmt::format("chapter {} has no entries", start.record.ChapterName);
    return std::nullopt;
  }
  start.entryLabel = entry.empty() ? model.entries.front().order : entry;
  std::string labels;
  for (size_t e = 0; e < model.entries.size(); ++e) {
    if (model.entries[e].order == start.entryLabel) {
      // The record keeps the entry's position, not its label: with labels "a", "b", "c", asking
      // for "b" gives Order 1. If a label occurs twice, the first entry wins.
      start.record.Order = static_cast<int>(e);
      return start;
    }
    labels += (labels.empty() ? "" : ", ") + model.entries[e].order;
  }
  why =
      fmt::format("chapter {} has no entry '{}' (its entries: {})", start.record.ChapterName, start.entryLabel, labels);
  return std::nullopt;
}

}  // namespace solvane
