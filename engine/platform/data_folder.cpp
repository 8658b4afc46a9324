/*
 * Works out the data folder lazily and keeps the answer in one shared State. Set, also reached
 * through ApplyCommandLine, only records a choice and clears the cached result; the next Path()
 * resolves and creates the folder, and File builds on Path().
 */
#include "engine/platform/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/core/log.h"
#include "engine/platform/app_info.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct State {
  std::string chosen;    // from Set; empty = default
  std::string resolved;  // the folder in use; empty until the first Path() after a Set
  bool created = false;  // the folder is known to exist
};

State& S() {
  static State s;
  return s;
}

}  // namespace

std::string DataFolder::DefaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value such as "data" is passed over, and HOME is used.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / AppInfo::Get().folderName).string();
  const char* home = std::getenv("HOME");
  // Without HOME the folder goes under the system's temporary directory.
  fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path();
  return (base / ".local" / "share" / AppInfo::Get().folderName).string();
}

const std::string& DataFolder::Path() {
  auto& s = S();
  if (s.resolved.empty()) s.resolved = s.chosen.empty() ? DefaultPath() : s.chosen;
  // created stays false after a failure, so the next Path() tries again.
  if (!s.created) {
    std::error_code ec;
    fs::create_directories(s.resolved, ec);
    if (ec) {
      Log::Error("data folder: cannot create {}: {}", s.resolved, ec.message());
    } else {
      s.created = true;
    }
  }
  return s.resolved;
}

void DataFolder::Set(const std::string& dir) {
  auto& s = S();
  s.chosen = dir;
  s.resolved.clear();
  s.created = false;
}

bool DataFolder::ApplyCommandLine(int argc, const char* const* argv) {
  bool given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--data") {
      if (i + 1 >= argc) {
        Log::Error("--data needs a folder; using {}", Path());
        continue;
      }
      // Steps over the value so it is not read as an option; a later --data replaces an earlier
      // one.
      Set(argv[++i]);
      given = true;
    } else if (arg.rfind("--data=", 0) == 0) {
      // 7 is the length of "--data=".
      Set(std::string(arg.substr(7)));
      given = true;
    }
  }
  return given;
}

std::string DataFolder::File(const std::string& relative) {
  return (fs::path(Path()) / relative).string();
}

}  // namespace engine
