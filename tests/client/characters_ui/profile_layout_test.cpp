// The character profile's layout on every device: descriptions of any length fit.
#include <algorithm>

#include "client/characters/ui/role_ui_ctl.h"
#include "client/core/ui_util.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "screens_fixture.h"

using namespace solvane;
using solvane::testing::ScreensFixture;

namespace {

class ProfileLayout : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    Launch({"Rin", "Mei", "Noa", "Ai"}, 0);
  }
};

}  // namespace

namespace {

// Root-space top and bottom edges of a node's rectangle.
std::pair<float, float> Edges(engine::Node* n) {
  engine::Vec2 c[4];
  n->RootCorners(c);
  return {std::max({c[0].y, c[1].y, c[2].y, c[3].y}), std::min({c[0].y, c[1].y, c[2].y, c[3].y})};
}

// A description of any length fits on every device: its box ends above "Photos", which
// ends above the grid, the grid keeps at least a row of photos, and every line is in the
// box or, for a very long text, reachable by scrolling it.
TEST_F(ProfileLayout, FitsDescriptionsOfAnyLengthAboveThePhotosOnEveryDevice) {
  const std::string sentence = "She is sunny, teasing and hopelessly competitive about buns. ";
  const std::pair<const char*, int> lengths[] = {{"Rin", 1}, {"Mei", 4}, {"Noa", 9}, {"Ai", 30}};
  std::string roles = "[";
  for (auto [name, sentences] : lengths) {
    std::string description;
    for (int i = 0; i < sentences; ++i) description += sentence;
    roles += std::string(roles.size() > 1 ? "," : "") + R"({"Name":")" + name + R"(","CardAvatar":"avatar_Rin","Constellation":"Leo",)" +
             R"("Signature":"Hi","Description":")" + description + R"("})";
  }
  Write("RoleConfig.json", roles + "]");
  RunTask(RoleManager::Instance().LoadAllRoleModelsAsync());
  struct Case { const char* device; int width, height; };
  for (Case device : {Case{"phone", 1080, 1920}, Case{"notch", 1080, 2340}, Case{"tablet", 1536, 2048}}) {
    for (auto [name, sentences] : lengths) {
      SCOPED_TRACE(std::string(device.device) + ", " + std::to_string(sentences) + " sentences");
      ASSERT_TRUE(engine::Screen::SetProfile(device.device));
      engine::UiSystem::Instance().SetScreen(device.width, device.height);
      auto* scaler = engine::SceneManager::Instance().Find("RootCanvas")->GetComponent<engine::CanvasScaler>();
      scaler->SetMatchWidthOrHeight(device.width * 16 > device.height * 9 ? 1.f : 0.f);  // as the root's SafeCanvas does
      engine::UiSystem::Instance().RefreshCanvases();
      UiUtil::ResetSafeAreaCache();
      RoleUiCtl::Open(name);
      Frames(2);
      engine::Node* box = Find("RoleUi", "DescriptionScroll");
      engine::Node* text = Find("RoleUi", "DescriptionText");
      engine::Node* label = Find("RoleUi", "PhotosLabel");
      engine::Node* grid = Find("RoleUi", "PhotoScroll");
      ASSERT_TRUE(box && text && label && grid);
      const float need = text->GetComponent<engine::Text>()->PreferredHeight();
      EXPECT_LE(need, text->Size().y + 0.5f) << "the scrolled text holds every line";
      if (sentences <= 4) {
        EXPECT_LE(need, box->Size().y + 0.5f) << "a description of a few lines needs no scrolling";
      }
      auto* scroll = box->GetComponent<engine::ScrollView>();
      ASSERT_NE(scroll, nullptr);
      EXPECT_EQ(scroll->content.Get(*box), text);
      EXPECT_GE(Edges(box).second, Edges(label).first) << "the box ends above Photos";
      EXPECT_GE(Edges(label).second, Edges(grid).first) << "Photos ends above the grid";
      EXPECT_GE(grid->Size().y, 297 + 20) << "a row of photos stays visible";
      UiManager::Instance().CloseWindow("RoleUi", true);
      Frame();
    }
  }
  engine::Screen::SetProfile("phone");
  engine::UiSystem::Instance().SetScreen(1080, 1920);
  UiUtil::ResetSafeAreaCache();
}

}  // namespace
