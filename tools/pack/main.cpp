// solvane-pack: builds the downloadable asset package into a release folder and
// regenerates the built-in index files.
//
//   solvane-pack --package DIR --out RELEASE_DIR [--resources DIR] [--version V] [--xor N]
//                [--name PACKAGE] [--skip-lint]
//
// The package is first checked as `solvane-story lint` checks it: a release the app cannot
// read would stop every player at the loading screen, so content with lint problems is
// refused and nothing is written. --skip-lint packs a folder that is not the app's content
// (the asset system's test packages).
//
// Exit status: 0 done, 1 the content or the release folder has a problem (each one printed),
// 2 the command line is wrong.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/pack/pack_release.h"
#include "tools/pack/resource_index.h"
#if SOLVANE_PACK_LINTS
#include "engine/core/log.h"
#include "tools/story/package_lint.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: solvane-pack --package DIR --out RELEASE_DIR [--resources DIR] [--version V] [--xor N]\n"
    "                    [--name PACKAGE] [--skip-lint]\n"
    "  --package DIR     the package's source folder (content/package)\n"
    "  --out DIR         the release folder the content server hosts\n"
    "  --resources DIR   the app's resources (content/resources): its index files are regenerated\n"
    "  --version V       the new version's name (default: derived from the content)\n"
    "  --xor N           the scrambling byte, 0-255, decimal or 0x.. (default 0x6B)\n"
    "  --name PACKAGE    the package name (default HotFixPackage)\n"
    "  --skip-lint       pack without the content check (for folders that are not the app's content)\n";

// Returns the exit status for a wrong command line, so that main can report the problem and leave
// in one statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "solvane-pack: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// The content check before anything is written: true when the package may be packed.
bool PassesLint(const std::string& packageDir) {
#if SOLVANE_PACK_LINTS
  engine::Log::SetStderr(false);  // the report says it all
  solvane::story::LintReport report = solvane::story::LintPackage(packageDir);
  engine::Log::SetStderr(true);
  if (report.Clean()) return true;
  std::fprintf(stderr, "solvane-pack: error: %s fails the content check with %zu problem(s); nothing was written:\n",
               packageDir.c_str(), report.Problems().size());
  for (const auto& p : report.Problems()) std::fprintf(stderr, "  %s\n", p.Line().c_str());
  std::fprintf(stderr, "solvane-pack: fix them (solvane-story lint %s shows the same list) and pack again\n",
               packageDir.c_str());
  return false;
#else
  (void)packageDir;
  std::fprintf(stderr, "solvane-pack: warning: built without the story readers; the content is not checked\n");
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  solvane::pack::PackOptions options;
  std::string resources;
  bool lint = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--skip-lint") {
      lint = false;
      continue;
    }
    if (i + 1 >= argc) return Usage("missing value after " + std::string(arg));
    std::string value = argv[++i];
    if (arg == "--package") {
      options.packageDir = value;
    } else if (arg == "--out") {
      options.outDir = value;
    } else if (arg == "--resources") {
      resources = value;
    } else if (arg == "--version") {
      options.version = value;
    } else if (arg == "--name") {
      options.packageName = value;
    } else if (arg == "--xor") {
      char* end = nullptr;
      unsigned long key = std::strtoul(value.c_str(), &end, 0);
      if (value.empty() || *end != '\0' || key > 255) return Usage("--xor needs a number from 0 to 255, not '" + value + "'");
      options.scrambleKey = static_cast<uint8_t>(key);
    } else {
      --i;
      return Usage("unknown option " + std::string(arg));
    }
  }
  if (options.packageDir.empty()) return Usage("--package is required");
  if (options.outDir.empty()) return Usage("--out is required");

  if (lint && !PassesLint(options.packageDir)) return 1;

  int status = 0;
  solvane::pack::PackReport pack = solvane::pack::PackRelease(options);
  for (const auto& e : pack.errors) std::fprintf(stderr, "solvane-pack: error: %s\n", e.c_str());
  if (pack.errors.empty()) {
    for (const auto& f : pack.newFiles) std::printf("  wrote %s\n", f.c_str());
    std::printf("solvane-pack: %s version %s: %zu assets, %zu new file(s), %zu unchanged bundle(s)%s in %s\n",
                options.packageName.c_str(), pack.version.c_str(), pack.assetCount, pack.newFiles.size(),
                pack.keptFiles.size(), pack.versionChanged ? "" : " (already the current version)", options.outDir.c_str());
  } else {
    status = 1;
  }

  if (!resources.empty()) {
    solvane::pack::IndexReport index = solvane::pack::WriteResourceIndexes(resources);
    for (const auto& e : index.errors) std::fprintf(stderr, "solvane-pack: error: %s\n", e.c_str());
    if (index.errors.empty()) {
      for (const auto& f : index.written) std::printf("  wrote %s\n", f.c_str());
      std::printf("solvane-pack: indexed %zu picture(s), %zu layout(s), %zu built-in package file(s) in %s\n",
                  index.sprites, index.layouts, index.builtinFiles, resources.c_str());
    } else {
      status = 1;
    }
  }
  return status;
}
