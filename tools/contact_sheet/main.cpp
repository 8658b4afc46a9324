// solvane-contact-sheet [--device NAME] OUT.png TITLE IMAGE...
// Scales every screenshot to one height and lays them out in rows, each with its file name
// (without folder and extension) underneath, under a title line. With --device the strips
// the device profile's cut-outs take (notch, gesture bar) are shaded on every screenshot.
// Fails when an image cannot be read or the sheet cannot be written, naming the file.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/screen.h"

namespace {

constexpr int kThumbHeight = 720;   // pixels of every screenshot on the sheet
// An upper limit: a sheet with fewer screenshots gets only as many columns as it has images.
constexpr int kColumns = 6;
constexpr int kGap = 24;
constexpr int kLabelHeight = 44;
constexpr int kTitleHeight = 80;
constexpr const char* kFont = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

// Holds its surface by plain pointer with no destructor; main frees each one once it has been
// drawn.
struct Shot {
  std::string label;
  SDL_Surface* image = nullptr;
  int width = 0;  // on the sheet
};

// "a/b.c.png" gives "b.c". Without a slash, npos + 1 wraps to 0 and the whole path is kept;
// without a dot, substr runs to the end.
std::string Stem(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  return name.substr(0, name.find_last_of('.'));
}

// Draws text centred in `box` (or left-aligned when `centre` is false); a missing font only
// loses the labels.
void DrawText(SDL_Surface* sheet, TTF_Font* font, const std::string& text, SDL_Rect box, bool centre) {
  if (!font || text.empty()) return;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{40, 30, 50, 255});
  if (!s) return;
  // Text wider than the box starts at its left edge and is cut on the right: the max keeps the
  // centring offset from going negative.
  SDL_Rect dst{centre ? box.x + std::max(0, (box.w - s->w) / 2) : box.x, box.y + (box.h - s->h) / 2,
               std::min(s->w, box.w), s->h};
  // The source rectangle does the cutting, since SDL_BlitSurface ignores the width and height of
  // the destination.
  SDL_Rect src{0, 0, dst.w, s->h};
  SDL_BlitSurface(s, &src, sheet, &dst);
  SDL_FreeSurface(s);
}

}  // namespace

