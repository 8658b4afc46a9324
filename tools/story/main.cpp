// solvane-story: the authoring tool for story chapters.
//
//   solvane-story lint [PACKAGE_DIR]
//   solvane-story play CHARACTER [--package DIR] [--fast] [--timing] [--player NAME] [--chapter N] [--entry E]
//   solvane-story stats [CHARACTER] [--package DIR]
//   solvane-story graph CHARACTER [--package DIR] [--out FILE.dot]
//
// Exit status: 0 clean / played; 1 problems found / the story cannot be played; 2 the command
// line is wrong; 130 a play interrupted (Ctrl-C).
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "tools/story/package_lint.h"
#include "tools/story/story_graph.h"
#include "tools/story/story_graph_dot.h"
#include "tools/story/story_player.h"
#include "tools/story/story_stats.h"

namespace {

// Relative, so it is resolved against the folder the tool is started from.
constexpr const char* kDefaultPackage = "content/package";

// A volatile sig_atomic_t is what a signal handler may portably write, so the handler sets this
// and does nothing else.
volatile std::sig_atomic_t gInterrupted = 0;

// Ctrl-C ends a play cleanly (its data folder is removed). Without SA_RESTART a wait for
// input returns at once, so the player notices.
void CatchInterrupts() {
  struct sigaction action {};
  // A lambda without captures converts to the plain function pointer sigaction wants; capturing
  // anything would break this.
  action.sa_handler = [](int) { gInterrupted = 1; };
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Printed by Usage on stderr after a problem, and by the help command on stdout. The option loops
// below do not read it, so a new option has to be added in both places.
constexpr const char* kUsage =
    "usage: solvane-story lint [PACKAGE_DIR]\n"
    "       solvane-story play CHARACTER [--package DIR] [--fast] [--timing] [--player NAME] [--chapter N]\n"
    "                          [--entry E]\n"
    "       solvane-story stats [CHARACTER] [--package DIR]\n"
    "       solvane-story graph CHARACTER [--package DIR] [--out FILE.dot]\n"
    "  lint       checks every chapter and configuration file of the package (default content/package);\n"
    "             prints FILE:LINE:COLUMN: FIELD: PROBLEM for each problem\n"
    "  play       plays a scripted character's story in the terminal; choices are read as numbers\n"
    "  stats      words, lines, choices, photos and dates per chapter; paths, endings, and the gems and\n"
    "             time of the cheapest, dearest, shortest and longest path (every scripted character\n"
    "             when none is named)\n"
    "  graph      writes the story's branch graph as Graphviz DOT, and as SVG when dot is installed\n"
    "  --package  the package folder (default content/package)\n"
    "  --fast     no typing pauses: the story runs as fast as it can\n"
    "  --timing   at the end, the story time the runner's pauses and waits took\n"
    "  --player   the player's name in the story (default Player)\n"
    "  --chapter  start at this chapter: its number in Chapters (1 is the first) or its name\n"
    "  --entry    start at the entry with this order label (default the chapter's first)\n"
    "  --out      the DOT file to write (default CHARACTER.dot); the SVG goes next to it\n";

// Returns the exit status for a wrong command line, so a command can report and leave with one
// `return Usage(...)`.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "solvane-story: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// The problems and the closing summary go to stdout; the result is 0 for an empty report and 1
// otherwise.
int Lint(const std::vector<std::string>& args) {
  if (args.size() > 1) return Usage("lint takes one package folder, not " + std::to_string(args.size()));
  // Only a leading "--" marks an option; an argument such as "-x" is taken as the folder.
  if (!args.empty() && args[0].rfind("--", 0) == 0) return Usage("unknown option " + args[0]);
  const std::string dir = args.empty() ? kDefaultPackage : args[0];
  engine::Log::SetStderr(false);  // the report says it all
  solvane::story::LintReport report = solvane::story::LintPackage(dir);
  for (const auto& p : report.Problems()) std::printf("%s\n", p.Line().c_str());
  const std::string checked = std::to_string(report.chaptersChecked) + " chapters, " +
                              std::to_string(report.charactersChecked) + " characters, " +
                              std::to_string(report.figuresChecked) + " figures checked";
  if (report.Clean()) {
    std::printf("solvane-story: %s in %s: no problems\n", checked.c_str(), dir.c_str());
    return 0;
  }
  std::printf("solvane-story: %s in %s: %zu problem(s)\n", checked.c_str(), dir.c_str(), report.Problems().size());
  return 1;
}

// Reads the options in any order around a single character name, then hands the terminal streams
// to the player, whose result becomes the exit status.
int Play(const std::vector<std::string>& args) {
  solvane::story::PlayOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--fast") {
      options.fast = true;
    } else if (a == "--timing") {
      options.timing = true;
    } else if (a == "--package" || a == "--player" || a == "--chapter" || a == "--entry") {
      // The last argument has no value after it; this check keeps args[++i] below inside the
      // vector.
      if (i + 1 >= args.size()) return Usage("missing value after " + a);
      // Picks the field to fill by reference, so the four options share the checks on their value.
      std::string& value = a == "--package"   ? options.packageDir
                           : a == "--player"  ? options.playerName
                           : a == "--chapter" ? options.startChapter
                                              : options.startEntry;
      // Steps over the value so that the loop does not read it again as a name or option. A value
      // may itself start with "--": "--player --fast" names the player "--fast". `a` still refers
      // to the option, which the next message relies on.
      value = args[++i];
      if (value.empty()) return Usage(a + " needs a value");
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a);
    } else if (options.character.empty()) {
      options.character = a;
    } else {
      return Usage("play takes one character, not also '" + a + "'");
    }
  }
  if (options.character.empty()) return Usage("play needs a character's name");
  if (options.playerName.empty()) return Usage("--player needs a name");
  // Input that comes from a pipe or a file is not shown by a terminal, so echoing is switched on
  // for it.
  options.echoInput = !isatty(STDIN_FILENO);
  // The player gets the flag's address, not its value, so it can see a change made by the handler
  // during the play.
  options.interrupted = &gInterrupted;
  // Installed only once the arguments are accepted; lint, stats and graph keep the default
  // handling of Ctrl-C.
  CatchInterrupts();
  return solvane::story::PlayStory(options, std::cin, std::cout, std::cerr);
}

