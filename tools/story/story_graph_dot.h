#pragma once
// `solvane-story graph`: a story's branch graph (story_graph.h) as Graphviz DOT, laid out top
// to bottom so a branch reads downwards: one cluster per chapter (dates tinted), an entry per
// node (lines, offline waits, scene directions), choices as diamonds whose options are
// boxes, priced options gold with their price on the edge, and the story's end.
#include <string>

#include "tools/story/story_graph.h"

namespace solvane::story {

std::string StoryGraphDot(const StoryGraph& graph);

struct GraphFiles {
  std::string error;       // the DOT file could not be written
  std::string svg;         // the SVG written next to it, when dot is installed
  std::string svgProblem;  // why there is no SVG
};

// Writes the DOT to `dotPath` and, when Graphviz's dot is on the PATH, the SVG next to it
// (the same name ending in .svg). dot is run directly, without a shell.
GraphFiles WriteStoryGraph(const StoryGraph& graph, const std::string& dotPath);

}  // namespace solvane::story
