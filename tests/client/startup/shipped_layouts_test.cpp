// The shipped layouts, loaded as the app loads them: every button has something to tap. The
// hit test only finds graphics whose raycastTarget is set and hands the tap to the nearest
// button above the graphic it found, so a button with no such graphic on its node or below
// it is drawn but never receives a tap (the header face of the story chat was one).
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/layout_components.h"
#include "client/core/resource_manager.h"
#include "client/startup/register_aichat_windows.h"
#include "client/startup/register_characters_windows.h"
#include "client/startup/register_economy_windows.h"
#include "client/startup/register_story_windows.h"
#include "client/ui/safe_area.h"
#include "client/ui/ui_fixture.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"

namespace solvane::testing {
namespace {

namespace fs = std::filesystem;

bool HasTappableGraphic(const engine::Node& n) {
  for (const engine::Graphic* g : n.GetComponentsInChildren<engine::Graphic>(true))
    if (g->raycastTarget) return true;
  return false;
}

std::string PathOf(const engine::Node& n) {
  std::string path = n.name();
  for (const engine::Node* p = n.parent(); p && p->name() != "RootCanvas"; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

class ShippedLayouts : public UiFixture {};

TEST_F(ShippedLayouts, EveryButtonHasSomethingToTap) {
  RegisterCoreLayoutComponents();
  RegisterSafeAreaComponents();
  RegisterCharactersWindows();
  RegisterStoryWindows();
  RegisterEconomyWindows();
  RegisterAIChatWindows();
  const fs::path resources = fs::path(SOLVANE_SOURCE_ROOT) / "content/resources";
  ResourceManager::SetResourcesRoot(resources.string());
  AssetsIndexManager::Instance().Reload();
  engine::Node* root = engine::SceneManager::Instance().Find("RootCanvas");
  ASSERT_NE(root, nullptr);
  int layouts = 0;
  std::vector<std::string> untappable;
  for (const auto& f : fs::directory_iterator(resources / "layouts")) {
    if (f.path().extension() != ".json") continue;
    engine::Node* n = ResourceManager::Instance().InstantiateUi(f.path().stem().string(), root);
    ASSERT_NE(n, nullptr) << f.path();
    ++layouts;
    for (engine::Button* b : n->GetComponentsInChildren<engine::Button>(true))
      if (!HasTappableGraphic(b->node())) untappable.push_back(f.path().stem().string() + ": " + PathOf(b->node()));
    n->Destroy();
    Frame();
  }
  EXPECT_GT(layouts, 20);
  EXPECT_TRUE(untappable.empty()) << ::testing::PrintToString(untappable);
}

}  // namespace
}  // namespace solvane::testing
