#include "engine/render/texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/surface_ops.h"

namespace engine {
namespace {

// Counts from 1, so no texture gets id 0; atomic because textures may be built on several threads
// at once.
std::atomic<uint64_t> g_nextTextureId{1};

// The static initialiser runs once, and threads arriving meanwhile wait for it. A missing decoder
// only warns, since the other formats can still load.
void EnsureImageInit() {
  static const bool done = [] {
    int want = IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP;
    int got = IMG_Init(want);
    if ((got & want) != want) Log::Warning("texture: some picture decoders are unavailable: {}", IMG_GetError());
    return true;
  }();
  (void)done;
}

bool EndsWithSvg(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".svg";
}

// Rasterises an SVG at `scale` × its declared size. `rw` is left open.
SDL_Surface* LoadSvg(SDL_RWops* rw, float scale) {
  // Remembered because the first decode consumes the stream and the second must begin at the same
  // place.
  Sint64 start = SDL_RWtell(rw);
  SDL_Surface* declared = IMG_LoadSVG_RW(rw);
  if (!declared || scale == 1.0f) return declared;
  // The first decode only supplies the declared size: 24 × 24 at scale 2 is rasterised again at 48
  // × 48, which stays sharper than stretching pixels. The minimum of 1 keeps a tiny scale from
  // rounding a side to 0.
  int w = std::max(1, static_cast<int>(std::lround(declared->w * scale)));
  int h = std::max(1, static_cast<int>(std::lround(declared->h * scale)));
  SDL_FreeSurface(declared);
  SDL_RWseek(rw, start, RW_SEEK_SET);
  return IMG_LoadSizedSVG_RW(rw, w, h);
}

// Decodes from `rw` (closed here). `svg` forces the SVG path; otherwise the content decides.
TexturePtr Decode(SDL_RWops* rw, const std::string& name, float svgScale, bool svg) {
  EnsureImageInit();
  if (svgScale <= 0 || !std::isfinite(svgScale)) {
    Log::Error("texture: '{}': invalid SVG scale {}, using 1", name, svgScale);
    svgScale = 1.0f;
  }
  svg = svg || IMG_isSVG(rw);
  SDL_Surface* raw = svg ? LoadSvg(rw, svgScale) : IMG_Load_RW(rw, 0);
  // Closed before the result is checked, so the failure path releases the stream too.
  SDL_RWclose(rw);
  if (!raw) {
    Log::Error("texture: cannot decode '{}': {}", name, IMG_GetError());
    return nullptr;
  }
  SDL_Surface* rgba = ConvertToRgba32(raw, true);
  if (!rgba) {
    Log::Error("texture: cannot convert '{}' to RGBA: {}", name, SDL_GetError());
    return nullptr;
  }
  auto tex = std::make_shared<Texture>(rgba, name);
  // Set for SVG only: a 24-unit icon rasterised at scale 2 is 48 pixels wide, and 48 / 2 gives
  // back 24 units. Bitmaps keep the default of 1.
  if (svg) tex->pixelsPerUnit = svgScale;
  return tex;
}

}  // namespace

Texture::Texture(SDL_Surface* rgba, std::string name) : _name(std::move(name)), _id(g_nextTextureId++) {
  if (rgba && rgba->format->format != SDL_PIXELFORMAT_RGBA32) rgba = ConvertToRgba32(rgba, true);
  // Reached for a null argument and also when the conversion above fails.
  if (!rgba) {
    Log::Error("texture: '{}' created without pixels; using a transparent pixel", _name);
    rgba = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_memset(rgba->pixels, 0, 4);
  }
  _surface = rgba;
  _width = rgba->w;
  _height = rgba->h;
}

Texture::~Texture() {
  if (_gpu) gpu::ReleaseCopies(*_gpu);
  SDL_FreeSurface(_surface);
}

// Const because drawing a texture doesn't change its picture; `_gpu` is mutable for this. Until
// the first call here, gpu() returns nullptr.
Texture::GpuCache& Texture::gpuMutable() const {
  if (!_gpu) _gpu = std::make_unique<GpuCache>();
  return *_gpu;
}

// Drops the GPU copies but keeps the cache object. A texture that was never drawn has nothing to
// drop.
void Texture::PixelsChanged() {
  if (_gpu) gpu::ReleaseCopies(*_gpu);
}

Color Texture::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return Color::Clear();
  // Rows are stepped by pitch, not width × 4, because SDL may pad them. With a pitch of 16, pixel
  // (2, 1) starts at byte 16 + 8 = 24.
  const auto* p = static_cast<const uint8_t*>(_surface->pixels) + y * _surface->pitch + x * 4;
  return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

TexturePtr LoadTextureFile(const std::string& path, float svgScale) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    Log::Error("texture: cannot open '{}': {}", path, SDL_GetError());
    return nullptr;
  }
  return Decode(rw, path, svgScale, EndsWithSvg(path));
}

TexturePtr LoadTextureMemory(const void* data, size_t size, const std::string& nameForLog, float svgScale) {
  if (!data || size == 0) {
    Log::Error("texture: '{}' is empty", nameForLog);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) {
    Log::Error("texture: cannot read '{}' from memory: {}", nameForLog, SDL_GetError());
    return nullptr;
  }
  // There is no file extension to go by here, so the content alone decides whether this is an SVG.
  return Decode(rw, nameForLog, svgScale, false);
}

TexturePtr MakeSolidTexture(int w, int h, Color c, std::string name) {
  w = std::max(1, w);
  h = std::max(1, h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    Log::Error("texture: cannot allocate {}x{} '{}': {}", w, h, name, SDL_GetError());
    return nullptr;
  }
  // Clamped first, so out-of-range colours saturate instead of wrapping; 0.5 becomes 127.5 and
  // rounds to 128.
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  const uint8_t px[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) SDL_memcpy(row + x * 4, px, 4);
  }
  return std::make_shared<Texture>(s, std::move(name));
}

const TexturePtr& WhiteTexture() {
  // Built on the first call and then shared, so callers all see the same texture id.
  static const TexturePtr white = MakeSolidTexture(1, 1, Color::White(), "white");
  return white;
}

}  // namespace engine
