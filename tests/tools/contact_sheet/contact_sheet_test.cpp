// solvane-contact-sheet as scripts/screens.sh runs it: screenshots side by side at one
// height, the device's cut-outs shaded, and a clear failure for a file it cannot read.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string err;
};

// Runs the tool through the shell and returns its exit code with its stderr, which is collected in
// err.txt under dir. The arguments are split at spaces, so no path in args may contain one.
ToolRun Sheet(const std::string& args, const fs::path& dir) {
  const fs::path err = dir / "err.txt";
  const std::string cmd = std::string(SOLVANE_BIN_DIR) + "/solvane-contact-sheet " + args + " 2>" + err.string();
  int status = std::system(cmd.c_str());
  std::ifstream in(err);
  std::stringstream s;
  s << in.rdbuf();
  // A shell that did not exit normally is reported as -1, which also fails a check for 0.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str()};
}

// A screenshot of one flat colour.
void WriteShot(const fs::path& path, int w, int h, SDL_Color c) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
  // ASSERT_EQ returns from this helper only, so the calling test carries on after a failed save.
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0);
  SDL_FreeSurface(s);
}

SDL_Color PixelAt(SDL_Surface* s, int x, int y) {
  // pitch counts bytes per row, padding included; divided by 4 it counts pixels. This holds only
  // for surfaces with 32 bits per pixel.
  Uint32 v = static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
  SDL_Color c;
  SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

class ContactSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("solvane-contact-sheet-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ContactSheet, LaysShotsOutAtOneHeightAndShadesTheDevicesCutOuts) {
  // Two notch-sized screenshots (1080 × 2340: 132 px notch, 66 px gesture bar).
  WriteShot(dir / "01-one.png", 1080, 2340, {250, 250, 250, 255});
  WriteShot(dir / "02-two.png", 1080, 2340, {250, 250, 250, 255});
  ToolRun run = Sheet("--device notch " + (dir / "sheet.png").string() + " Title " + (dir / "01-one.png").string() + " " +
                      (dir / "02-two.png").string(),
                  dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SDL_Surface* loaded = IMG_Load((dir / "sheet.png").c_str());
  ASSERT_NE(loaded, nullptr);
  // The loaded PNG may have another pixel layout, and PixelAt needs four bytes per pixel.
  SDL_Surface* sheet = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  // 720 px high thumbnails (1080 × 2340 → 332 × 720), two columns with 24 px gaps, a title
  // line of 80 and a label line of 44 under the row.
  const int thumbW = 1080 * 720 / 2340;
  // 1080 * 720 / 2340 is 332 in whole numbers, so the width is 24 + 2 * 356 = 736.
  EXPECT_EQ(sheet->w, 24 + 2 * (thumbW + 24));
  EXPECT_EQ(sheet->h, 80 + 720 + 44 + 24 + 24);
  const int x = 24 + thumbW / 2, top = 80;
  EXPECT_EQ(PixelAt(sheet, x, top + 360).r, 250) << "the screenshot itself";
  EXPECT_LT(PixelAt(sheet, x, top + 10).r, 200) << "the notch is shaded";
  // The 66 px bar scales to about 20 rows, so 5 rows above the bottom edge lies inside it.
  EXPECT_LT(PixelAt(sheet, x, top + 720 - 5).r, 200) << "the gesture bar is shaded";
  // The 132 px notch scales to 40 rows, so row 43 is just below the shading and keeps the shot's
  // own 250.
  EXPECT_EQ(PixelAt(sheet, x, top + 720 * 132 / 2340 + 3).r, 250) << "only the cut-out";
  SDL_FreeSurface(sheet);
}

TEST_F(ContactSheet, AnUnreadableShotOrAnUnknownDeviceFailsNamingIt) {
  WriteShot(dir / "ok.png", 100, 200, {10, 20, 30, 255});
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // tool runs.
  std::ofstream(dir / "broken.png") << "not a picture";
  ToolRun bad = Sheet((dir / "sheet.png").string() + " T " + (dir / "ok.png").string() + " " + (dir / "broken.png").string(), dir);
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("broken.png"), std::string::npos) << bad.err;
  // The readable shot comes first in the arguments, so this also checks that nothing is written
  // before the bad one is found.
  EXPECT_FALSE(fs::exists(dir / "sheet.png")) << "no half sheet";
  ToolRun device = Sheet("--device watch " + (dir / "sheet.png").string() + " T " + (dir / "ok.png").string(), dir);
  EXPECT_NE(device.exitCode, 0);
  EXPECT_NE(device.err.find("watch"), std::string::npos) << device.err;
}

}  // namespace
