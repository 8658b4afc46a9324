/*
 * Converts, greys, blurs and shrinks pictures pixel by pixel on the CPU. GreyCopy, BlurCopy and
 * DownscaleArea read four bytes per pixel in r, g, b, a order, so other formats must go through
 * ConvertToRgba32 first. The blur splits a picture into four premultiplied integer planes, runs
 * BoxLine along rows and columns, and turns the planes back into straight alpha. No state is kept
 * between calls.
 */
#include "engine/render/surface_ops.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

SDL_Surface* NewRgba(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32); }

// Rows are found by pitch, not by width times four, because SDL may pad each row.
const uint8_t* Row(const SDL_Surface* s, int y) { return static_cast<const uint8_t*>(s->pixels) + y * s->pitch; }
uint8_t* Row(SDL_Surface* s, int y) { return static_cast<uint8_t*>(s->pixels) + y * s->pitch; }

// Premultiplied planes: colour = c * a (0..65025), alpha = a * 255, so every plane shares one scale.
struct Planes {
  int w, h;
  std::vector<uint32_t> p[4];
};

// A channel of 200 at alpha 128 is stored as 25600, beside an alpha of 32640. WriteUnpremultiplied
// divides one by the other to get 200 back.
Planes ToPremultiplied(const SDL_Surface* s) {
  Planes out{s->w, s->h, {}};
  for (auto& plane : out.p) plane.resize(static_cast<size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; ++y) {
    const uint8_t* row = Row(s, y);
    for (int x = 0; x < s->w; ++x) {
      const uint8_t* px = row + x * 4;
      size_t i = static_cast<size_t>(y) * s->w + x;
      uint32_t a = px[3];
      out.p[0][i] = px[0] * a;
      out.p[1][i] = px[1] * a;
      out.p[2][i] = px[2] * a;
      out.p[3][i] = a * 255;
    }
  }
  return out;
}

void WriteUnpremultiplied(const Planes& in, SDL_Surface* s) {
  for (int y = 0; y < in.h; ++y) {
    uint8_t* row = Row(s, y);
    for (int x = 0; x < in.w; ++x) {
      size_t i = static_cast<size_t>(y) * in.w + x;
      uint32_t A = in.p[3][i];
      uint8_t* px = row + x * 4;
      if (A == 0) {
        px[0] = px[1] = px[2] = px[3] = 0;
        continue;
      }
      // Adding A / 2 rounds to nearest. The planes are rounded separately while blurring, so a
      // colour can end slightly above its alpha; the cap stops that from wrapping round in a byte.
      for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (in.p[c][i] * 255 + A / 2) / A));
      px[3] = static_cast<uint8_t>((A + 127) / 255);
    }
  }
}

// One box pass of radius r along a line of `n` samples `stride` apart, edges clamped.
void BoxLine(const uint32_t* src, uint32_t* dst, int n, size_t stride, int r) {
  const uint32_t div = static_cast<uint32_t>(2 * r + 1);
  auto at = [&](int i) { return src[static_cast<size_t>(std::clamp(i, 0, n - 1)) * stride]; };
  uint64_t sum = 0;
  // The sum starts as the window around sample 0, then each step adds the sample entering and
  // drops the one leaving, so cost does not grow with the radius. With r = 1, the samples 0, 0, 90
  // become 0, 30, 60. Source and destination must be different buffers, since samples behind the
  // write position are still read.
  for (int i = -r; i <= r; ++i) sum += at(i);
  for (int i = 0; i < n; ++i) {
    dst[static_cast<size_t>(i) * stride] = static_cast<uint32_t>((sum + div / 2) / div);
    sum += at(i + r + 1);
    sum -= at(i - r);
  }
}

}  // namespace

SDL_Surface* ConvertToRgba32(SDL_Surface* src, bool freeSource) {
  if (!src) return nullptr;
  // A source already in the right format is handed back as it is when the caller gives it up.
  // Otherwise a copy is made, and a given-up source is freed even if the conversion fails.
  SDL_Surface* out = src->format->format == SDL_PIXELFORMAT_RGBA32 && freeSource
                         ? src
                         : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_RGBA32, 0);
  if (freeSource && out != src) SDL_FreeSurface(src);
  // Without blending, a later blit from this surface copies its pixels, alpha included, instead of
  // mixing them with the target.
  if (out) SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
  return out;
}