// The options of stats and graph: an optional character, --package, and for graph --out.
struct GraphArgs {
  // Empty when no name was given: stats then takes every scripted character, while graph refuses.
  std::string character;
  std::string packageDir = kDefaultPackage;
  // Empty means the character's name with ".dot" added.
  std::string out;
};

// Returns nothing on a wrong argument and puts the reason in `problem`; the caller adds its
// command's name. With `allowOut` false, "--out" falls through to the unknown options.
std::optional<GraphArgs> ReadGraphArgs(const std::vector<std::string>& args, bool allowOut, std::string& problem) {
  GraphArgs g;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--package" || (allowOut && a == "--out")) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        problem = "missing value after " + a;
        return std::nullopt;
      }
      (a == "--package" ? g.packageDir : g.out) = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      problem = "unknown option " + a;
      return std::nullopt;
    } else if (g.character.empty()) {
      g.character = a;
    } else {
      problem = "one character, not also '" + a + "'";
      return std::nullopt;
    }
  }
  return g;
}

// Prints the figures of one character or of all of them. The result is 1 if any graph could not be
// loaded, even when others were printed.
int Stats(const std::vector<std::string>& args) {
  std::string problem;
  std::optional<GraphArgs> g = ReadGraphArgs(args, false, problem);
  if (!g) return Usage("stats: " + problem);
  std::vector<std::string> characters = {g->character};
  if (g->character.empty()) {
    characters = solvane::story::ScriptedCharacters(g->packageDir, problem);
    if (characters.empty()) {
      // An empty list can come with or without a reason, so a plain message stands in when
      // `problem` is empty.
      std::fprintf(stderr, "solvane-story: %s\n", problem.empty() ? "no scripted characters" : problem.c_str());
      return 1;
    }
  }
  engine::Log::SetStderr(false);
  int status = 0;
  // Counted by index because a blank line goes before each printed block except that of the first
  // character.
  for (size_t k = 0; k < characters.size(); ++k) {
    std::optional<solvane::story::StoryGraph> graph = solvane::story::LoadStoryGraph(g->packageDir, characters[k], problem);
    if (!graph) {
      std::fprintf(stderr, "solvane-story: %s: %s\n", characters[k].c_str(), problem.c_str());
      status = 1;
      // One broken story does not stop the rest; `status` remembers the failure.
      continue;
    }
    if (k > 0) std::cout << "\n";
    solvane::story::PrintStats(*graph, solvane::story::ComputeStats(*graph), std::cout);
  }
  return status;
}

// Unlike stats it needs exactly one character, as it writes one DOT file.
int Graph(const std::vector<std::string>& args) {
  std::string problem;
  std::optional<GraphArgs> g = ReadGraphArgs(args, true, problem);
  if (!g) return Usage("graph: " + problem);
  if (g->character.empty()) return Usage("graph needs a character's name");
  engine::Log::SetStderr(false);
  std::optional<solvane::story::StoryGraph> graph = solvane::story::LoadStoryGraph(g->packageDir, g->character, problem);
  if (!graph) {
    std::fprintf(stderr, "solvane-story: %s\n", problem.c_str());
    return 1;
  }
  // With no --out, "Rin" gives "Rin.dot" in the current folder.
  const std::string dotPath = g->out.empty() ? g->character + ".dot" : g->out;
  solvane::story::GraphFiles written = solvane::story::WriteStoryGraph(*graph, dotPath);
  if (!written.error.empty()) {
    std::fprintf(stderr, "solvane-story: %s\n", written.error.c_str());
    return 1;
  }
  // By now the DOT file counts as written. A missing SVG is only reported, with its reason, and
  // the status stays 0.
  std::printf("wrote %s\n", dotPath.c_str());
  if (!written.svg.empty()) std::printf("wrote %s\n", written.svg.c_str());
  else std::printf("no SVG: %s\n", written.svgProblem.c_str());
  return 0;
}

}  // namespace

// Picks the command from the first argument and passes on the rest; the command's result is the
// exit status.
int main(int argc, char** argv) {
  if (argc < 2) return Usage("a command is needed");
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Skips the program name and the command. The argc check above guarantees that argv + 2 is not
  // past argv + argc.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "lint") return Lint(args);
  if (command == "play") return Play(args);
  if (command == "stats") return Stats(args);
  if (command == "graph") return Graph(args);
  return Usage("unknown command '" + std::string(command) + "'");
}
