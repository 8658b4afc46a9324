// The app's one reset ends a world's hooks with it: a restart in the same process (or the
// next test's world) never runs a hook of the previous world, whatever the hook captured.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "client/core/app_hooks.h"
#include "client/core/app_reset.h"
#include "client/startup/game_manager.h"
#include "engine/core/lifecycle.h"
#include "engine/sdk/attribution.h"
#include "support/app_world.h"

using namespace solvane;

namespace {

// Something of the old world a hook points into (a window, a manager).
struct OldScreen {
  int calls = 0;
};

struct Case {
  const char* hook;
  // Points the hook at `screen` (weakly, so a late call is seen rather than crashing).
  std::function<void(std::weak_ptr<OldScreen> screen, int& lateCalls)> install;
  // Makes the app reach the hook where it normally does.
  std::function<void()> trigger;
};

// Counts a call on the screen when it is alive, otherwise a late call.
void Touch(const std::weak_ptr<OldScreen>& screen, int& lateCalls) {
  if (auto alive = screen.lock()) ++alive->calls;
  else ++lateCalls;
}

}  // namespace

TEST(AppReset, ANewWorldRunsNoHookOfTheOldOne) {
  const Case cases[] = {
      {"OnFocusLost",
       [](std::weak_ptr<OldScreen> s, int& late) { Hooks().OnFocusLost = [s, &late] { Touch(s, late); }; },
       [] {
         GameManager::Instance();
         engine::Lifecycle::NotifyFocus(false);
       }},
      {"SetUserProperty",
       [](std::weak_ptr<OldScreen> s, int& late) {
         Hooks().SetUserProperty = [s, &late](const std::string&, const std::string&) { Touch(s, late); };
       },
       [] {
         engine::Attribution::Instance().Configure(engine::InstallAttribution{"organic", "", "spring", "launch"});
         GameManager::Instance().TryGetAttributtion();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    testing_support::AppWorld world;
    world.SetAppReset(ResetAppState);
    int lateCalls = 0;

    world.Open();
    auto screen = std::make_shared<OldScreen>();
    c.install(screen, lateCalls);
    c.trigger();
    EXPECT_GT(screen->calls, 0) << "the trigger reaches the hook in its own world";
    world.Close();
    screen.reset();
    engine::Attribution::Instance().Reset();

    world.Open();
    c.trigger();
    world.Frame();
    EXPECT_EQ(lateCalls, 0) << "a hook of the closed world ran in the new one";
    world.Close();
    engine::Attribution::Instance().Reset();
  }
}
