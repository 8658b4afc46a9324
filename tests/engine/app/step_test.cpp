// One turn of the main loop at a time, as a host with its own main loop drives the app: each
// Step runs one frame and returns at once (pacing belongs to the caller), a script's end or a
// quit stops the steps, and Finish gives the exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/application.h"
#include "engine/core/lifecycle.h"
#include "engine/core/time.h"
#include "engine/platform/data_folder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class ApplicationStep : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("solvane-app-step-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    Lifecycle::Reset();
    options.headless = true;
    options.dataDir = (dir / "data").string();
    // Paced, 60 headless frames would take an hour of real time: Step must not pace.
    options.speed = 1.0 / 60.0 / 60.0;
  }
  void TearDown() override {
    Lifecycle::Reset();
    DataFolder::Set("");
    fs::remove_all(dir);
  }
  std::string WriteScript(const std::string& text) {
    std::string path = (dir / "script.scn").string();
    std::ofstream(path) << text;
    return path;
  }
  // Steps until Step says stop (at most `limit` turns); the number of turns that ran a frame.
  static int StepToEnd(Application& app, int limit = 1000) {
    int turns = 0;
    while (turns < limit && app.Step()) ++turns;
    return turns;
  }

  fs::path dir;
  AppOptions options;
};

TEST_F(ApplicationStep, EachStepIsOneFrameWithoutWaitingAndAQuitStopsTheSteps) {
  Application app(options);
  ASSERT_TRUE(app.Start({}));
  ASSERT_TRUE(app.OpenScript());
  const long long framesBefore = Time().frameCount;
  const double engineBefore = Time().time;
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(app.Step()) << "turn " << i;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "Step waited for its pace";
  EXPECT_EQ(Time().frameCount - framesBefore, 60);
  EXPECT_NEAR(Time().time - engineBefore, 1.0, 1e-6) << "headless turns are 1/60 s of engine time each";
  Lifecycle::RequestQuit();
  EXPECT_FALSE(app.Step());
  EXPECT_EQ(Time().frameCount - framesBefore, 60) << "no frame runs once quit is asked";
  EXPECT_EQ(app.Finish(), 0);
  EXPECT_EQ(app.Finish(), 0) << "a second Finish changes nothing";
}

TEST_F(ApplicationStep, AScriptsEndStopsTheStepsWithItsExitCode) {
  struct Case {
    const char* name;
    const char* script;
    int exitCode;
    int minTurns;  // the script's waits run as turns of the loop
  };
  const Case cases[] = {
      {"passes after its wait", "wait 0.5\n", 0, 30},
      {"fails on a missing window", "wait 0.1\nexpect-window NoSuchWindow\n", 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lifecycle::Reset();
    options.scriptPath = WriteScript(c.script);
    Application app(options);
    ASSERT_TRUE(app.Start({}));
    ASSERT_TRUE(app.OpenScript());
    int turns = StepToEnd(app);
    EXPECT_GE(turns, c.minTurns);
    EXPECT_LT(turns, 1000) << "the script never ended";
    EXPECT_FALSE(app.Step()) << "a finished script stays finished";
    EXPECT_EQ(app.Finish(), c.exitCode);
  }
}

TEST_F(ApplicationStep, AnUnreadableScriptIsRefusedBeforeAnyStep) {
  for (std::string script : {(dir / "missing.scn").string(), WriteScript("no-such-command 1\n")}) {
    SCOPED_TRACE(script);
    options.scriptPath = script;
    Application app(options);
    ASSERT_TRUE(app.Start({}));
    EXPECT_FALSE(app.OpenScript());
  }
}

}  // namespace
