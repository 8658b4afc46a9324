/*
 * Lets tests run the built program as a separate process and lay out files for it on disk. A
 * package is described as a map of paths to text, WritePackage puts it into a folder, usually one
 * owned by a TempDir, and RunStory collects the exit code and both output streams in a ToolRun.
 * SOLVANE_BIN_DIR and SOLVANE_SOURCE_ROOT have to be defined as strings before the header is
 * included.
 */
#pragma once
// Runs the built solvane-story with a command line and an input, and writes small packages.
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace story_tool {

namespace fs = std::filesystem;

class TempDir {
 public:
  explicit TempDir(const std::string& tag) {
    std::string pattern = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
    // mkdtemp replaces the X characters inside the buffer it is given, so it needs a writable
    // string.
    _path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(_path, ec);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return _path; }
  std::string operator/(const std::string& rel) const { return (fs::path(_path) / rel).string(); }

 private:
  std::string _path;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Relative path → content.
using Files = std::map<std::string, std::string>;

inline void WritePackage(const std::string& dir, const Files& files) {
  for (const auto& [path, text] : files) WriteFile((fs::path(dir) / path).string(), text);
}

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// build/bin/solvane-story with `args` (each quoted for the shell) and `input` on stdin.
inline ToolRun RunStory(const std::vector<std::string>& args, const std::string& input = "") {
  // The folder goes away on return, so both outputs are read into the result first.
  TempDir scratch("solvane-story-run");
  WriteFile(scratch / "in.txt", input);
  std::string command = "'" SOLVANE_BIN_DIR "/solvane-story'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " < '" + (scratch / "in.txt") + "' > '" + (scratch / "out.txt") + "' 2> '" + (scratch / "err.txt") + "'";
  ToolRun run;
  int status = std::system(command.c_str());
  // A program ended by a signal has no exit status; -1 keeps it distinct from the 0 and 1 that
  // tests expect.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(scratch / "out.txt");
  run.err = ReadFile(scratch / "err.txt");
  return run;
}

inline const std::string kShippedPackage = std::string(SOLVANE_SOURCE_ROOT) + "/content/package";

}  // namespace story_tool
