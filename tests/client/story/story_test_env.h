#pragma once
// Shared set-up for the character and story tests: a fresh data folder and preferences
// store, the user document registered as the boot scene does, package assets read from a
// folder the test writes, a fixed wall clock, a seeded random source, hand-stepped tasks and
// timers, and error lines captured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/core/app_reset.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/new_timer_manager.h"
#include "client/core/singleton.h"
#include "client/core/timer_manager.h"
#include "client/data/user_data_manager.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/task/tasks.h"
#include "support/app_world.h"

namespace solvane::testing_support {

namespace fs = std::filesystem;

// The instant every test starts at: 2026-12-23 12:00:00 UTC, local time = UTC.
inline engine::WallClock::TimePoint TestEpoch() { return engine::WallClock::FromUtc({2026, 12, 23, 12, 0, 0}); }

template <typename T>
engine::Task<void> StoreResult(engine::Task<T> task, std::optional<T>* out) {
  *out = co_await task;
}
inline engine::Task<void> RunVoid(engine::Task<void> task, bool* done) {
  co_await task;
  *done = true;
}

class StoryTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("solvane-story-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    dataDir = root / "data";
    packageDir = root / "package";
    fs::create_directories(dataDir);
    fs::create_directories(packageDir);
    OpenWorld();
    engine::Time() = engine::FrameTime{};
    engine::RealClock::Freeze(0);
    engine::WallClock::SetFixed(TestEpoch());
    engine::WallClock::SetUtcOffsetOverride(0);
    engine::Random::Seed(7);
    engine::Log::SetStderr(false);
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    StartProcess();
  }

  void TearDown() override {
    StopProcess();
    engine::Log::SetSink({});
    engine::Log::SetStderr(true);
    engine::WallClock::SetUtcOffsetOverride(std::nullopt);
    engine::WallClock::Reset();
    engine::RealClock::Unfreeze();
    engine::Time() = engine::FrameTime{};
    fs::remove_all(root);
  }

  // The app world (tests/support), unless it is open already; the app's singletons go when it
  // closes.
  void OpenWorld() {
    if (world.IsOpen()) return;
    world.SetAppReset(solvane::ResetAppState);
    world.Open();
  }
  // What a launch sets up before the managers: the world, data folder, preferences, the user
  // document (loaded from the store), package assets from the test's folder.
  void StartProcess() {
    OpenWorld();
    engine::DataFolder::Set(dataDir.string());
    engine::Prefs::Open(dataDir.string());
    UserDataManager::Instance();
    UserDataManager::LoadLocalData();
    LoadManager::Instance().UseFolder(packageDir.string());
  }
  // Ends the "process" as a kill would: nothing is saved on the way out; the world closes in
  // the app's order (tasks first, then the singletons).
  void StopProcess() {
    world.Close();
    engine::Prefs::Close();
  }
  // One frame of the app.
  void Frame(double dt = 1.0 / 60) { world.Frame(dt); }
  void Restart() {
    StopProcess();
    StartProcess();
  }

  void WritePackageFile(const std::string& name, const std::string& text) {
    std::ofstream(packageDir / name, std::ios::binary) << text;
  }

  // Runs a task to its end, stepping frames (at most `maxFrames`).
  template <typename T>
  T Await(engine::Task<T> task, int maxFrames = 100) {
    std::optional<T> out;
    engine::Spawn(StoreResult(std::move(task), &out));
    for (int i = 0; i < maxFrames && !out; ++i) Frame();
    EXPECT_TRUE(out.has_value()) << "the task did not finish";
    return out ? std::move(*out) : T{};
  }
  void AwaitVoid(engine::Task<void> task, int maxFrames = 100) {
    bool done = false;
    engine::Spawn(RunVoid(std::move(task), &done));
    for (int i = 0; i < maxFrames && !done; ++i) Frame();
    EXPECT_TRUE(done) << "the task did not finish";
  }

  // Fixed steps of the timer service (0.02 s each), with the wall clock moving along.
  void Tick(int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      engine::WallClock::Advance(std::chrono::milliseconds(20));
      TimerManager::Instance().Tick();
      if (NewTimerManager::Exists()) NewTimerManager::Instance().Tick();
    }
  }
  void TickSeconds(double seconds) { Tick(static_cast<int>(seconds / TimerManager::kStep + 0.5)); }

  bool Logged(const std::string& part) const {
    for (const auto& e : errors)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }

  // Records every publication of a subject.
  struct Recorder {
    std::vector<MsgParams> calls;
    int owner = 0;
  };
  Recorder& Record(EMessageSubject subject) {
    auto& r = recorders.emplace_back(std::make_unique<Recorder>());
    Recorder* raw = r.get();
    MsgEventCenter::Instance().Register(subject, MsgListener::Make(raw, raw, [raw](const MsgParams& p) { raw->calls.push_back(p); }));
    return *raw;
  }

  ::testing_support::AppWorld world;
  fs::path root, dataDir, packageDir;
  std::vector<std::string> errors;
  std::vector<std::unique_ptr<Recorder>> recorders;
};

}  // namespace solvane::testing_support
