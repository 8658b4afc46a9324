/*
 * Tracks which renderers are alive by generation number, so that GPU copies are destroyed only
 * while their renderer exists. ReleaseCopies detaches the pointers from a texture's cache and
 * destroys them at once or through a posted task.
 */
#include <SDL2/SDL.h>

#include <array>
#include <mutex>
#include <unordered_set>

#include "engine/core/main_thread.h"
#include "engine/render/gpu_cache.h"

namespace engine::gpu {
namespace {
struct Registry {
  std::mutex mutex;
  std::unordered_set<uint64_t> live;
  // Starts at 1, so the 0 in a fresh GpuCache never counts as live.
  uint64_t next = 1;
};
// Never destroyed: textures held by other statics may be released during exit.
Registry& R() {
  static auto* r = new Registry;
  return *r;
}

void DestroyIfLive(uint64_t gen, const std::array<SDL_Texture*, Texture::GpuCache::kMaterials>& copies) {
  // Checked when the destruction runs, not when it is requested: the renderer may end while the
  // task waits.
  if (!IsLive(gen)) return;
  for (SDL_Texture* t : copies)
    if (t) SDL_DestroyTexture(t);
}
}  // namespace

uint64_t BeginGeneration() {
  std::lock_guard l(R().mutex);
  uint64_t gen = R().next++;
  R().live.insert(gen);
  return gen;
}

void EndGeneration(uint64_t gen) {
  std::lock_guard l(R().mutex);
  R().live.erase(gen);
}

bool IsLive(uint64_t gen) {
  std::lock_guard l(R().mutex);
  return R().live.count(gen) != 0;
}

void ReleaseCopies(Texture::GpuCache& cache) {
  std::array<SDL_Texture*, Texture::GpuCache::kMaterials> copies{};
  bool any = false;
  for (int i = 0; i < Texture::GpuCache::kMaterials; ++i) {
    copies[i] = cache.copies[i];
    cache.copies[i] = nullptr;
    any = any || copies[i];
  }
  if (!any) return;
  // The task captures the generation and pointers by value, so it doesn't need the cache to
  // outlive this call.
  uint64_t gen = cache.generation;
  if (MainThread::IsMainThread())
    DestroyIfLive(gen, copies);
  else
    MainThread::Post([gen, copies] { DestroyIfLive(gen, copies); });
}

}  // namespace engine::gpu