SDL_Surface* GreyCopy(const SDL_Surface* rgba) {
  SDL_Surface* out = NewRgba(rgba->w, rgba->h);
  if (!out) return nullptr;
  for (int y = 0; y < rgba->h; ++y) {
    const uint8_t* in = Row(rgba, y);
    uint8_t* o = Row(out, y);
    for (int x = 0; x < rgba->w; ++x) {
      const uint8_t* p = in + x * 4;
      // The weights add up to 256, so the shift is an exact division and white stays 255. Pure red
      // gives (77 * 255 + 128) >> 8 = 77.
      auto lum = static_cast<uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
      o[x * 4 + 0] = o[x * 4 + 1] = o[x * 4 + 2] = lum;
      o[x * 4 + 3] = p[3];
    }
  }
  return out;
}

// A 1080 × 1920 picture gets 18; a shorter side under 120 gets 1.
int DefaultBlurRadius(int width, int height) { return std::max(1, std::min(width, height) / 60); }

SDL_Surface* BlurCopy(const SDL_Surface* rgba, int radius) {
  SDL_Surface* out = NewRgba(rgba->w, rgba->h);
  if (!out) return nullptr;
  Planes planes = ToPremultiplied(rgba);
  const int w = rgba->w, h = rgba->h;
  std::vector<uint32_t> tmp(static_cast<size_t>(w) * h);
  if (radius > 0) {
    for (auto& plane : planes.p) {
      for (int pass = 0; pass < 3; ++pass) {
        // Rows go from the plane into tmp and columns from tmp back into the plane, so each pass
        // ends with its result in the plane, ready for the next.
        for (int y = 0; y < h; ++y) BoxLine(plane.data() + static_cast<size_t>(y) * w, tmp.data() + static_cast<size_t>(y) * w, w, 1, radius);
        for (int x = 0; x < w; ++x) BoxLine(tmp.data() + x, plane.data() + x, h, static_cast<size_t>(w), radius);
      }
    }
  }
  WriteUnpremultiplied(planes, out);
  return out;
}

SDL_Surface* DownscaleArea(const SDL_Surface* rgba, int w, int h) {
  w = std::clamp(w, 1, rgba->w);
  h = std::clamp(h, 1, rgba->h);
  SDL_Surface* out = NewRgba(w, h);
  if (!out) return nullptr;
  std::vector<int> xs(static_cast<size_t>(w) + 1);
  // Column edges in source pixels. Shrinking 5 columns to 2 gives 0, 2, 5, so the targets cover 2
  // and 3 source columns with no gap or overlap.
  for (int dx = 0; dx <= w; ++dx) xs[dx] = dx * rgba->w / w;
  for (int dy = 0; dy < h; ++dy) {
    int y0 = dy * rgba->h / h, y1 = std::max(y0 + 1, (dy + 1) * rgba->h / h);
    uint8_t* o = Row(out, dy);
    for (int dx = 0; dx < w; ++dx) {
      int x0 = xs[dx], x1 = std::max(x0 + 1, xs[dx + 1]);
      uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = Row(rgba, y) + x0 * 4;
        for (int x = x0; x < x1; ++x, p += 4) {
          r += p[0] * p[3];
          g += p[1] * p[3];
          b += p[2] * p[3];
          a += p[3];
        }
      }
      // Alpha is averaged over all n texels, but colour over the summed alpha. One opaque red
      // texel beside a transparent one gives full red at alpha 128.
      uint64_t n = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
      uint8_t* px = o + dx * 4;
      if (a == 0) {
        px[0] = px[1] = px[2] = px[3] = 0;
        continue;
      }
      // Colour is averaged premultiplied (weighted by alpha) so transparent texels add no dark fringe.
      px[0] = static_cast<uint8_t>((r + a / 2) / a);
      px[1] = static_cast<uint8_t>((g + a / 2) / a);
      px[2] = static_cast<uint8_t>((b + a / 2) / a);
      px[3] = static_cast<uint8_t>((a + n / 2) / n);
    }
  }
  return out;
}

}  // namespace engine
