/*
 * Renders a story graph as Graphviz DOT text and has dot turn it into an SVG. StoryGraphDot writes
 * the start node, one cluster per chapter, the end node and then the edges, with NodeLine choosing
 * shape and label by node kind. Weights, Shorten and Escape prepare the label text.
 * WriteStoryGraph saves that text first and then runs dot on the saved file, so a problem with dot
 * still leaves the DOT file in place.
 */
#include "tools/story/story_graph_dot.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "tools/story/story_stats.h"

// POSIX leaves this declaration to the program; it is passed on below as dot's environment.
extern char** environ;

namespace solvane::story {

namespace {

// A DOT string literal's content.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Only the backslash is added here; the character itself follows at the end of the loop, so a
    // quote comes out as \".
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n' || c == '\r') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

std::string Shorten(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  // `most` counts bytes, and the cut steps back over UTF-8 continuation bytes so no character is
  // split. With a limit of 40 and a two-byte character at bytes 39 and 40, the cut moves to 39 and
  // drops it whole. The ellipsis comes on top of the limit.
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "…";
}

std::string Id(size_t node) { return fmt::format("n{}", node); }

// What a node costs and takes, for its label: "5 lines · 1 photo · 15 gems extra".
std::string Weights(const StoryNode& n) {
  // The line count is always given, even as "0 lines"; the other parts appear only above zero.
  std::string out = fmt::format("{} line{}", n.lines, n.lines == 1 ? "" : "s");
  if (n.photos > 0) out += fmt::format(" · {} photo{}", n.photos, n.photos == 1 ? "" : "s");
  if (n.extraGems > 0) out += fmt::format(" · up to {} gems for photos and reactions", n.extraGems);
  if (n.pauseSeconds > 0) out += " · " + FormatDuration(n.pauseSeconds) + " of pauses";
  return out;
}

std::string NodeLine(const StoryGraph& g, size_t i) {
  const StoryNode& n = g.nodes[i];
  // Start and End have chapter -1, which must not be used as an index.
  const std::string order = n.chapter >= 0 ? g.chapters[static_cast<size_t>(n.chapter)].model.entries[static_cast<size_t>(n.entry)].order : "";
  switch (n.kind) {
    case StoryNode::Kind::Start:
      return fmt::format("{} [shape=circle, style=filled, fillcolor=\"#dbeafe\", label=\"{}\"];", Id(i), Escape(g.character));
    case StoryNode::Kind::End:
      return fmt::format("{} [shape=doublecircle, style=filled, fillcolor=\"#dcfce7\", label=\"end\"];", Id(i));
    case StoryNode::Kind::Lines:
      // Shorten runs before Escape so that the cut cannot land inside an escape sequence. The \\n
      // parts of the format are DOT line breaks and must stay outside Escape, which would double
      // their backslash.
      return fmt::format("{} [shape=box, style=rounded, label=\"entry {}\\n{}\\n{}\"];", Id(i), Escape(order),
                         Escape(Shorten(n.label, 40)), Escape(Weights(n)));
    case StoryNode::Kind::Choice:
      return fmt::format("{} [shape=diamond, label=\"entry {}\\nchoice\"];", Id(i), Escape(order));
    case StoryNode::Kind::Option: {
      const bool priced = n.choiceGems > 0;
      return fmt::format("{} [shape=box, style=\"rounded,filled\", fillcolor=\"{}\", label=\"{}) {}\\n{}{}\"];", Id(i),
                         priced ? "#fde68a" : "#f3f4f6", n.option + 1, Escape(Shorten(n.label, 40)),
                         priced ? fmt::format("{} gems · ", n.choiceGems) : std::string("free · "), Escape(Weights(n)));
    }
    case StoryNode::Kind::Offline:
      return fmt::format("{} [shape=box, style=dashed, label=\"entry {}\\noffline {} ({})\"];", Id(i), Escape(order),
                         Escape(n.label), FormatDuration(n.pauseSeconds));
    case StoryNode::Kind::Scene:
      return fmt::format("{} [shape=note, label=\"entry {}\\n{}\"];", Id(i), Escape(order), Escape(n.label));
  }
  return "";
}

}  // namespace

std::string StoryGraphDot(const StoryGraph& g) {
  std::string out = fmt::format("digraph \"{}\" {{\n", Escape(g.character));
  out += "  rankdir=TB;\n  fontname=\"sans-serif\";\n  node [fontname=\"sans-serif\", fontsize=11];\n  edge [fontname=\"sans-serif\", fontsize=10];\n";
  out += "  " + NodeLine(g, 0) + "\n";
  for (size_t c = 0; c < g.chapters.size(); ++c) {
    const bool date = g.chapters[c].model.isDate;
    // Graphviz draws a box around a subgraph only when its name begins with "cluster". Doubled
    // braces are fmt's way to write a single one.
    out += fmt::format("  subgraph cluster_{} {{\n    label=\"{}{}\";\n    style=\"rounded{}\";{}\n", c,
                       Escape(g.chapters[c].name), date ? " (date)" : "", date ? ",filled" : "",
                       date ? " fillcolor=\"#fce7f3\";" : "");
    for (size_t i = 0; i < g.nodes.size(); ++i)
      if (g.nodes[i].chapter == static_cast<int>(c)) out += "    " + NodeLine(g, i) + "\n";
    out += "  }\n";
  }
  out += "  " + NodeLine(g, g.nodes.size() - 1) + "\n";
  // Edges come after the clusters and outside them: naming a node inside a subgraph makes it a
  // member, so an edge into the next chapter would pull that node into the wrong box.
  for (size_t i = 0; i < g.nodes.size(); ++i)
    for (int j : g.nodes[i].next) {
      const StoryNode& to = g.nodes[static_cast<size_t>(j)];
      if (to.kind == StoryNode::Kind::Option && to.choiceGems > 0)
        out += fmt::format("  {} -> {} [label=\"{} gems\", color=\"#b45309\", penwidth=2];\n", Id(i), Id(static_cast<size_t>(j)),
                           to.choiceGems);
      else
        out += fmt::format("  {} -> {};\n", Id(i), Id(static_cast<size_t>(j)));
    }
  out += "}\n";
  return out;
}

GraphFiles WriteStoryGraph(const StoryGraph& graph, const std::string& dotPath) {
  GraphFiles files;
  {
    // The enclosing block closes the file before dot opens it.
    std::ofstream out(dotPath, std::ios::binary | std::ios::trunc);
    out << StoryGraphDot(graph);
    // Flushing here brings out errors that buffering would hide until the destructor; a failed
    // open is caught by the same test.
    if (!out.flush()) {
      files.error = "cannot write " + dotPath;
      return files;
    }
  }
  // A file name starting with '-' would read as an option.
  const std::string input = dotPath.rfind('-', 0) == 0 ? "./" + dotPath : dotPath;
  const std::string svg = std::filesystem::path(input).replace_extension(".svg").string();
  const char* argv[] = {"dot", "-Tsvg", input.c_str(), "-o", svg.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns its error number instead of setting errno, hence strerror(spawned) below.
  int spawned = posix_spawnp(&pid, "dot", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (spawned != 0) {
    files.svgProblem = spawned == ENOENT ? "Graphviz's dot is not installed (Debian: apt-get install graphviz)"
                                         : std::string("cannot run dot: ") + std::strerror(spawned);
    return files;
  }
  int status = 0;
  // A signal can interrupt the wait before dot has ended; without the retry `status` would be read
  // too early.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    files.svgProblem = "dot could not lay out " + dotPath;
    return files;
  }
  files.svg = svg;
  return files;
}

}  // namespace solvane::story
