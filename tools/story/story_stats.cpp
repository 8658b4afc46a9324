/*
 * Turns a story's branch graph into counts and path figures, then prints them as a text report.
 * ComputeStats makes single passes over the nodes: one sums contents per chapter, another counts
 * paths, and BestPath runs once for each of the four extreme paths, differing only in the weight
 * function and direction. PrintStats reads the finished result together with the same graph,
 * because a path holds only node ids. All of it relies on node order: the first node is the start,
 * the last is the end, and edges lead only to later nodes.
 */
#include "tools/story/story_stats.h"

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include <fmt/format.h>

namespace solvane::story {

namespace {

// At 200 words a minute, 50 words take 15 s.
double ReadingSeconds(int words) { return words * 60.0 / kReadingWordsPerMinute; }

double NodeSeconds(const StoryNode& n) { return n.pauseSeconds + ReadingSeconds(n.words); }
double NodeGems(const StoryNode& n) { return n.choiceGems + n.extraGems; }
double NodeChoiceGems(const StoryNode& n) { return n.choiceGems; }

// The path from Start to End that makes `weight` least (or most, with `most`).
PathSummary BestPath(const StoryGraph& g, const std::function<double(const StoryNode&)>& weight, bool most) {
  const size_t n = g.nodes.size();
  // The worst possible value marks a node not reached yet, so any real weight beats it and
  // unreached nodes pass nothing on.
  const double none = most ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  std::vector<double> best(n, none);
  std::vector<int> from(n, -1);
  best[0] = weight(g.nodes[0]);
  // One pass is enough because a node's best value is final before its own edges are followed; an
  // edge to an earlier node would break this.
  for (size_t i = 0; i < n; ++i) {
    if (best[i] == none) continue;
    for (int j : g.nodes[i].next) {
      const double w = best[i] + weight(g.nodes[static_cast<size_t>(j)]);
      // The comparison is strict, so between equal paths the predecessor found first stays.
      if (most ? w > best[static_cast<size_t>(j)] : w < best[static_cast<size_t>(j)]) {
        best[static_cast<size_t>(j)] = w;
        from[static_cast<size_t>(j)] = static_cast<int>(i);
      }
    }
  }
  PathSummary path;
  std::vector<int> nodes;
  // Walks back from the end through the stored predecessors until the start's -1, putting each
  // node in front so the list reads from start to end.
  for (int at = static_cast<int>(n) - 1; at >= 0; at = from[static_cast<size_t>(at)]) nodes.insert(nodes.begin(), at);
  for (int id : nodes) {
    const StoryNode& node = g.nodes[static_cast<size_t>(id)];
    // Every total is summed again from the nodes, whichever weight chose the path, so all four
    // summaries are complete.
    path.choiceGems += node.choiceGems;
    path.gems += node.choiceGems + node.extraGems;
    path.pauseSeconds += node.pauseSeconds;
    path.words += node.words;
    if (node.kind == StoryNode::Kind::Option) path.options.push_back(id);
  }
  path.seconds = path.pauseSeconds + ReadingSeconds(path.words);
  return path;
}

// `most` counts bytes, not characters, and the ellipsis comes on top of it. If a two-byte
// character fills bytes 59 and 60 and the limit is 60, the cut moves back to 59 and drops it
// whole.
std::string Shorten(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return text.substr(0, cut) + "…";
}

void PrintPath(const StoryGraph& g, const char* title, const PathSummary& p, std::ostream& out) {
  out << fmt::format("  {}: {} gems for its choices, {} with every photo and paid reaction; {} ({} of pauses and waits, {} words)\n",
                     title, p.choiceGems, p.gems, FormatDuration(p.seconds), FormatDuration(p.pauseSeconds), p.words);
  if (p.options.empty()) {
    out << "    (no choices)\n";
    return;
  }
  for (int id : p.options) {
    const StoryNode& o = g.nodes[static_cast<size_t>(id)];
    const MessageEntry& entry = g.chapters[static_cast<size_t>(o.chapter)].model.entries[static_cast<size_t>(o.entry)];
    std::string price = o.choiceGems > 0 ? fmt::format(" [{} gems]", o.choiceGems) : "";
    // Options are stored from 0 and shown from 1.
    out << fmt::format("    {} entry {}: {}) {}{}\n", g.chapters[static_cast<size_t>(o.chapter)].name, entry.order,
                       o.option + 1, Shorten(o.label, 60), price);
  }
}

}  // namespace

std::string FormatDuration(double seconds) {
  // Rounding comes before the unit is chosen, so 59.6 gives "1 min 00 s" and not "60 s". From an
  // hour up the seconds are dropped: 3725 gives "1 h 02 min".
  const long total = std::lround(seconds);
  if (total < 60) return fmt::format("{} s", total);
  if (total < 3600) return fmt::format("{} min {:02} s", total / 60, total % 60);
  return fmt::format("{} h {:02} min", total / 3600, (total % 3600) / 60);
}

StoryStats ComputeStats(const StoryGraph& g) {
  StoryStats s;
  s.chapters.resize(g.chapters.size());
  for (size_t c = 0; c < g.chapters.size(); ++c) {
    s.chapters[c].name = g.chapters[c].name;
    s.chapters[c].dates = g.chapters[c].model.isDate ? 1 : 0;
  }
  for (const auto& node : g.nodes) {
    // Nodes that belong to no chapter have a negative index and must not reach the lookup below.
    if (node.chapter < 0) continue;
    ChapterCounts& c = s.chapters[static_cast<size_t>(node.chapter)];
    // Alternative branches all add up here, so a chapter's words can exceed what any one path
    // reads.
    c.words += node.words;
    c.lines += node.lines;
    c.photos += node.photos;
    if (node.kind == StoryNode::Kind::Choice) ++c.choices;
  }
  s.all.name = "all";
  for (const auto& c : s.chapters) {
    s.all.words += c.words;
    s.all.lines += c.lines;
    s.all.choices += c.choices;
    s.all.photos += c.photos;
    s.all.dates += c.dates;
  }

  // Paths into each node, in node order (a topological order).
  std::vector<uint64_t> paths(g.nodes.size(), 0);
  std::vector<bool> overflow(g.nodes.size(), false);
  paths[0] = 1;
  for (size_t i = 0; i < g.nodes.size(); ++i)
    for (int j : g.nodes[i].next) {
      uint64_t& to = paths[static_cast<size_t>(j)];
      // Tests the room left before adding, since unsigned addition would wrap silently. The flag
      // passes on to every later node reached from here, and the count of a flagged node no longer
      // means anything.
      if (overflow[i] || to > std::numeric_limits<uint64_t>::max() - paths[i]) overflow[static_cast<size_t>(j)] = true;
      else to += paths[i];
    }
  s.paths = paths.back();
  s.pathsOverflow = overflow.back();
  for (const auto& node : g.nodes)
    for (int j : node.next)
      if (static_cast<size_t>(j) == g.nodes.size() - 1) ++s.endings;

  // Only choice prices decide the cheapest path, while the dearest also weighs the extras.
  s.cheapest = BestPath(g, NodeChoiceGems, false);
  s.dearest = BestPath(g, NodeGems, true);
  s.shortest = BestPath(g, NodeSeconds, false);
  s.longest = BestPath(g, NodeSeconds, true);
  return s;
}

void PrintStats(const StoryGraph& g, const StoryStats& s, std::ostream& out) {
  out << fmt::format("=== {}: {} chapter(s) ===\n", g.character, g.chapters.size());
  // Starts at the length of the heading "chapter", so the column is never narrower than its title.
  size_t width = 7;
  for (const auto& c : s.chapters) width = std::max(width, c.name.size());
  const std::string head = fmt::format("{:<{}}  {:>6}  {:>5}  {:>7}  {:>6}  {:>5}\n", "chapter", width, "words", "lines",
                                       "choices", "photos", "dates");
  out << head;
  auto row = [&](const ChapterCounts& c) {
    out << fmt::format("{:<{}}  {:>6}  {:>5}  {:>7}  {:>6}  {:>5}\n", c.name, width, c.words, c.lines, c.choices, c.photos,
                       c.dates);
  };
  for (const auto& c : s.chapters) row(c);
  row(s.all);
  out << fmt::format("paths: {}{}, endings: {}\n", s.pathsOverflow ? "more than " : "",
                     s.pathsOverflow ? std::to_string(std::numeric_limits<uint64_t>::max()) : std::to_string(s.paths),
                     s.endings);
  PrintPath(g, "cheapest", s.cheapest, out);
  PrintPath(g, "dearest", s.dearest, out);
  PrintPath(g, "shortest", s.shortest, out);
  PrintPath(g, "longest", s.longest, out);
}

}  // namespace solvane::story