int main(int argc, char** argv) {
  // Index of OUT.png in argv; TITLE and the images follow it. The option is recognised only as the
  // first argument.
  int first = 1;
  const engine::DeviceProfile* device = nullptr;
  if (argc > 2 && std::string(argv[1]) == "--device") {
    device = engine::FindDeviceProfile(argv[2]);
    if (!device) {
      std::fprintf(stderr, "contact sheet: unknown device %s\n", argv[2]);
      return 2;
    }
    first = 3;
  }
  // Demands at least one image, which keeps `columns` below from being 0 when it is used as a
  // divisor.
  if (argc - first < 3) {
    std::fprintf(stderr, "usage: solvane-contact-sheet [--device NAME] OUT.png TITLE IMAGE...\n");
    return 2;
  }
  const std::string out = argv[first], title = argv[first + 1];
  // No SDL subsystem is started, as only surfaces in memory are used, so no display is needed.
  // IMG_Init returns the formats it loaded, so 0 is its failure, the opposite of the other two.
  if (SDL_Init(0) != 0 || IMG_Init(IMG_INIT_PNG) == 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "contact sheet: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<Shot> shots;
  for (int i = first + 2; i < argc; ++i) {
    SDL_Surface* loaded = IMG_Load(argv[i]);
    if (!loaded) {
      std::fprintf(stderr, "contact sheet: cannot read %s: %s\n", argv[i], IMG_GetError());
      return 1;
    }
    // Brings every image, whatever its file held, to the pixel format of the sheet.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba || rgba->h <= 0) {
      std::fprintf(stderr, "contact sheet: cannot convert %s\n", argv[i]);
      return 1;
    }
    // Keeps the aspect ratio, rounding down: 1080 x 2400 becomes 1080 * 720 / 2400 = 324 wide. The
    // product is taken in 64 bits so that it cannot overflow, and the height was checked above.
    int w = static_cast<int>(static_cast<long long>(rgba->w) * kThumbHeight / rgba->h);
    shots.push_back({Stem(argv[i]), rgba, w});
  }
  int cellWidth = 0;
  for (const Shot& s : shots) cellWidth = std::max(cellWidth, s.width);
  const int columns = std::min<int>(kColumns, static_cast<int>(shots.size()));
  // Rounds up, so a part-filled last row counts: 8 shots in 6 columns give (8 + 5) / 6 = 2 rows.
  const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
  const int cellHeight = kThumbHeight + kLabelHeight;
  // One gap before the first column and one after each: six cells of 324 give 24 + 6 * 348 = 2112
  // pixels.
  const int sheetW = kGap + columns * (cellWidth + kGap);
  const int sheetH = kTitleHeight + rows * (cellHeight + kGap) + kGap;
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, sheetW, sheetH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!sheet) {
    std::fprintf(stderr, "contact sheet: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 230, 226, 234, 255));
  TTF_Font* font = TTF_OpenFont(kFont, 28);
  TTF_Font* titleFont = TTF_OpenFont(kFont, 44);
  DrawText(sheet, titleFont, title, SDL_Rect{kGap, 0, sheetW - 2 * kGap, kTitleHeight}, false);
  for (size_t i = 0; i < shots.size(); ++i) {
    const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const int x = kGap + col * (cellWidth + kGap), y = kTitleHeight + row * (cellHeight + kGap);
    // A screenshot narrower than the widest one is centred in its cell.
    SDL_Rect dst{x + (cellWidth - shots[i].width) / 2, y, shots[i].width, kThumbHeight};
    // Copies the pixels as they are, alpha included, instead of blending them with the sheet's
    // background.
    SDL_SetSurfaceBlendMode(shots[i].image, SDL_BLENDMODE_NONE);
    if (SDL_BlitScaled(shots[i].image, nullptr, sheet, &dst) != 0) {
      std::fprintf(stderr, "contact sheet: cannot scale %s: %s\n", shots[i].label.c_str(), SDL_GetError());
      return 1;
    }
    // Without --device nothing is shaded; the height is checked because it divides below.
    if (device && device->height > 0) {
      // The cut-outs, scaled like the screenshot: dark translucent bands.
      SDL_Surface* band = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
      // A single translucent pixel, stretched to the size of each band.
      SDL_FillRect(band, nullptr, SDL_MapRGBA(band->format, 20, 10, 30, 150));
      SDL_SetSurfaceBlendMode(band, SDL_BLENDMODE_BLEND);
      // Insets and height share one unit, so an inset of 100 on a 2400-high device becomes 30
      // pixels here. The image's own size plays no part: the screenshot has to show the device's
      // full height.
      const int top = device->insets.top * kThumbHeight / device->height;
      const int bottom = device->insets.bottom * kThumbHeight / device->height;
      SDL_Rect topBand{dst.x, dst.y, dst.w, top}, bottomBand{dst.x, dst.y + kThumbHeight - bottom, dst.w, bottom};
      if (top > 0) SDL_BlitScaled(band, nullptr, sheet, &topBand);
      if (bottom > 0) SDL_BlitScaled(band, nullptr, sheet, &bottomBand);
      SDL_FreeSurface(band);
    }
    // The label may use the whole cell width, even under a narrower screenshot.
    DrawText(sheet, font, shots[i].label, SDL_Rect{x, y + kThumbHeight, cellWidth, kLabelHeight}, true);
    SDL_FreeSurface(shots[i].image);
  }
  if (IMG_SavePNG(sheet, out.c_str()) != 0) {
    std::fprintf(stderr, "contact sheet: cannot write %s: %s\n", out.c_str(), IMG_GetError());
    return 1;
  }
  SDL_FreeSurface(sheet);
  // Fonts have to be closed before TTF_Quit shuts the library down.
  if (font) TTF_CloseFont(font);
  if (titleFont) TTF_CloseFont(titleFont);
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return 0;
}
