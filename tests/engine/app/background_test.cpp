// A script's background / foreground: focus lost and paused, engine time standing still
// while the scenario clock goes on; then resumed and focused again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/lifecycle.h"
#include "engine/core/time.h"

using namespace engine;

TEST(ApplicationBackground, PausesEngineTimeButNotTheScenarioClock) {
  Lifecycle::Reset();
  std::vector<std::string> journal;
  Lifecycle::OnFocus([&](bool on) { journal.push_back(on ? "focus" : "focus lost"); });
  Lifecycle::OnPause([&](bool on) { journal.push_back(on ? "pause" : "resume"); });
  AppOptions options;
  options.headless = true;
  Application app(options);
  app.Frame(0.5);
  const double engineBefore = Time().time;
  const double scriptBefore = app.Now();
  app.SetBackground(true);
  app.SetBackground(true);  // already in the background: nothing more
  for (int i = 0; i < 10; ++i) app.Frame(0.1);
  EXPECT_DOUBLE_EQ(Time().time, engineBefore) << "engine time stands still in the background";
  EXPECT_NEAR(app.Now() - scriptBefore, 1.0, 1e-9) << "waits and time-outs go on";
  app.SetBackground(false);
  app.Frame(0.25);
  EXPECT_NEAR(Time().time - engineBefore, 0.25, 1e-9);
  EXPECT_EQ(journal, (std::vector<std::string>{"focus lost", "pause", "resume", "focus"}));
  Lifecycle::Reset();
}
