#pragma once
// The renderer: turns a DrawList into a frame at the device resolution (e.g. 1080 × 1920)
// in an offscreen target, then shows that frame scaled and letterboxed in the window.
// Main thread only.
//
// Headless (no window) it draws with SDL's software rasteriser into an offscreen surface:
// real frames without a display, pixel-identical run to run. A windowed renderer prefers the
// GPU and falls back to software; on SDL's offscreen video driver it always uses software, so
// a hidden window gives the same pixels as no window.
//
// Textures get their GPU copies lazily (one per material, cached on the Texture) and those
// copies belong to this renderer: destroying it makes every texture upload again for the
// next renderer.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

struct RendererOptions {
  int deviceWidth = 1080, deviceHeight = 1920;
  bool software = false;  // force the software rasteriser with a window too
  bool vsync = true;      // windowed only
};

// One pixel of a frame, 0..255 per channel.
struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8&) const = default;
};

class Renderer {
 public:
  // `window` is not owned and must outlive the renderer; nullptr renders headless.
  // Returns nullptr (with a logged error) when SDL cannot give a renderer.
  static std::unique_ptr<Renderer> Create(SDL_Window* window, const RendererOptions& options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  int deviceWidth() const { return _deviceW; }
  int deviceHeight() const { return _deviceH; }
  bool headless() const { return _window == nullptr; }
  // Changes the device resolution (a different device profile); the next frame uses it.
  bool SetDeviceSize(int width, int height);

  // Draws the list as this frame, into the offscreen target: cleared to the list's clear
  // colour, then every command in order with alpha blending and its clip rectangle.
  void Render(const DrawList& list);
  // Shows the last frame in the window (scaled, letterboxed) and presents it; headless: nothing.
  void Present();

  // Writes the last frame at device resolution as PNG. False (logged) on failure.
  bool Screenshot(const std::string& path);
  // A pixel of the last frame (device pixels, top-left origin); transparent outside.
  Rgba8 ReadPixel(int x, int y);
  // A copy of the last frame as an RGBA32 surface owned by the caller (nullptr on failure).
  SDL_Surface* CaptureFrame();

  SDL_Renderer* sdlRenderer() const { return _renderer; }
  uint64_t generation() const { return _generation; }
  // Draw calls issued by the last Render (tests, profiling).
  int lastDrawCalls() const { return _lastDrawCalls; }

 private:
  Renderer() = default;
  bool CreateTarget();
  SDL_Texture* GpuTexture(const Texture& tex, Material m);
  const SDL_Surface* FrameSurface();

  SDL_Window* _window = nullptr;
  SDL_Surface* _headlessSurface = nullptr;  // what the headless renderer draws into
  SDL_Renderer* _renderer = nullptr;
  SDL_Texture* _target = nullptr;
  SDL_Surface* _frame = nullptr;  // CPU copy of the last frame, read back on demand
  bool _frameValid = false;
  bool _hasFrame = false;
  int _deviceW = 0, _deviceH = 0;
  bool _software = false;
  uint64_t _generation = 0;
  int _lastDrawCalls = 0;
};

}  // namespace engine
