// solvane-story graph on the fixture story (amy_package.h): the nodes and edges of the DOT it
// writes, and the SVG when Graphviz's dot is installed.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "amy_package.h"

using namespace story_tool;

namespace {

std::set<std::pair<int, int>> Edges(const std::string& dot) {
  std::set<std::pair<int, int>> edges;
  static const std::regex kEdge(R"(n([0-9]+) -> n([0-9]+))");
  for (auto it = std::sregex_iterator(dot.begin(), dot.end(), kEdge); it != std::sregex_iterator(); ++it)
    edges.insert({std::stoi((*it)[1]), std::stoi((*it)[2])});
  return edges;
}

// The attribute list of node `id` ("shape=box, label=…").
std::string Node(const std::string& dot, int id) {
  const std::string head = "    n" + std::to_string(id) + " [";
  size_t at = dot.find(head);
  if (at == std::string::npos) at = dot.find("  n" + std::to_string(id) + " [");
  if (at == std::string::npos) return "";
  size_t end = dot.find("];\n", at);
  return dot.substr(at, end - at);
}

bool DotInstalled() { return std::system("command -v dot > /dev/null 2>&1") == 0; }

TEST(StoryGraph, WritesChaptersEntriesChoicesDatesAndTheEnd) {
  TempDir dir("solvane-story-graph");
  WritePackage(dir.path(), AmyPackage());
  const std::string dotPath = dir / "out/amy.dot";
  fs::create_directories(dir / "out");
  ToolRun run = RunStory({"graph", "Amy", "--package", dir.path(), "--out", dotPath});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string dot = ReadFile(dotPath);
  ASSERT_FALSE(dot.empty());
  EXPECT_EQ(dot.rfind("digraph \"Amy\" {\n", 0), 0u) << dot;

  // n0 start; Amy.Chapter1: n1 lines, n2 choice, n3 priced option, n4 free option, n5 lines,
  // n6 offline, n7 lines; Amy.Date1: n8 Change back, n9 appear, n10 lines, n11 choice,
  // n12-n14 options, n15 disappear, n16 lines; Amy.Chapter2: n17 lines; n18 the end.
  const std::set<std::pair<int, int>> expected = {
      {0, 1},   {1, 2},   {2, 3},   {2, 4},   {3, 5},   {4, 5},   {5, 6},   {6, 7},   {7, 8},   {8, 9},   {9, 10},
      {10, 11}, {11, 12}, {11, 13}, {11, 14}, {12, 15}, {13, 15}, {14, 15}, {15, 16}, {16, 17}, {17, 18},
  };
  EXPECT_EQ(Edges(dot), expected) << dot;

  EXPECT_NE(Node(dot, 0).find("shape=circle"), std::string::npos);
  EXPECT_NE(Node(dot, 1).find("label=\"entry 1\\nA rainy afternoon.\\n4 lines · 1 photo · up to 15 gems"), std::string::npos)
      << Node(dot, 1);
  EXPECT_NE(Node(dot, 2).find("shape=diamond, label=\"entry 2\\nchoice\""), std::string::npos) << Node(dot, 2);
  EXPECT_NE(Node(dot, 3).find("fillcolor=\"#fde68a\", label=\"1) Lovely photo!\\n10 gems · "), std::string::npos) << Node(dot, 3);
  EXPECT_NE(Node(dot, 4).find("label=\"2) Is that a cat?\\nfree · "), std::string::npos) << Node(dot, 4);
  EXPECT_NE(Node(dot, 6).find("style=dashed, label=\"entry 4\\noffline 08:00:00 (20 s)\""), std::string::npos) << Node(dot, 6);
  EXPECT_NE(Node(dot, 8).find("shape=note, label=\"entry 1\\nChange back\""), std::string::npos) << Node(dot, 8);
  EXPECT_NE(Node(dot, 14).find("label=\"3) Hide behind a tree.\\n"), std::string::npos) << Node(dot, 14);
  EXPECT_NE(Node(dot, 18).find("shape=doublecircle"), std::string::npos);
  // The priced choice's edge carries its price.
  EXPECT_NE(dot.find("  n2 -> n3 [label=\"10 gems\""), std::string::npos) << dot;
  EXPECT_NE(dot.find("  n2 -> n4;\n"), std::string::npos) << dot;
  // One cluster per chapter, the date tinted, each holding its own nodes.
  EXPECT_NE(dot.find("subgraph cluster_0 {\n    label=\"Amy.Chapter1\";\n    style=\"rounded\";\n    n1 ["), std::string::npos) << dot;
  EXPECT_NE(dot.find("subgraph cluster_1 {\n    label=\"Amy.Date1 (date)\";\n    style=\"rounded,filled\"; fillcolor=\"#fce7f3\";\n    n8 ["),
            std::string::npos)
      << dot;
  EXPECT_NE(dot.find("subgraph cluster_2 {\n    label=\"Amy.Chapter2\";\n    style=\"rounded\";\n    n17 ["), std::string::npos) << dot;

  if (DotInstalled()) {
    EXPECT_NE(run.out.find("wrote " + (dir / "out/amy.svg")), std::string::npos) << run.out;
    const std::string svg = ReadFile(dir / "out/amy.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Lovely photo!"), std::string::npos);
  } else {
    EXPECT_NE(run.out.find("no SVG: Graphviz's dot is not installed"), std::string::npos) << run.out;
  }
}

TEST(StoryGraph, EscapesQuotesAndNeedsACharacter) {
  Files files = AmyPackage();
  std::string& chapter = files["chapters/Amy.Chapter2.json"];
  chapter.replace(chapter.find("That was fun."), 13, R"(She said \"fun\" \\o/)");
  TempDir dir("solvane-story-graph");
  WritePackage(dir.path(), files);
  ToolRun run = RunStory({"graph", "Amy", "--package", dir.path(), "--out", dir / "a.dot"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadFile(dir / "a.dot").find(R"(She said \"fun\" \\o/)"), std::string::npos);
  EXPECT_EQ(RunStory({"graph", "--package", dir.path()}).exitCode, 2);
  EXPECT_EQ(RunStory({"graph", "Zed", "--package", dir.path(), "--out", dir / "z.dot"}).exitCode, 1);
}

}  // namespace
