// A nine-sliced picture drawn at a scale that puts its slice edges between pixels: drawn by
// the headless renderer, its pieces meet without a seam and its corners match their edges.
#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

#include "engine/render/renderer.h"
#include "ui_fixture.h"

using namespace ui_test;

namespace {

class SlicedImage : public UiFixture {
 protected:
  static constexpr int kW = 1536, kH = 2048;  // 1.42 pixels per canvas unit
  SlicedImage() { UiSystem::Instance().SetScreen(kW, kH); }
};

TEST_F(SlicedImage, PiecesMeetWithoutSeamsAtAFractionalScale) {
  // An opaque white picture with a 20-pixel border all round: every piece is white, so any
  // pixel of the background inside the image is a seam between two pieces.
  auto tex = MakeSolidTexture(64, 64, Color::White(), "white frame");
  tex->border = {20, 20, 20, 20};
  struct Case {
    Vec2 center, size;
  };
  for (const Case& c : {Case{{0.3f, 0.2f}, {401.7f, 150.3f}}, Case{{-200.45f, 310.8f}, {97.3f, 63.9f}},
                        Case{{120.1f, -400.6f}, {33.3f, 36.7f}}}) {
    SCOPED_TRACE(::testing::Message() << c.size.x << " x " << c.size.y);
    Node* n = Box(canvas, "Frame", c.center, c.size);
    auto* img = n->GetComponent<Image>();
    img->sprite = tex;
    img->type = ImageType::Sliced;
    DrawList list;
    list.clearColor = Color::Black();
    UiSystem::Instance().BuildDrawList(list);
    RendererOptions o;
    o.deviceWidth = kW;
    o.deviceHeight = kH;
    auto r = Renderer::Create(nullptr, o);
    ASSERT_TRUE(r);
    r->Render(list);
    Vec2 corners[4];
    n->RootCorners(corners);
    const Vec2 centre = UiSystem::Instance().ScreenCenter(*n);
    const float ppu = kW / 1080.f;
    const int x0 = static_cast<int>(std::ceil(centre.x - c.size.x * ppu / 2)) + 1;
    const int x1 = static_cast<int>(std::floor(centre.x + c.size.x * ppu / 2)) - 2;
    const int y0 = static_cast<int>(std::ceil(centre.y - c.size.y * ppu / 2)) + 1;
    const int y1 = static_cast<int>(std::floor(centre.y + c.size.y * ppu / 2)) - 2;
    int seams = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (r->ReadPixel(x, y).r < 250) ++seams;
    EXPECT_EQ(seams, 0) << "pixels of background inside " << x0 << ".." << x1 << " x " << y0 << ".." << y1;
    n->SetActive(false);
  }
}

// A picture whose borders meet in its middle (a dot sliced into its four quarters) leaves the
// edges no texels of their own: they still show the picture's transparent margin like the
// corners beside them, so the outline has no step where a corner meets its edge.
TEST_F(SlicedImage, EdgesOfABorderOnlyPictureKeepItsMarginLikeTheCorners) {
  constexpr int kSide = 48, kMargin = 2;
  auto tex = MakeSolidTexture(kSide, kSide, Color{1, 1, 1, 0}, "margin square");
  SDL_Surface* s = tex->surface();
  for (int y = kMargin; y < kSide - kMargin; ++y)
    for (int x = kMargin; x < kSide - kMargin; ++x) std::memset(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 255, 4);
  tex->border = {24, 24, 24, 24};
  Node* n = Box(canvas, "Card", {0, 0}, {600, 400});
  auto* img = n->GetComponent<Image>();
  img->sprite = tex;
  img->type = ImageType::Sliced;
  DrawList list;
  list.clearColor = Color::Black();
  UiSystem::Instance().BuildDrawList(list);
  RendererOptions o;
  o.deviceWidth = kW;
  o.deviceHeight = kH;
  auto r = Renderer::Create(nullptr, o);
  ASSERT_TRUE(r);
  r->Render(list);
  const Vec2 centre = UiSystem::Instance().ScreenCenter(*n);
  const float ppu = kW / 1080.f;
  const int left = static_cast<int>(centre.x - 300 * ppu), top = static_cast<int>(centre.y - 200 * ppu);
  // The first lit row down a column, and the first lit column along a row.
  auto firstRow = [&](int x) {
    for (int y = top - 4; y < top + 40; ++y)
      if (r->ReadPixel(x, y).r > 128) return y;
    return -1;
  };
  auto firstColumn = [&](int y) {
    for (int x = left - 4; x < left + 40; ++x)
      if (r->ReadPixel(x, y).r > 128) return x;
    return -1;
  };
  const int cornerRow = firstRow(left + 20), edgeRow = firstRow(static_cast<int>(centre.x));
  EXPECT_NE(cornerRow, -1);
  EXPECT_EQ(edgeRow, cornerRow) << "the top edge starts where its corner does";
  const int cornerColumn = firstColumn(top + 20), edgeColumn = firstColumn(static_cast<int>(centre.y));
  EXPECT_NE(cornerColumn, -1);
  EXPECT_EQ(edgeColumn, cornerColumn) << "the left edge starts where its corner does";
}

}  // namespace
