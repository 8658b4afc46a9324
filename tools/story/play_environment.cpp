/*
 * Sets up enough of the app to play a story without it, and drives its frame loop by hand. The
 * constructor stops at the first step that fails and Ready tells which, so call Ready before the
 * first frame. Frame moves engine time and wall clock together, and the Await methods run frames
 * until a task is done. The log sink, the wall clock and the data folder are global state, so only
 * one environment should exist at a time.
 */
#include "tools/story/play_environment.h"

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "client/core/app_reset.h"
#include "client/core/load_manager.h"
#include "client/core/singleton.h"
#include "client/data/user_data_manager.h"
#include "engine/app/world_teardown.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene.h"

namespace solvane::story {
namespace fs = std::filesystem;

namespace {
constexpr double kFrame = 1.0 / 60.0;
}

PlayEnvironment::PlayEnvironment(const std::string& packageDir, std::function<void(const std::string&)> logLine)
    : _loop(engine::AppOptions{}) {
  engine::Log::SetStderr(false);
  engine::Log::SetSink([logLine = std::move(logLine)](engine::LogLevel level, std::string_view line) {
    if (level >= engine::LogLevel::Warning && logLine) logLine(std::string(line));
  });
  // mkdtemp replaces the X's in place, hence the writable string. If it fails, _dataDir stays
  // empty, and both Ready and the destructor go by that.
  std::string pattern = (fs::temp_directory_path() / "solvane-story-play-XXXXXX").string();
  if (mkdtemp(pattern.data())) _dataDir = pattern;
  engine::MainThread::BindToCurrentThread();
  // A fixed seed makes random choices repeat from run to run.
  engine::Random::Seed(1);
  // The wall clock moves with engine time, so offline countdowns and stored times agree
  // whether the story runs at real pace or back to back.
  engine::WallClock::SetFixed(engine::WallClock::UtcNow());
  if (_dataDir.empty()) return;
  engine::DataFolder::Set(_dataDir);
  _prefsOpen = engine::Prefs::Open(_dataDir);
  if (!_prefsOpen) return;
  UserDataManager::Instance();
  UserDataManager::LoadLocalData();
  LoadManager::Instance().UseFolder(packageDir);
}

// The preferences close only after the teardown, and the folder goes last. The error_code form
// keeps a failed removal from throwing out of the destructor.
PlayEnvironment::~PlayEnvironment() {
  // The app's order: tasks, tweens, the managers, then the scenes.
  engine::TearDownWorld(ResetAppState);
  if (_prefsOpen) engine::Prefs::Close();
  engine::WallClock::Reset();
  engine::Log::SetSink({});
  if (!_dataDir.empty()) {
    std::error_code ec;
    fs::remove_all(_dataDir, ec);
  }
}

bool PlayEnvironment::Ready(std::string& why) const {
  if (_dataDir.empty()) why = "cannot make a data folder in " + fs::temp_directory_path().string();
  else if (!_prefsOpen) why = "cannot open the preferences store in " + _dataDir;
  else return true;
  return false;
}

void PlayEnvironment::Frame(bool realTime) {
  // The first frame is due at once. If a frame due at 8.0 s starts at 10.0 s, the next is due at
  // 10.0, not 8.017, so there is no burst of late frames.
  if (realTime) {
    double now = engine::RealClock::Now();
    if (_nextFrameReal < 0) _nextFrameReal = now;
    if (_nextFrameReal > now) std::this_thread::sleep_for(std::chrono::duration<double>(_nextFrameReal - now));
    // After a wait for input the story goes on from now rather than catching up.
    _nextFrameReal = std::max(_nextFrameReal, now - kFrame) + kFrame;
  }
  _loop.Frame(kFrame);
  // Rounds the total rather than each step, so errors do not add up: totals of 17, 33 and 50 ms
  // move the clock by 17, 16 and 17.
  const long long wallMs = std::llround(engine::Time().unscaledTime * 1000);
  engine::WallClock::Advance(std::chrono::milliseconds(wallMs - _wallMs));
  _wallMs = wallMs;
}

double PlayEnvironment::EngineTime() const { return engine::Time().time; }

engine::Task<void> PlayEnvironment::CaptureVoid(engine::Task<void> task, bool* done, std::string* error) {
  try {
    co_await task;
  } catch (const std::exception& e) {
    *error = e.what();
  }
  *done = true;
}

// Frames run without waiting, so the default limit of 6000 is 100 seconds of engine time.
bool PlayEnvironment::AwaitVoid(engine::Task<void> task, std::string& error, int maxFrames) {
  bool done = false;
  engine::Spawn(CaptureVoid(std::move(task), &done, &error));
  for (int i = 0; i < maxFrames && !done; ++i) Frame(false);
  if (!done && error.empty()) error = "did not finish";
  return done && error.empty();
}

}  // namespace solvane::story
