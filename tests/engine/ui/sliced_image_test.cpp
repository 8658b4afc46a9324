// A nine-sliced picture drawn at a scale that puts its slice edges between pixels: drawn by
// the headless renderer, its pieces meet without a seam and its corners match their edges.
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

}  // namespace
