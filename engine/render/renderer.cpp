/*
 * Draws a DrawList into an offscreen target at device resolution, then shows that target in the
 * window or reads it back to the CPU. Render leaves the finished frame in the target, Present
 * scales it into the window, and FrameSurface copies it into one cached surface that ReadPixel,
 * CaptureFrame and Screenshot share. GpuTexture supplies the texture for each command, uploading
 * on first use and checking the renderer generation before reusing a copy. Render and FrameSurface
 * bind the target themselves, because Present leaves the window bound.
 */
#include "engine/render/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gpu_cache.h"
#include "engine/render/letterbox.h"
#include "engine/render/software_split.h"
#include "engine/render/surface_ops.h"

namespace engine {
namespace {

constexpr int kHeadlessSurfaceSize = 16;  // the software renderer's own output; frames go to the target

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Per-frame scratch shared by every renderer (there is one main thread).
std::vector<SDL_Vertex>& VertexScratch() {
  // Static so that the capacity survives from frame to frame; the contents are overwritten by each
  // Render.
  static std::vector<SDL_Vertex> v;
  return v;
}

// The pieces of a command too large for the software rasteriser.
struct SplitScratch {
  std::vector<SDL_Vertex> verts;
  std::vector<int> indices;
};
SplitScratch& SplitScratchBuffers() {
  static SplitScratch s;
  return s;
}

}  // namespace

std::unique_ptr<Renderer> Renderer::Create(SDL_Window* window, const RendererOptions& options) {
  if (options.deviceWidth <= 0 || options.deviceHeight <= 0) {
    Log::Error("renderer: invalid device size {}x{}", options.deviceWidth, options.deviceHeight);
    return nullptr;
  }
  // Plain new because the constructor is private and std::make_unique cannot reach it.
  std::unique_ptr<Renderer> r(new Renderer());
  r->_window = window;
  r->_deviceW = options.deviceWidth;
  r->_deviceH = options.deviceHeight;
  if (window) {
    // On the offscreen driver the GPU path would be a driver-dependent emulation; software
    // keeps headless frames identical everywhere.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool software = options.software || (driver && SDL_strcmp(driver, "offscreen") == 0);
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (options.vsync && !software ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!software) r->_renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_ACCELERATED);
    // Reached both when software was chosen above and when the GPU attempt failed; only the second
    // case deserves the warning.
    if (!r->_renderer) {
      if (!software) Log::Warning("renderer: no GPU renderer ({}); drawing in software", SDL_GetError());
      r->_renderer = SDL_CreateRenderer(window, -1, flags | SDL_RENDERER_SOFTWARE);
    }
  } else {
    r->_headlessSurface =
        SDL_CreateRGBSurfaceWithFormat(0, kHeadlessSurfaceSize, kHeadlessSurfaceSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (r->_headlessSurface) r->_renderer = SDL_CreateSoftwareRenderer(r->_headlessSurface);
  }
  if (!r->_renderer) {
    Log::Error("renderer: cannot create a renderer: {}", SDL_GetError());
    return nullptr;
  }
  r->_generation = gpu::BeginGeneration();
  // An early return here runs the destructor, which ends the generation and frees the renderer and
  // any headless surface.
  if (!r->CreateTarget()) return nullptr;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r->_renderer, &info);
  // Asks SDL what it really created, since a fallback may have replaced the requested kind. This
  // must be settled before the first Render: GpuTexture picks the scale mode from it and caches
  // the result.
  r->_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || (info.name && SDL_strcmp(info.name, "software") == 0);
  Log::Info("renderer: {} at {}x{}{}", info.name ? info.name : "?", r->_deviceW, r->_deviceH,
            window ? "" : " (headless)");
  return r;
}

Renderer::~Renderer() {
  // The generation ends first: SDL_DestroyRenderer frees the texture copies still cached on
  // Textures, and those must no longer count as live afterwards. The headless surface goes after
  // the renderer that draws into it.
  if (_generation) gpu::EndGeneration(_generation);
  if (_target) SDL_DestroyTexture(_target);
  if (_renderer) SDL_DestroyRenderer(_renderer);
  if (_headlessSurface) SDL_FreeSurface(_headlessSurface);
  if (_frame) SDL_FreeSurface(_frame);
}

// Leaves the new target bound and cleared to opaque black, so presenting or reading before the
// first Render gives black rather than undefined pixels. Both flags drop because the old frame is
// gone.
bool Renderer::CreateTarget() {
  if (_target) SDL_DestroyTexture(_target);
  _target = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, _deviceW, _deviceH);
  if (!_target) {
    Log::Error("renderer: cannot create a {}x{} frame target: {}", _deviceW, _deviceH, SDL_GetError());
    return false;
  }
  // Without blending, Present copies the frame as it is; a clear colour with low alpha does not
  // let the window's black through.
  SDL_SetTextureBlendMode(_target, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(_target, SDL_ScaleModeLinear);
  SDL_SetRenderTarget(_renderer, _target);
  SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
  SDL_RenderClear(_renderer);
  _frameValid = false;
  _hasFrame = false;
  return true;
}

