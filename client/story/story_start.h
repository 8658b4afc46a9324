#pragma once
// Where a story is started part-way: the saved position the runner begins from when a chapter
// (a number in the character's Chapters, 1 being the first, or a chapter name) and an entry
// of it (its "order" label) are asked for. The terminal player and the app's preview both
// start the runner this way, so they accept and refuse the same points.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/data/user_local_data.h"

namespace solvane {

struct StoryStart {
  StoryRecorde record;     // the position to save before the runner is created
  std::string entryLabel;  // the entry's "order" label
};

// Reads a chapter's text by its address; std::nullopt when there is no such file.
using ChapterTextReader = std::function<std::optional<std::string>(const std::string& chapterName)>;

// `chapter` empty: the first chapter; `entry` empty: the chapter's first entry. std::nullopt
// with `why` naming what exists (the chapter range and names, or the chapter's entries) for
// an unknown chapter or entry, or a chapter that does not read.
std::optional<StoryStart> ResolveStoryStart(const std::string& roleName, const std::vector<std::string>& chapters,
                                            const std::string& chapter, const std::string& entry,
                                            const ChapterTextReader& readChapter, std::string& why);

}  // namespace solvane
