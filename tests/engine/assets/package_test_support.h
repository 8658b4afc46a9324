#pragma once
// Helpers shared by the package and packer tests: temporary folders, small files, running
// solvane-pack, and driving tasks on a real frame loop until they finish.
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/main_thread.h"
#include "engine/task/frame_stepper.h"
#include "engine/task/scheduler.h"
#include "engine/task/task.h"

namespace testing_support {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& tag = "solvane-assets") {
    std::string pattern = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return (fs::path(path_) / rel).string(); }

 private:
  std::string path_;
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

// File names directly inside `dir`, sorted.
inline std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A w x h SVG of one colour.
inline std::string SolidSvg(int w, int h, const std::string& colour) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
         "\" fill=\"" + colour + "\"/></svg>";
}

#ifdef SOLVANE_BIN_DIR
struct PackRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs build/bin/solvane-pack with `args` (each quoted for the shell).
inline PackRun RunPacker(const std::vector<std::string>& args) {
  std::string command = "'" SOLVANE_BIN_DIR "/solvane-pack'";
  for (const auto& a : args) command += " '" + a + "'";
  TempDir scratch("solvane-pack-out");
  std::string log = scratch / "out.txt";
  command += " > '" + log + "' 2>&1";
  PackRun run;
  int status = std::system(command.c_str());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = ReadFile(log);
  return run;
}
#endif

// Steps frames (draining the main-thread queue and ticking tasks) until `done` holds or
// `seconds` of real time have passed.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 20) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    engine::StepFrame(1.0 / 60.0);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    engine::MainThread::WaitForWork(0.002);
  }
}

template <class T>
engine::Task<void> StoreResult(engine::Task<T> task, std::optional<T>* out) {
  T value = co_await task;
  out->emplace(std::move(value));
}

// Spawns `task` and runs frames until it has finished; nullopt when it did not in time.
template <class T>
std::optional<T> RunTask(engine::Task<T> task, double seconds = 20) {
  std::optional<T> result;
  engine::TaskHandle h = engine::Spawn(StoreResult(std::move(task), &result), "test");
  PumpUntil([&] { return h.IsDone() || h.IsStopped(); }, seconds);
  if (!h.IsDone()) h.Stop();
  return result;
}

}  // namespace testing_support
