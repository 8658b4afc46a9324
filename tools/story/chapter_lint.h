#pragma once
// Checks one story chapter as the app would play it: read with the app's own chapter reader,
// then entry by entry for what would stop, stall or silently spoil the story.
#include <optional>
#include <set>
#include <string>

#include "client/story/message_model.h"
#include "tools/story/lint_report.h"
#include "tools/story/package_files.h"

namespace solvane::story {

struct ChapterLintContext {
  const PackageFiles* files = nullptr;            // photos must be pictures in it
  const std::set<std::string>* emojiKeys = nullptr;  // the "order" keys of EmojisName; nullptr: not checked
};

// Adds every problem of the chapter at `relativePath` (address `chapterName`) to `report`.
// Returns the chapter when the reader accepted it, so callers can check what spans chapters.
std::optional<MessageModel> LintChapter(LintReport& report, const std::string& relativePath,
                                        const std::string& chapterName, const std::string& text,
                                        const ChapterLintContext& context);

// True when `duration` is three whole numbers separated by colons (HH:MM:SS).
bool IsOfflineDuration(const std::string& duration);

}  // namespace solvane::story