bool Renderer::SetDeviceSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Error("renderer: invalid device size {}x{}", width, height);
    return false;
  }
  // An unchanged size keeps the current frame, while a real change discards it with the old
  // target.
  if (width == _deviceW && height == _deviceH) return true;
  _deviceW = width;
  _deviceH = height;
  return CreateTarget();
}

SDL_Texture* Renderer::GpuTexture(const Texture& tex, Material m) {
  Texture::GpuCache& cache = tex.gpuMutable();
  // Copies made by another renderer cannot be drawn with this one, so they are released before any
  // slot is looked up.
  if (cache.generation != _generation) {
    gpu::ReleaseCopies(cache);
    cache.generation = _generation;
  }
  const int slot = static_cast<int>(m);
  if (slot < 0 || slot >= Texture::GpuCache::kMaterials) return nullptr;
  if (cache.copies[slot]) return cache.copies[slot];

  SDL_Surface* derived = nullptr;
  if (m == Material::Grey) derived = GreyCopy(tex.surface());
  if (m == Material::Blur) derived = BlurCopy(tex.surface(), DefaultBlurRadius(tex.width(), tex.height()));
  // Normal has no derived surface, and a failed Grey or Blur copy also falls back to the plain
  // picture, which is then cached in that material's slot.
  SDL_Surface* source = derived ? derived : tex.surface();
  SDL_Texture* gpuTex = SDL_CreateTextureFromSurface(_renderer, source);
  // The upload has already copied the pixels, so the derived surface can go whether or not it
  // succeeded.
  if (derived) SDL_FreeSurface(derived);
  if (!gpuTex) {
    Log::Error("renderer: cannot upload texture '{}' ({}x{}): {}", tex.name(), tex.width(), tex.height(), SDL_GetError());
    // A failure is not cached; the next command using this texture and material tries again.
    return nullptr;
  }
  SDL_SetTextureBlendMode(gpuTex, SDL_BLENDMODE_BLEND);
  // The software rasteriser's bilinear sampling reads past the texture's last row and column,
  // which would make frames depend on stray memory; it samples nearest instead.
  SDL_SetTextureScaleMode(gpuTex, _software ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  cache.copies[slot] = gpuTex;
  return gpuTex;
}

void Renderer::Render(const DrawList& list) {
  SDL_SetRenderTarget(_renderer, _target);
  SDL_RenderSetClipRect(_renderer, nullptr);
  const Color& c = list.clearColor;
  SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(_renderer, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  SDL_RenderClear(_renderer);

  auto& verts = VertexScratch();
  verts.resize(list.vertices().size());
  for (size_t i = 0; i < verts.size(); ++i) {
    const Vertex& v = list.vertices()[i];
    verts[i] = SDL_Vertex{{v.pos.x, v.pos.y}, {Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a)},
                          {v.uv.x, v.uv.y}};
  }
  const auto& indices = list.indices();

  int calls = 0;
  bool clipped = false;
  for (const DrawCmd& cmd : list.commands()) {
    if (cmd.vertexCount == 0 || cmd.indexCount == 0) continue;
    if (cmd.firstVertex + cmd.vertexCount > verts.size() || cmd.firstIndex + cmd.indexCount > indices.size()) {
      Log::Error("renderer: draw command out of range ({} vertices from {}), skipped", cmd.vertexCount, cmd.firstVertex);
      continue;
    }
    if (cmd.clip) {
      // The previous clip stays set in SDL and in the flag, which is harmless because the next
      // drawn command sets its own or clears it.
      if (cmd.clip->w <= 0 || cmd.clip->h <= 0) continue;  // clipped away entirely
      SDL_Rect r{cmd.clip->x, cmd.clip->y, cmd.clip->w, cmd.clip->h};
      SDL_RenderSetClipRect(_renderer, &r);
      clipped = true;
    } else if (clipped) {
      SDL_RenderSetClipRect(_renderer, nullptr);
      clipped = false;
    }
    const Texture& tex = cmd.texture ? *cmd.texture : *WhiteTexture();
    SDL_Texture* gpuTex = GpuTexture(tex, cmd.material);
    if (!gpuTex) continue;
    // Indices count from the command's own first vertex: with firstVertex 8, index 2 reads vertex
    // 10.
    const SDL_Vertex* cmdVerts = verts.data() + cmd.firstVertex;
    const int* cmdIndices = indices.data() + cmd.firstIndex;
    int vertexCount = static_cast<int>(cmd.vertexCount);
    int indexCount = static_cast<int>(cmd.indexCount);
    if (_software) {
      // Example: a right triangle with 1000-pixel legs on a 1000 × 1000 texture, uv up to 1, gives
      // 4,000,000 × 1001, about 3.7 times the limit; the root rounds up to 2 per edge, so 4
      // pieces. An index out of range yields 1, which keeps the list away from SplitTriangles,
      // where indices are not checked.
      const int pieces =
          SoftwareSplitsPerEdge(cmdVerts, cmd.vertexCount, cmdIndices, cmd.indexCount, tex.width(), tex.height());
      if (pieces > 1) {
        SplitScratch& split = SplitScratchBuffers();
        SplitTriangles(cmdVerts, cmdIndices, cmd.indexCount, pieces, split.verts, split.indices);
        // These pointers hold only for this command's draw, as the next split refills the same
        // vectors.
        cmdVerts = split.verts.data();
        cmdIndices = split.indices.data();
        vertexCount = static_cast<int>(split.verts.size());
        indexCount = static_cast<int>(split.indices.size());
      }
    }
    if (SDL_RenderGeometry(_renderer, gpuTex, cmdVerts, vertexCount, cmdIndices, indexCount) != 0) {
      Log::Error("renderer: drawing '{}' failed: {}", tex.name(), SDL_GetError());
      continue;
    }
    // Counts draws SDL accepted; a split command still counts once.
    ++calls;
  }
  SDL_RenderSetClipRect(_renderer, nullptr);
  _lastDrawCalls = calls;
  // The CPU copy is only marked stale here, so frames nobody reads cost no readback.
  _frameValid = false;
  _hasFrame = true;
}

void Renderer::Present() {
  if (!_window) return;
  SDL_SetRenderTarget(_renderer, nullptr);
  int outW = 0, outH = 0;
  // Must follow the switch to the window: with a target texture bound, SDL reports that texture's
  // size instead.
  SDL_GetRendererOutputSize(_renderer, &outW, &outH);
  SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
  SDL_RenderClear(_renderer);
  // Example: 1080 × 1920 in a 1600 × 900 output scales by 0.46875 to 506 × 900 at x = 547.
  PixelRect box = LetterboxRect(outW, outH, _deviceW, _deviceH);
  SDL_Rect dst{box.x, box.y, box.w, box.h};
  SDL_RenderCopy(_renderer, _target, nullptr, &dst);
  SDL_RenderPresent(_renderer);
}

const SDL_Surface* Renderer::FrameSurface() {
  // Many ReadPixel calls on one frame share a single readback. The surface remains owned by the
  // renderer and is overwritten by a later one.
  if (_frameValid) return _frame;
  if (_frame && (_frame->w != _deviceW || _frame->h != _deviceH)) {
    SDL_FreeSurface(_frame);
    _frame = nullptr;
  }
  if (!_frame) _frame = SDL_CreateRGBSurfaceWithFormat(0, _deviceW, _deviceH, 32, SDL_PIXELFORMAT_RGBA32);
  if (!_frame) {
    Log::Error("renderer: cannot allocate a frame copy: {}", SDL_GetError());
    return nullptr;
  }
  SDL_SetRenderTarget(_renderer, _target);
  if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, _frame->pixels, _frame->pitch) != 0) {
    Log::Error("renderer: cannot read the frame back: {}", SDL_GetError());
    // The surface is kept but stays invalid, so the next call reads again.
    return nullptr;
  }
  _frameValid = true;
  return _frame;
}

SDL_Surface* Renderer::CaptureFrame() {
  const SDL_Surface* frame = FrameSurface();
  // Duplicated so the caller's copy survives later frames and the renderer itself.
  return frame ? SDL_DuplicateSurface(const_cast<SDL_Surface*>(frame)) : nullptr;
}

Rgba8 Renderer::ReadPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= _deviceW || y >= _deviceH) return {};
  const SDL_Surface* frame = FrameSurface();
  if (!frame) return {};
  // Rows are stepped by pitch, which may exceed width × 4. RGBA32 means r, g, b, a in memory order
  // on any byte order.
  const auto* p = static_cast<const uint8_t*>(frame->pixels) + y * frame->pitch + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

bool Renderer::Screenshot(const std::string& path) {
  // Only a warning: the cleared black target is still written.
  if (!_hasFrame) Log::Warning("renderer: screenshot '{}' taken before any frame was drawn", path);
  SDL_Surface* frame = const_cast<SDL_Surface*>(FrameSurface());
  if (!frame) {
    Log::Error("renderer: screenshot '{}' failed: no frame", path);
    return false;
  }
  if (IMG_SavePNG(frame, path.c_str()) != 0) {
    Log::Error("renderer: cannot write screenshot '{}': {}", path, IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
