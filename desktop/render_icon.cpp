// solvane-render-icon: rasterises the app's SVG logo into the hicolor icon theme layout with
// the same SVG rasteriser the app draws its pictures with.
//   solvane-render-icon SVG OUT_DIR ICON_NAME SIZE...
// writes OUT_DIR/<SIZE>x<SIZE>/apps/ICON_NAME.png for every SIZE.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // The program's own name counts too, so 5 means the three fixed arguments and at least one size.
  if (argc < 5) {
    std::fprintf(stderr, "usage: solvane-render-icon SVG OUT_DIR ICON_NAME SIZE...\n");
    return 2;
  }
  const std::string svg = argv[1];
  const fs::path out = argv[2];
  const std::string name = argv[3];
  for (int i = 4; i < argc; ++i) {
    char* end = nullptr;
    long size = std::strtol(argv[i], &end, 10);
    // The end pointer rejects trailing text such as "48px"; an empty argument parses as 0 and
    // fails the lower bound, and a number too big for long is clamped by strtol and fails the
    // upper one.
    if (!end || *end || size < 1 || size > 4096) {
      std::fprintf(stderr, "solvane-render-icon: '%s' is not a size in pixels\n", argv[i]);
      return 2;
    }
    // Opened again for each size, so each icon is drawn from the vectors and not scaled from
    // another.
    SDL_RWops* rw = SDL_RWFromFile(svg.c_str(), "rb");
    if (!rw) {
      std::fprintf(stderr, "solvane-render-icon: cannot open %s: %s\n", svg.c_str(), SDL_GetError());
      return 1;
    }
    SDL_Surface* picture = IMG_LoadSizedSVG_RW(rw, static_cast<int>(size), static_cast<int>(size));
    SDL_RWclose(rw);
    if (!picture || picture->w != size || picture->h != size) {
      std::fprintf(stderr, "solvane-render-icon: cannot render %s at %ld px: %s\n", svg.c_str(), size, SDL_GetError());
      if (picture) SDL_FreeSurface(picture);
      return 1;
    }
    const std::string dim = std::to_string(size);
    fs::path dir = out / (dim + "x" + dim) / "apps";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string file = (dir / (name + ".png")).string();
    // Saving is tried even if the folder could not be made; ec is looked at afterwards and, when
    // set, gives the reported reason. Icons already written for earlier sizes stay.
    int saved = IMG_SavePNG(picture, file.c_str());
    SDL_FreeSurface(picture);
    if (ec || saved != 0) {
      std::fprintf(stderr, "solvane-render-icon: cannot write %s: %s\n", file.c_str(),
                   ec ? ec.message().c_str() : SDL_GetError());
      return 1;
    }
  }
  return 0;
}
