#pragma once
// `solvane-story stats`: what a story holds and what its paths cost a player, counted over
// the branch graph (story_graph.h) by dynamic programming, never by listing paths (they
// multiply with every choice).
//  - per chapter and in all: words, lines, choices, photos, dates;
//  - paths from the first line to the end, and endings (the different last steps before it);
//  - gems of a path: its priced choices (what walking it costs: the cheapest path is the one
//    whose choices cost least), and with unlocking each priced photo and picking the dearest
//    of each pair of reactions on it (what a player who takes everything pays: the dearest);
//  - time of a path: the runner's typing pauses and offline waits, plus reading its words at
//    kReadingWordsPerMinute; the cheapest, dearest, shortest and longest path, with its choices.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/story/story_graph.h"

namespace solvane::story {

inline constexpr double kReadingWordsPerMinute = 200;

struct ChapterCounts {
  std::string name;
  int words = 0, lines = 0, choices = 0, photos = 0, dates = 0;
};

// One path: its totals and the option taken at each choice (node ids of Option nodes).
struct PathSummary {
  int gems = 0;          // choiceGems + extraGems
  int choiceGems = 0;
  double seconds = 0;    // pauses + reading
  double pauseSeconds = 0;
  int words = 0;
  std::vector<int> options;
};

struct StoryStats {
  std::vector<ChapterCounts> chapters;
  ChapterCounts all;
  uint64_t paths = 0;
  bool pathsOverflow = false;  // more than 2^64 - 1
  int endings = 0;
  PathSummary cheapest, dearest, shortest, longest;
};

StoryStats ComputeStats(const StoryGraph& graph);

// The report, as `solvane-story stats` prints it.
void PrintStats(const StoryGraph& graph, const StoryStats& stats, std::ostream& out);

// "1 min 05 s" / "12 s" / "1 h 02 min".
std::string FormatDuration(double seconds);

}  // namespace solvane::story
