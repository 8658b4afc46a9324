/*
 * Loads pictures from disk and from memory through the texture functions and checks their size,
 * pixel format and sampled colours. Each test gets its own temporary directory, into which it
 * writes the files it loads, and the directory is deleted afterwards. Failing loads are observed
 * twice: through the null result, and through the error lines that ErrorLog takes from the shared
 * log sink.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Collects error lines while alive.
class ErrorLog {
 public:
  // The sink captures this, so the object has to stay where it is until the destructor removes the
  // sink.
  ErrorLog() {
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) lines.emplace_back(line);
    });
  }
  ~ErrorLog() { Log::SetSink({}); }
  // Matches substrings, since the wording around a file name is not part of what the tests check.
  bool Mentions(const std::string& what) const {
    for (const auto& l : lines)
      if (l.find(what) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name is part of the path, so tests of this fixture do not overwrite each other's
    // files.
    dir = fs::temp_directory_path() / ("solvane-texture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& content) {
    fs::path p = dir / name;
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before the path is returned. Binary mode keeps the bytes unchanged on each platform.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  fs::path dir;
};

// A picture of 40 by 20 units made of two squares, so a wrong scale or a mirrored image shows up
// in the sampled colours.
const char* kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
    "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/>"
    "<rect x=\"20\" y=\"0\" width=\"20\" height=\"20\" fill=\"#0000ff\"/></svg>";

}  // namespace

TEST_F(TextureTest, SvgIsRasterisedAtTheRequestedScale) {
  std::string path = Write("shape.svg", kSvg);
  struct Case {
    float scale;
    int w, h;
  };
  for (const Case& c : std::vector<Case>{{1, 40, 20}, {2, 80, 40}, {0.5f, 20, 10}, {3, 120, 60}}) {
    auto tex = LoadTextureFile(path, c.scale);
    ASSERT_TRUE(tex) << c.scale;
    EXPECT_EQ(tex->width(), c.w) << c.scale;
    EXPECT_EQ(tex->height(), c.h) << c.scale;
    // Pixel size divided by pixelsPerUnit gives the same 40 by 20 units at each scale, for example
    // 120 / 3 = 40.
    EXPECT_FLOAT_EQ(tex->pixelsPerUnit, c.scale);
    // Left half red, right half blue, at any scale.
    EXPECT_EQ(tex->PixelAt(c.w / 4, c.h / 2), (Color{1, 0, 0, 1})) << c.scale;
    // Samples sit in the middle of each half, away from the blended edge: at scale 2 they are x =
    // 20 and x = 60.
    EXPECT_EQ(tex->PixelAt(c.w * 3 / 4, c.h / 2), (Color{0, 0, 1, 1})) << c.scale;
  }
  // From memory the content says it is an SVG.
  std::string bytes = kSvg;
  // The name has no extension here, so the format has to be found from the bytes.
  auto fromMemory = LoadTextureMemory(bytes.data(), bytes.size(), "shape", 2);
  ASSERT_TRUE(fromMemory);
  EXPECT_EQ(fromMemory->width(), 80);
}

TEST_F(TextureTest, EveryPictureBecomesRgba32) {
  // An opaque 24-bit PNG and a JPEG both come back as RGBA with full alpha.
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 24, SDL_PIXELFORMAT_RGB24);
  ASSERT_TRUE(rgb);
  SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 10, 200, 30));
  std::string png = (dir / "rgb.png").string(), jpg = (dir / "rgb.jpg").string();
  ASSERT_EQ(IMG_SavePNG(rgb, png.c_str()), 0);
  ASSERT_EQ(IMG_SaveJPG(rgb, jpg.c_str(), 95), 0);
  // Can be freed once both files are written; the loads below read from disk.
  SDL_FreeSurface(rgb);
  for (const std::string& path : {png, jpg}) {
    auto tex = LoadTextureFile(path);
    ASSERT_TRUE(tex) << path;
    EXPECT_EQ(tex->surface()->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32)) << path;
    Color c = tex->PixelAt(4, 4);
    // Channels are floats from 0 to 1, scaled back to bytes here. The tolerance of 4 is for JPEG,
    // which is lossy even at quality 95.
    EXPECT_NEAR(c.r * 255, 10, 4) << path;
    EXPECT_NEAR(c.g * 255, 200, 4) << path;
    EXPECT_NEAR(c.b * 255, 30, 4) << path;
    EXPECT_EQ(c.a, 1.f) << path;
    EXPECT_FLOAT_EQ(tex->pixelsPerUnit, 1.f);
  }
}

TEST_F(TextureTest, BadPicturesReturnNullAndNameThemInTheLog) {
  // Has to exist before the first load. Its lines pile up over the whole test, so each failure is
  // looked up by a name of its own.
  ErrorLog log;
  std::string missing = (dir / "no-such-picture.png").string();
  EXPECT_EQ(LoadTextureFile(missing), nullptr);
  EXPECT_TRUE(log.Mentions(missing));

  std::string garbage = Write("garbage.png", "this is not a picture");
  EXPECT_EQ(LoadTextureFile(garbage), nullptr);
  EXPECT_TRUE(log.Mentions(garbage));

  // Begins with the first four bytes of a PNG signature and then goes on as plain text, so
  // recognising the start is not enough to load it.
  const char bytes[] = "\x89PNG truncated";
  EXPECT_EQ(LoadTextureMemory(bytes, sizeof bytes, "bundle/avatar.png"), nullptr);
  EXPECT_TRUE(log.Mentions("bundle/avatar.png"));
  // Null data of zero size is a load failure like the others: it returns null and logs the given
  // name.
  EXPECT_EQ(LoadTextureMemory(nullptr, 0, "empty-entry"), nullptr);
  EXPECT_TRUE(log.Mentions("empty-entry"));
}

TEST_F(TextureTest, SolidTexturesAndPixelReads) {
  auto tex = MakeSolidTexture(3, 2, Color::FromBytes(255, 128, 0, 64), "orange");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  EXPECT_EQ(tex->PixelAt(2, 1), Color::FromBytes(255, 128, 0, 64));
  // Columns run from 0 to 2, so 3 is the first one outside. Reads out of range give a clear colour
  // instead of failing.
  EXPECT_EQ(tex->PixelAt(3, 0), Color::Clear());
  EXPECT_EQ(tex->PixelAt(-1, 0), Color::Clear());
  EXPECT_NE(tex->id(), WhiteTexture()->id());
  EXPECT_EQ(WhiteTexture()->PixelAt(0, 0), Color::White());
}
