#pragma once
// Renderer-private: the GPU copies a Texture carries, and the registry of live renderers they
// belong to. Every renderer gets a fresh generation number; a copy made by a renderer that no
// longer exists is never touched again (SDL freed it with its renderer).
#include <cstdint>

#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

struct SDL_Texture;

namespace engine {

struct Texture::GpuCache {
  static constexpr int kMaterials = 3;  // Normal, Grey, Blur
  uint64_t generation = 0;              // the renderer the copies below belong to
  SDL_Texture* copies[kMaterials] = {};
};

namespace gpu {
uint64_t BeginGeneration();          // a new renderer starts
void EndGeneration(uint64_t gen);    // that renderer is being destroyed
bool IsLive(uint64_t gen);
// Destroys GPU copies on the main thread (posting there when called from another thread),
// unless their renderer is already gone.
void ReleaseCopies(Texture::GpuCache& cache);
}  // namespace gpu

}  // namespace engine
