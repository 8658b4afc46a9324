#pragma once
// The app world (tests/support) with the window root and a temporary resources folder holding
// the layouts a test writes, so window tests run headless against real layouts and the real
// window manager, frame by frame as the app runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/app_reset.h"
#include "client/core/resource_manager.h"
#include "client/core/singleton.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_root.h"
#include "engine/core/lifecycle.h"
#include "engine/core/time.h"
#include "engine/scene/scene.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_library.h"
#include "engine/ui/ui_system.h"
#include "support/app_world.h"

namespace solvane::testing {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("solvane-ui-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "layouts");
    ResourceManager::SetResourcesRoot(dir.string());
    engine::LayoutLibrary::Instance().ClearCache();
    world.SetAppReset(solvane::ResetAppState);
    world.Open(1080, 1920);
    auto& sm = engine::SceneManager::Instance();
    sm.Register("Boot", [](engine::Scene& s) {
      engine::Node* rc = s.CreateRoot("RootCanvas");
      rc->AddComponent<engine::Canvas>();
      rc->AddComponent<engine::CanvasScaler>();
    });
    sm.LoadSceneImmediate("Boot");
    UiRoot::Instance();
    UiManager::Instance();
  }
  void TearDown() override {
    world.Close();
    engine::LayoutLibrary::Instance().ClearCache();
    ResourceManager::SetResourcesRoot("");
    std::filesystem::remove_all(dir);
  }
  void WriteLayout(const std::string& name, const std::string& json) {
    std::ofstream(dir / "layouts" / (name + ".json")) << json;
    AssetsIndexManager::Instance().Reload();
  }
  // A stretched window named `name` with a full-screen image (it takes hits).
  void WriteWindow(const std::string& name, const std::string& children = "") {
    WriteLayout(name, R"({"name":")" + name + R"(","stretch":true,"components":[{"type":"Image","color":"#ffffff"}],"children":[)" +
                          children + "]}");
  }
  // One frame of the app.
  void Frame(double dt = 1.0 / 60) { world.Frame(dt); }
  testing_support::AppWorld world;
  std::filesystem::path dir;
};

}  // namespace solvane::testing
