// solvane-story: the authoring tool for story chapters.
//
//   solvane-story lint [PACKAGE_DIR]
//   solvane-story play CHARACTER [--package DIR] [--fast] [--player NAME]
//
// Exit status: 0 clean / played; 1 problems found / the story cannot be played; 2 the command
// line is wrong; 130 a play interrupted (Ctrl-C).
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "tools/story/package_lint.h"
#include "tools/story/story_player.h"

namespace {

constexpr const char* kDefaultPackage = "content/package";

volatile std::sig_atomic_t gInterrupted = 0;

// Ctrl-C ends a play cleanly (its data folder is removed). Without SA_RESTART a wait for
// input returns at once, so the player notices.
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = [](int) { gInterrupted = 1; };
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

constexpr const char* kUsage =
    "usage: solvane-story lint [PACKAGE_DIR]\n"
    "       solvane-story play CHARACTER [--package DIR] [--fast] [--player NAME]\n"
    "  lint       checks every chapter and configuration file of the package (default content/package);\n"
    "             prints FILE:LINE:COLUMN: FIELD: PROBLEM for each problem\n"
    "  play       plays a scripted character's story in the terminal; choices are read as numbers\n"
    "  --package  the package folder (default content/package)\n"
    "  --fast     no typing pauses: the story runs as fast as it can\n"
    "  --player   the player's name in the story (default Player)\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "solvane-story: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int Lint(const std::vector<std::string>& args) {
  if (args.size() > 1) return Usage("lint takes one package folder, not " + std::to_string(args.size()));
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

int Play(const std::vector<std::string>& args) {
  solvane::story::PlayOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--fast") {
      options.fast = true;
    } else if (a == "--package" || a == "--player") {
      if (i + 1 >= args.size()) return Usage("missing value after " + a);
      (a == "--package" ? options.packageDir : options.playerName) = args[++i];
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
  options.echoInput = !isatty(STDIN_FILENO);
  options.interrupted = &gInterrupted;
  CatchInterrupts();
  return solvane::story::PlayStory(options, std::cin, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("a command is needed");
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "lint") return Lint(args);
  if (command == "play") return Play(args);
  return Usage("unknown command '" + std::string(command) + "'");
}
