/*
 * Draws small scenes and checks the pixels that come out, mostly without a window and once into a
 * hidden one. Each test fills a DrawList, hands it to Render and reads the frame back through
 * ReadPixel, CaptureFrame or Screenshot; the caller frees a captured surface. The expected pixels
 * are worked out by hand, taken from a second renderer's frame that must match byte for byte, or
 * computed on the CPU. Several tests share Scene(), so moving a shape in it shifts the points they
 * probe.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/render/renderer.h"
#include "engine/render/text.h"
#include "engine/render/window.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 200, kH = 300;

// Corners run clockwise from the top left, so the first pairs with texture coordinate {0, 0} and
// the third with {1, 1}; the rotated quads below keep this order.
void Quad(DrawList& list, float x, float y, float w, float h, Color c, const TexturePtr& tex = WhiteTexture(),
          Material m = Material::Normal, std::optional<PixelRect> clip = std::nullopt) {
  const Vec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  list.AddQuad(tex, corners, {0, 0}, {1, 1}, c, m, clip);
}

void Text(DrawList& list, const TextLayout& layout, Vec2 at, Color tint = Color::White()) {
  for (const TextQuad& q : layout.quads) {
    const Vec2 corners[4] = {{at.x + q.rect.x, at.y + q.rect.y},
                             {at.x + q.rect.x + q.rect.w, at.y + q.rect.y},
                             {at.x + q.rect.x + q.rect.w, at.y + q.rect.y + q.rect.h},
                             {at.x + q.rect.x, at.y + q.rect.y + q.rect.h}};
    list.AddQuad(q.texture, corners, q.uv0, q.uv1, q.color * tint);
  }
}

// Left half black, right half white.
TexturePtr HalfAndHalf(int w, int h) {
  auto tex = MakeSolidTexture(w, h, Color::Black(), "halves");
  SDL_Surface* s = tex->surface();
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) std::memset(static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 255, 4);
  return tex;
}

// Compares row by row over w * 4 bytes, because pitch may be larger and the padding after a row is
// not part of the picture. Both surfaces must have four bytes a pixel.
bool SameFrames(const SDL_Surface* a, const SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y)
    if (std::memcmp(static_cast<uint8_t*>(a->pixels) + y * a->pitch, static_cast<uint8_t*>(b->pixels) + y * b->pitch,
                    static_cast<size_t>(a->w) * 4) != 0)
      return false;
  return true;
}

std::unique_ptr<Renderer> Headless() {
  RendererOptions o;
  o.deviceWidth = kW;
  o.deviceHeight = kH;
  return Renderer::Create(nullptr, o);
}

// A scene with one of everything the UI draws.
DrawList Scene() {
  DrawList list;
  list.clearColor = Color::FromBytes(0, 0, 64);
  Quad(list, 10, 10, 50, 50, {1, 0, 0, 1});                                           // opaque red
  Quad(list, 70, 10, 50, 50, Color::White());                                         // white…
  Quad(list, 70, 10, 50, 50, {0, 1, 0, 0.5f});                                        // …half covered by green
  Quad(list, 130, 10, 60, 50, {1, 1, 0, 1}, WhiteTexture(), Material::Normal, PixelRect{130, 10, 30, 50});  // clipped
  Quad(list, 10, 70, 50, 50, Color::White(), MakeSolidTexture(4, 4, {1, 0, 0, 1}), Material::Grey);
  TextStyle style;
  style.fontSize = 48;
  Text(list, *TextEngine::Instance().Layout("<color=#00ff00>HH</color>", style, 0), {10, 130});
  return list;
}

}  // namespace

TEST(Renderer, DrawsQuadsClipsMaterialsAndText) {
  auto r = Headless();
  ASSERT_TRUE(r);
  r->Render(Scene());
  struct Probe {
    int x, y;
    Rgba8 expected;
    const char* what;
  };
  // Half-transparent green over white leaves red and blue at 255 * 0.5, about 128, and green at
  // 255. Pure red turned grey is about 0.299 * 255 = 76, within the tolerance of 2 around 77. The
  // clip in Scene ends at x = 160, so 145 is yellow and 175 is not, though the quad reaches 190.
  const Probe probes[] = {
      {5, 5, {0, 0, 64, 255}, "clear colour"},
      {35, 35, {255, 0, 0, 255}, "opaque quad"},
      {95, 35, {128, 255, 128, 255}, "alpha blended over white"},
      {145, 35, {255, 255, 0, 255}, "inside the clip rectangle"},
      {175, 35, {0, 0, 64, 255}, "outside the clip rectangle"},
      {35, 95, {77, 77, 77, 255}, "grey material of pure red"},
  };
  for (const Probe& p : probes) {
    Rgba8 got = r->ReadPixel(p.x, p.y);
    EXPECT_NEAR(got.r, p.expected.r, 2) << p.what;
    EXPECT_NEAR(got.g, p.expected.g, 2) << p.what;
    EXPECT_NEAR(got.b, p.expected.b, 2) << p.what;
    EXPECT_EQ(got.a, p.expected.a) << p.what;
  }
  // The text's strokes are green where they are solid.
  int green = 0, other = 0;
  for (int y = 130; y < 200; ++y)
    for (int x = 10; x < 110; ++x) {
      // Glyph edges blend green into a background of {0, 0, 64}, and neither has red, so red above
      // 30 means a wrong colour. Edge pixels too dim to count as green fall in neither total.
      Rgba8 c = r->ReadPixel(x, y);
      if (c.g > 200 && c.r < 30) ++green;
      else if (c.r > 30) ++other;
    }
  EXPECT_GT(green, 200);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(r->ReadPixel(-1, 0), Rgba8{});
}

TEST(Renderer, BlurSoftensEdgesAndLeavesFlatAreas) {
  auto r = Headless();
  ASSERT_TRUE(r);
  DrawList list;
  // The texture is as large as its quads, so the step from black to white falls at x = 100. The
  // samples at 5 and 195 lie 95 pixels from it, where the blur must not reach, while at 100 it
  // must mix both sides.
  auto tex = HalfAndHalf(kW, 100);
  Quad(list, 0, 0, kW, 100, Color::White(), tex, Material::Blur);
  Quad(list, 0, 100, kW, 100, Color::White(), tex, Material::Normal);
  r->Render(list);
  EXPECT_LT(r->ReadPixel(5, 50).r, 5);
  EXPECT_GT(r->ReadPixel(kW - 5, 50).r, 250);
  Rgba8 edge = r->ReadPixel(kW / 2, 50);
  EXPECT_GT(edge.r, 60);
  EXPECT_LT(edge.r, 200);
  EXPECT_EQ(r->ReadPixel(kW / 2, 150).r, 255);  // the same texture drawn normally stays sharp
}

TEST(Renderer, ScreenshotWritesTheFrameAsPng) {
  auto r = Headless();
  ASSERT_TRUE(r);
  r->Render(Scene());
  fs::path file = fs::temp_directory_path() / "solvane-render-shot.png";
  ASSERT_TRUE(r->Screenshot(file.string()));
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  ASSERT_NE(loaded, nullptr);
  // The PNG may load in another pixel format; RGBA32 puts the bytes in the order r, g, b, a on any
  // machine, as the comparison below needs.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, kW);
  EXPECT_EQ(rgba->h, kH);
  for (auto [x, y] : {std::pair{35, 35}, std::pair{95, 35}, std::pair{35, 95}}) {
    const uint8_t* p = static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    EXPECT_EQ((Rgba8{p[0], p[1], p[2], p[3]}), r->ReadPixel(x, y)) << x << "," << y;
  }
  SDL_FreeSurface(rgba);
  fs::remove(file);
  EXPECT_FALSE(r->Screenshot("/nonexistent-dir/shot.png"));
}

TEST(Renderer, FramesAreIdenticalAcrossRenderersAndTexturesSurviveARecreate) {
  // The same texture objects drawn by a second renderer after the first is gone: their GPU
  // copies from the first must not be reused.
  DrawList list = Scene();
  SDL_Surface* first = nullptr;
  {
    auto r = Headless();
    ASSERT_TRUE(r);
    r->Render(list);
    first = r->CaptureFrame();
  }
  auto r2 = Headless();
  ASSERT_TRUE(r2);
  r2->Render(list);
  SDL_Surface* second = r2->CaptureFrame();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(SameFrames(first, second));
  SDL_FreeSurface(first);
  SDL_FreeSurface(second);
}

TEST(Renderer, DeviceSizeChangesTheFrame) {
  auto r = Headless();
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->SetDeviceSize(120, 80));
  DrawList list;
  // The quad fills the last 20 by 20 pixels of the new 120 by 80 frame. x = 150 was inside the old
  // frame, so an empty pixel there shows that the size really changed.
  Quad(list, 100, 60, 20, 20, {1, 0, 0, 1});
  r->Render(list);
  EXPECT_EQ(r->ReadPixel(110, 70).r, 255);
  EXPECT_EQ(r->ReadPixel(150, 70), Rgba8{});
  EXPECT_FALSE(r->SetDeviceSize(0, 10));
}

TEST(Renderer, DrawsIntoAWindowAndPresentsLetterboxed) {
  WindowOptions wo;
  wo.deviceWidth = kW;
  wo.deviceHeight = kH;
  // With a scale other than 1, window and device pixels differ, yet the probes below keep using
  // device coordinates.
  wo.scale = 1.5f;
  wo.headless = true;
  auto window = AppWindow::Create(wo);
  ASSERT_TRUE(window);
  RendererOptions ro;
  ro.deviceWidth = kW;
  ro.deviceHeight = kH;
  ro.vsync = false;
  auto r = Renderer::Create(window->sdlWindow(), ro);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->headless());
  r->Render(Scene());
  r->Present();
  // The frame stays readable at device resolution after it has been shown.
  EXPECT_EQ(r->ReadPixel(35, 35), (Rgba8{255, 0, 0, 255}));
  r->Render(Scene());
  r->Present();
  EXPECT_EQ(r->ReadPixel(35, 35), (Rgba8{255, 0, 0, 255}));

  // A hidden window on the offscreen driver draws exactly what the windowless renderer draws.
  auto headless = Headless();
  ASSERT_TRUE(headless);
  headless->Render(Scene());
  SDL_Surface* a = r->CaptureFrame();
  SDL_Surface* b = headless->CaptureFrame();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(SameFrames(a, b));
  SDL_FreeSurface(a);
  SDL_FreeSurface(b);
}

namespace {

// Smooth across the picture (so a texel or two of rounding barely shows) but different
// everywhere (so a texel fetched from the wrong place does).
TexturePtr Gradient(int w, int h) {
  auto tex = MakeSolidTexture(w, h, Color::Black(), "gradient");
  SDL_Surface* s = tex->surface();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      // Dividing by w - 1 makes the last column exactly 255, so w and h must be at least 2. In a
      // picture 400 wide, x = 200 gives 51000 / 399 = 127.
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<uint8_t>(128 + 100 * std::sin(x / 17.0 + y / 29.0));
      p[3] = 255;
    }
  tex->PixelsChanged();
  return tex;
}

struct RotatedQuad {
  float cx, cy, w, h, degrees;
  // Turns a corner about the centre; as y grows downwards, positive angles turn clockwise on
  // screen. For {540, 960, 400, 700, 45}, Corner(1, 1) starts at (200, 350) from the centre and
  // lands at about (433.9, 1348.9).
  Vec2 Corner(float sx, float sy) const {  // sx, sy in {-1, 1}
    const float a = degrees * 3.14159265f / 180.f, lx = sx * w / 2, ly = sy * h / 2;
    return {cx + lx * std::cos(a) - ly * std::sin(a), cy + lx * std::sin(a) + ly * std::cos(a)};
  }
};

struct Comparison {
  int compared = 0, wrong = 0;
};

// The frame against the quad computed on the CPU (nearest texel at each pixel centre), away
// from its outline where rasterisers legitimately differ by a pixel.
Comparison CompareWithCpu(const SDL_Surface* frame, const Texture& tex, const RotatedQuad& q) {
  Comparison out;
  const double a = q.degrees * 3.14159265358979 / 180.0;
  for (int y = 0; y < frame->h; ++y)
    for (int x = 0; x < frame->w; ++x) {
      const double dx = x + 0.5 - q.cx, dy = y + 0.5 - q.cy;
      // The inverse of RotatedQuad::Corner: it turns the pixel centre back into the quad's own
      // axes.
      const double lx = dx * std::cos(a) + dy * std::sin(a), ly = -dx * std::sin(a) + dy * std::cos(a);
      // Besides skipping the outline, this keeps tx and ty inside the texture, as lx / q.w + 0.5
      // and its twin stay strictly between 0 and 1.
      if (std::abs(lx) > q.w / 2 - 3 || std::abs(ly) > q.h / 2 - 3) continue;
      // With 727 texels on a quad 500 wide, lx = 100 gives (0.2 + 0.5) * 727 = 508.9, so texel
      // 508.
      const int tx = static_cast<int>((lx / q.w + 0.5) * tex.width());
      const int ty = static_cast<int>((ly / q.h + 0.5) * tex.height());
      const Color want = tex.PixelAt(tx, ty);
      const uint8_t* got = static_cast<const uint8_t*>(frame->pixels) + y * frame->pitch + x * 4;
      const float wantBytes[3] = {want.r * 255, want.g * 255, want.b * 255};
      ++out.compared;
      for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - wantBytes[c]) > 24) {
          ++out.wrong;
          break;
        }
    }
  return out;
}

}  // namespace

TEST(Renderer, LargeRotatedPicturesDrawTheirOwnPixelsInSoftware) {
  // Picture sizes the app draws rotated: a full card picture at 1:1, and a 727 × 1274 picture
  // squeezed into a 500 × 876 quad (which used to crash the software rasteriser).
  struct Case {
    int texW, texH;
    RotatedQuad quad;
    bool withRotatedNeighbour = false;  // a small rotated quad (off the frame) in the same command
  };
  // The upright 1098 by 1924 quad runs from x -9 to 1089 and y -2 to 1922, past all edges of the
  // 1080 by 1920 frame. Turned by 90 degrees it covers the width but leaves 411 rows free at top
  // and bottom.
  const Case cases[] = {
      {400, 700, {540, 960, 400, 700, 45}},      // small enough to draw whole
      {720, 1262, {540, 960, 720, 1262, 15}},
      {727, 1274, {540, 960, 1090, 1911, -8}},  // scaled up 1.5×, partly off the frame
      {727, 1274, {540, 960, 500, 876, 30}},
      {727, 1274, {540, 960, 1098, 1924, 0}},  // upright, covering the frame (a chat background)
      {727, 1274, {540, 960, 1098, 1924, 0}, true},
      {727, 1274, {540, 960, 1098, 1924, 90}},
  };
  RendererOptions o;
  o.deviceWidth = 1080;
  o.deviceHeight = 1920;
  auto r = Renderer::Create(nullptr, o);
  ASSERT_TRUE(r);
  for (const Case& c : cases) {
    auto tex = Gradient(c.texW, c.texH);
    DrawList list;
    const Vec2 corners[4] = {c.quad.Corner(-1, -1), c.quad.Corner(1, -1), c.quad.Corner(1, 1), c.quad.Corner(-1, 1)};
    list.AddQuad(tex, corners, {0, 0}, {1, 1}, Color::White());
    if (c.withRotatedNeighbour) {
      // No corner is more than 71 pixels from the centre, so this quad stays outside the frame and
      // changes no pixel itself. It matters only by sharing the command, which the assertion below
      // makes sure of.
      const RotatedQuad away{-200, -200, 100, 100, 20};
      const Vec2 small[4] = {away.Corner(-1, -1), away.Corner(1, -1), away.Corner(1, 1), away.Corner(-1, 1)};
      list.AddQuad(tex, small, {0, 0}, {1, 1}, Color::White());
      ASSERT_EQ(list.commands().size(), 1u);
    }
    r->Render(list);
    SDL_Surface* frame = r->CaptureFrame();
    ASSERT_NE(frame, nullptr);
    const Comparison cmp = CompareWithCpu(frame, *tex, c.quad);
    SDL_FreeSurface(frame);
    const std::string what = std::to_string(c.texW) + "x" + std::to_string(c.texH) + " as " +
                             std::to_string(static_cast<int>(c.quad.w)) + "x" + std::to_string(static_cast<int>(c.quad.h)) +
                             " at " + std::to_string(static_cast<int>(c.quad.degrees)) + "°" +
                             (c.withRotatedNeighbour ? " with a rotated neighbour" : "");
    // The smallest picture, 400 by 700, still compares about 394 * 694 = 273,436 pixels, of which
    // fewer than 273 may differ. The floor catches a comparison that skipped nearly everything,
    // where wrong would be low for no good reason.
    EXPECT_GT(cmp.compared, 100000) << what;
    EXPECT_LT(cmp.wrong, cmp.compared / 1000) << what << ": " << cmp.wrong << " of " << cmp.compared << " pixels differ";
  }
}
