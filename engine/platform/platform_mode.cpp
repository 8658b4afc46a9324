/*
 * Decides whether the process is headless from an explicit atomic setting first, and otherwise
 * from SDL's video state at the time of the call.
 */
#include "engine/platform/platform_mode.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace engine {
namespace {
// -1 automatic, 0 not headless, 1 headless.
std::atomic<int> g_headless{-1};
}  // namespace

void PlatformMode::SetHeadless(bool headless) { g_headless = headless ? 1 : 0; }
void PlatformMode::ResetHeadless() { g_headless = -1; }

bool PlatformMode::IsHeadless() {
  int explicitMode = g_headless.load();
  if (explicitMode >= 0) return explicitMode == 1;
  // The automatic answer is not cached, so it can change once video starts.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

}  // namespace engine
