/*
 * Drives the swipe cards of the seeds screen with small catalogues written per test, and inspects
 * the nodes that come out. Role files go into the package folder first, then the role models load,
 * then the seeds are dealt, and the screen opens last, because each stage reads what the one
 * before produced. The first test compares a character with full art to one whose art does not
 * exist, then swipes on to match the latter. The second measures the card's geometry: its shade
 * and the mask around its figure.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text.h"
#include "screens_fixture.h"

using namespace solvane;
using solvane::testing::ScreensFixture;

namespace {
class SeedCard : public ScreensFixture {};
}  // namespace

TEST_F(SeedCard, ShowsPictureFigureAndTextsAndSurvivesMissingArt) {
  namespace fs = std::filesystem;
  // Copies the animation files into the package folder, where the loader looks; this has to happen
  // before the screen opens and the cards ask for their figures.
  fs::copy(fs::path(SOLVANE_SOURCE_ROOT) / "content/package/animations/Rin", packageDir / "Rin");
  // Rin has her picture and figure; Ghost names neither a picture nor a figure that exists.
  Write("RoleConfig.json",
        R"([{"Name":"Rin","CardAvatar":"avatar_Rin","Figure":"figure_Rin","Signature":"Tea first.","Constellation":"Leo"},)"
        R"({"Name":"Ghost","CardAvatar":"avatar_Ghost","Figure":"figure_Ghost","Prompt":"p"}])");
  Write("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Write("SeedStore.json", R"({"ProfilesWithPrices":[{"RecoverDuration":"00:30:00","Price":10}]})");
  // Launch() is not used here because its generated roles carry no Figure entry.
  RunTask(RoleManager::Instance().LoadAllRoleModelsAsync());
  RunTask(RoleMatchManager::Instance().CheckAndLoadSeedsAsync());
  OpenSeeds();
  Frames(10);
  bool sawRin = false, sawGhost = false;
  // The order of the stack is not assumed: the loop searches it, and the two flags limit the
  // checks to the first card found for each character.
  for (size_t i = 0; i < Spawner()->Count() && !(sawRin && sawGhost); ++i) {
    SeedSlot* card = Spawner()->SlotAt(i);
    engine::Node& n = card->node();
    auto* figure = n.Find("SeedFigure");
    float figureAlpha = figure->GetComponent<engine::CanvasGroup>()->alpha;
    if (card->Model->Name == "Rin" && !sawRin) {
      sawRin = true;
      EXPECT_NE(n.Find("SeedImage")->GetComponent<engine::Image>()->sprite, nullptr);
      auto* anim = figure->GetComponent<engine::SkeletonAnimation>();
      ASSERT_NE(anim, nullptr);
      EXPECT_EQ(anim->current(), "animation");
      EXPECT_TRUE(anim->looping());
      // For the scale below, the width factor is 704/727 = 0.968 and the height factor 1246/1274 =
      // 0.978. The larger one applies, so the figure fills the height and its width of about 711
      // slightly overhangs the 704 of the picture.
      EXPECT_FLOAT_EQ(figureAlpha, 1);
      // Scaled to the card picture (704 x 1246 on the card) from the 727 x 1274 figure art.
      EXPECT_NEAR(figure->rect().localScale.x, std::max(704.f / 727.f, 1246.f / 1274.f), 1e-4);
      EXPECT_EQ(n.Find("NameText")->GetComponent<engine::Text>()->text, "Rin");
      EXPECT_EQ(n.Find("SignatureText")->GetComponent<engine::Text>()->text, "Tea first.");
      // The icon follows the Prompt entry: Rin has none, Ghost has one.
      EXPECT_FALSE(n.Find("AIIcon")->activeSelf());
    }
    if (card->Model->Name == "Ghost" && !sawGhost) {
      sawGhost = true;
      EXPECT_EQ(n.Find("SeedImage")->GetComponent<engine::Image>()->sprite, nullptr);
      EXPECT_FLOAT_EQ(figureAlpha, 0) << "no figure: it stays transparent";
      EXPECT_TRUE(n.Find("AIIcon")->activeSelf());
    }
  }
  EXPECT_TRUE(sawRin && sawGhost);
  // A card without its art still works.
  while (Spawner()->Top()->Model->Name != "Ghost") {
    // Clicks are ignored while a card is flying out, so 61 frames pass before the next one.
    Seeds()->OnClickDisLike();
    Seconds(1.02);
  }
  Seeds()->OnClickLike();
  Seconds(1.02);
  ASSERT_EQ(RoleMatchManager::Instance().GetMatchedRoles().size(), 1u);
  EXPECT_EQ(RoleMatchManager::Instance().GetMatchedRoles()[0]->Name, "Ghost");
}

namespace {

// Root-space bounds (x0, y0, x1, y1) of a node's rectangle.
std::array<float, 4> Bounds(const engine::Node* n) {
  engine::Vec2 c[4];
  n->RootCorners(c);
  std::array<float, 4> b{c[0].x, c[0].y, c[0].x, c[0].y};
  // Takes minimum and maximum over all four corners, so the box also holds for a rotated or
  // mirrored node.
  for (const auto& p : c) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
  return b;
}

}  // namespace

// Over the card picture only soft shades lie (no flat band across the face), and the figure
// is clipped to the picture, so it never reaches over the card's frame.
TEST_F(SeedCard, ShadesAreSoftAndTheFigureStaysInsideThePicture) {
  Write("RoleConfig.json", R"([{"Name":"Rin","CardAvatar":"avatar_Rin","Signature":"Tea first."}])");
  Write("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
  Write("SeedStore.json", R"({"ProfilesWithPrices":[{"RecoverDuration":"00:30:00","Price":10}]})");
  RunTask(RoleManager::Instance().LoadAllRoleModelsAsync());
  RunTask(RoleMatchManager::Instance().CheckAndLoadSeedsAsync());
  OpenSeeds();
  Frames(5);
  ASSERT_GT(Spawner()->Count(), 0u);
  engine::Node& card = Spawner()->SlotAt(0)->node();
  engine::Node* content = card.Find("SeedContent");
  ASSERT_NE(content, nullptr);
  int shades = 0;
  for (const auto& child : content->children()) {
    // Tests for a name that begins with "Shade"; rfind with position 0 can match nowhere else.
    if (child->name().rfind("Shade", 0) != 0) continue;
    ++shades;
    EXPECT_TRUE(solvane::testing::SoftShade(child.get()));
  }
  // The count also keeps the loop from passing without having checked a shade.
  EXPECT_EQ(shades, 1);

  engine::Node* figure = card.Find("SeedFigure");
  // Climbs from the figure itself to the nearest node with a mask, and ends on null if there is
  // none up to the root.
  const engine::Node* clip = figure;
  while (clip && !clip->GetComponent<engine::RectMask>()) clip = clip->parent();
  ASSERT_NE(clip, nullptr) << "nothing clips the figure";
  const auto picture = Bounds(card.Find("SeedImage")), box = Bounds(clip);
  // Entries 0 and 1 are the lower edges and must not lie below the picture's; entries 2 and 3 are
  // the upper ones. Half a unit is allowed for rounding.
  for (int i = 0; i < 2; ++i) EXPECT_GE(box[i], picture[i] - 0.5f) << i;
  for (int i = 2; i < 4; ++i) EXPECT_LE(box[i], picture[i] + 0.5f) << i;
}
