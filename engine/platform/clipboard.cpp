/*
 * Writes text to an in-process copy and also to the desktop when one is usable; reads prefer the
 * desktop's text and fall back to the copy.
 */
#include "engine/platform/clipboard.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/platform/platform_mode.h"

namespace engine {
namespace {

std::string& Local() {
  static std::string text;
  return text;
}

// The SDL_WasInit test still matters after SetHeadless(false), when IsHeadless answers without
// looking at the video subsystem.
bool UseDesktop() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && !PlatformMode::IsHeadless(); }

}  // namespace

void Clipboard::SetText(const std::string& text) {
  Local() = text;
  if (UseDesktop() && SDL_SetClipboardText(text.c_str()) != 0) {
    Log::Warning("clipboard: the desktop refused the text ({}); kept in-process", SDL_GetError());
  }
}

std::string Clipboard::Text() {
  if (UseDesktop() && SDL_HasClipboardText()) {
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
  }
  return Local();
}

}  // namespace engine
