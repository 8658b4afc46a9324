#pragma once
// Pictures in memory. A Texture owns its pixels (RGBA, straight alpha) on the CPU side and,
// once drawn, a GPU copy made lazily by the renderer. Shared by std::shared_ptr; the
// renderer keeps no texture alive on its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

struct SDL_Surface;

namespace engine {

// Sliced-image borders in pixels (left, bottom, right, top): the corners keep their size and
// the edges and centre stretch.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
  bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

class Texture {
 public:
  // Takes ownership of an RGBA32 surface.
  explicit Texture(SDL_Surface* rgba, std::string name = {});
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return _width; }
  int height() const { return _height; }
  const std::string& name() const { return _name; }
  uint64_t id() const { return _id; }  // unique per texture, stable for its life
  SDL_Surface* surface() const { return _surface; }
  // Colour of one pixel (tests, hit masks); transparent black outside.
  Color PixelAt(int x, int y) const;

  SpriteBorder border;           // for sliced drawing
  float pixelsPerUnit = 1.0f;    // picture pixels per canvas unit at native size (an SVG loaded
                                 // at scale s gets s, so its native size stays the declared one)

  // Call after writing into surface() so the renderer uploads the pixels again (main thread).
  void PixelsChanged();

  // Renderer-private GPU cache, keyed by renderer generation and material.
  struct GpuCache;
  GpuCache* gpu() const { return _gpu.get(); }
  GpuCache& gpuMutable() const;

 private:
  SDL_Surface* _surface = nullptr;
  int _width = 0, _height = 0;
  std::string _name;
  uint64_t _id;
  mutable std::unique_ptr<GpuCache> _gpu;
};

using TexturePtr = std::shared_ptr<Texture>;

// Loads a picture file (PNG, JPEG, WEBP, SVG). SVG is rasterised at `svgScale` × its
// declared size. Returns nullptr and logs the path on any failure. Safe on any thread (no GPU
// work happens until a renderer draws the texture). A drawn texture released on another
// thread has its GPU copies freed on the main thread at the next MainThread::Drain().
TexturePtr LoadTextureFile(const std::string& path, float svgScale = 1.0f);
// Decodes a picture held in memory (`nameForLog` names it in errors).
TexturePtr LoadTextureMemory(const void* data, size_t size, const std::string& nameForLog, float svgScale = 1.0f);
// A w × h texture of one colour (placeholders, tests).
TexturePtr MakeSolidTexture(int w, int h, Color c, std::string name = "solid");
// The shared 1 × 1 white texture untextured quads draw with.
const TexturePtr& WhiteTexture();

}  // namespace engine
