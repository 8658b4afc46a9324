/*
 * Opens one SDL window that shows a device screen of a set pixel size, and turns what SDL reports
 * about it into engine events. Create starts video before it opens the window, and the destructor
 * undoes both in reverse. PollEvents passes queued SDL events through HandleEvent, which sends
 * pointer, wheel, key and text input to InputQueue and window state changes to Lifecycle.
 * Positions are converted with a letterbox rectangle worked out afresh from the current window
 * size, so a resize needs no handling of its own.
 */
#include "engine/render/window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/input.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/render/letterbox.h"

namespace engine {
namespace {

constexpr float kWheelStepPixels = 48.f;  // device pixels scrolled per wheel notch

// The hints come before SDL_InitSubSystem because the video driver is chosen there; a driver hint
// set later would have no effect. A driver named in the environment wins over the offscreen one.
bool StartVideo(bool headless) {
  if (headless && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Long input-method compositions arrive whole (SDL_TEXTEDITING_EXT) instead of cut short.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // Android's back key comes to the app (as SDLK_AC_BACK) instead of closing it.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error("window: cannot start video: {}", SDL_GetError());
    return false;
  }
  return true;
}

// The scale after shrinking the window to fit the display's usable area.
float FitScale(int deviceW, int deviceH, float scale) {
  // The scale can only go down here, and the 0.95 leaves a margin. With a usable area of 1280 ×
  // 720 and a 1080 × 1920 device, fit is min(1.185, 0.375) = 0.375, so a wanted 0.45 becomes
  // 0.35625 and the window 385 × 684. If the display cannot be queried, the wanted scale is kept.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return scale;
  float fit = std::min(static_cast<float>(usable.w) / deviceW, static_cast<float>(usable.h) / deviceH);
  return std::min(scale, fit * 0.95f);
}

// Gives the window the picture in `file` as its icon (title bar, task switcher).
void SetIcon(SDL_Window* window, const std::string& file) {
  if (file.empty()) return;
  SDL_Surface* icon = IMG_Load(file.c_str());
  if (!icon) {
    Log::Warning("window: no icon from {}: {}", file, IMG_GetError());
    return;
  }
  // SDL makes its own copy of the icon, so the surface can be freed straight away.
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<AppWindow> AppWindow::Create(const WindowOptions& options) {
  // The negated test also rejects a NaN scale, which `scale <= 0` would let through.
  if (options.deviceWidth <= 0 || options.deviceHeight <= 0 || !(options.scale > 0)) {
    Log::Error("window: invalid device {}x{} at scale {}", options.deviceWidth, options.deviceHeight, options.scale);
    return nullptr;
  }
  if (!StartVideo(options.headless)) return nullptr;
  std::unique_ptr<AppWindow> w(new AppWindow());
  w->_headless = options.headless;
  w->_deviceW = options.deviceWidth;
  w->_deviceH = options.deviceHeight;
  w->_scale = options.headless ? options.scale : FitScale(options.deviceWidth, options.deviceHeight, options.scale);
  int winW = std::max(1, static_cast<int>(std::lround(options.deviceWidth * w->_scale)));
  int winH = std::max(1, static_cast<int>(std::lround(options.deviceHeight * w->_scale)));
  Uint32 flags = options.headless ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  w->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH, flags);
  if (!w->_window) {
    Log::Error("window: cannot open a {}x{} window: {}", winW, winH, SDL_GetError());
    // The destructor releases video only when a window exists, so this path has to balance the
    // successful start itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  if (!options.headless) {
    SetIcon(w->_window, options.iconFile);
    SDL_SetWindowMinimumSize(w->_window, 160, 160);
    SDL_StartTextInput();
  }
  Log::Info("window: device {}x{} shown at {}x{}{}", w->_deviceW, w->_deviceH, winW, winH,
            options.headless ? " (headless)" : "");
  return w;
}

AppWindow::~AppWindow() {
  if (_window) {
    if (!_headless) SDL_StopTextInput();
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void AppWindow::SetDeviceSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    Log::Error("window: invalid device size {}x{}", width, height);
    return;
  }
  _deviceW = width;
  _deviceH = height;
  // The fitted scale stays local: writing it back to _scale would let one tall device profile
  // shrink the windows of the profiles that follow.
  float scale = _headless ? _scale : FitScale(width, height, _scale);
  SDL_SetWindowSize(_window, std::max(1, static_cast<int>(std::lround(width * scale))),
                    std::max(1, static_cast<int>(std::lround(height * scale))));
}

PixelRect AppWindow::ScreenRectInWindow() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(_window, &w, &h);
  return LetterboxRect(w, h, _deviceW, _deviceH);
}

Vec2 AppWindow::WindowToDevice(Vec2 p) const { return OutToDevice(p, ScreenRectInWindow(), _deviceW, _deviceH); }

PixelRect AppWindow::DeviceToWindow(const Rect& r) const {
  // Scales by the letterbox size, then shifts by its origin. With a 486 × 864 box at (0, 20) and a
  // 1080 × 1920 device both factors are 0.45, so (100, 200, 300, 40) becomes (45, 110, 135, 18). A
  // caret of zero width still comes out 1 wide.
  PixelRect box = ScreenRectInWindow();
  float sx = _deviceW > 0 ? static_cast<float>(box.w) / static_cast<float>(_deviceW) : 1.f;
  float sy = _deviceH > 0 ? static_cast<float>(box.h) / static_cast<float>(_deviceH) : 1.f;
  return {box.x + static_cast<int>(std::lround(r.x * sx)), box.y + static_cast<int>(std::lround(r.y * sy)),
          std::max(1, static_cast<int>(std::lround(r.w * sx))), std::max(1, static_cast<int>(std::lround(r.h * sy)))};
}

void AppWindow::PollEvents() {
  // The input method's candidate list goes beside the caret of the field being edited.
  if (std::optional<Rect> area = TextInputArea::Get(); !_headless && area && area != _textArea) {
    PixelRect w = DeviceToWindow(*area);
    SDL_Rect rect{w.x, w.y, w.w, w.h};
    SDL_SetTextInputRect(&rect);
  }
  // Stored even when empty, so a field reopened at the same place counts as a change and its
  // rectangle goes to SDL again.
  _textArea = TextInputArea::Get();
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
}

void AppWindow::HandleEvent(const SDL_Event& e) {
  // SDL's mouse button events carry no modifier state, so it is read from the keyboard when the
  // event is handled. Key events bring their own.
  auto withMods = [](InputEvent ev) {
    SDL_Keymod mods = SDL_GetModState();
    ev.shift = (mods & KMOD_SHIFT) != 0;
    ev.ctrl = (mods & KMOD_CTRL) != 0;
    return ev;
  };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Only the release opens the menu. A right press falls through to the left-button test below
      // and is dropped there.
      if (e.button.button == SDL_BUTTON_RIGHT && e.type == SDL_MOUSEBUTTONUP) {
        // The secondary click opens a context menu (what a long press does on a phone).
        InputEvent ev;
        ev.type = InputType::ContextMenu;
        ev.position = WindowToDevice({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        InputQueue::Push(withMods(std::move(ev)));
        break;
      }
      if (e.button.button != SDL_BUTTON_LEFT) break;
      InputEvent ev;
      ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputType::PointerDown : InputType::PointerUp;
      ev.position = WindowToDevice({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      InputQueue::Push(withMods(std::move(ev)));
      break;
    }
    case SDL_MOUSEMOTION: {
      InputEvent ev;
      ev.type = InputType::PointerMove;
      ev.position = WindowToDevice({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      InputQueue::Push(std::move(ev));
      break;
    }
    case SDL_MOUSEWHEEL: {
      InputEvent ev;
      ev.type = InputType::Scroll;
      // A flipped wheel reports opposite signs, and this turns them back. A preciseY of 1.5
      // scrolls 72 pixels, or -72 when flipped.
      float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      ev.scroll = {e.wheel.preciseX * flip * kWheelStepPixels, e.wheel.preciseY * flip * kWheelStepPixels};
      ev.position = WindowToDevice({static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)});
      InputQueue::Push(std::move(ev));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const char* name = SDL_GetKeyName(e.key.keysym.sym);
      // Keys that SDL has no name for are dropped. Auto-repeat is not filtered, so a held key
      // gives further KeyDown events.
      if (!name || !*name) break;
      InputEvent ev;
      ev.type = e.type == SDL_KEYDOWN ? InputType::KeyDown : InputType::KeyUp;
      // The system back key (Android's, reported as AC Back) is the app's back, as Escape is.
      ev.key = e.key.keysym.sym == SDLK_AC_BACK ? "Back" : name;
      ev.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      // The command key of a Mac keyboard does what Ctrl does elsewhere (copy, paste, undo).
      ev.ctrl = (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
      ev.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      InputQueue::Push(std::move(ev));
      break;
    }
    case SDL_TEXTINPUT: {
      InputEvent ev;
      ev.type = InputType::TextInput;
      ev.text = e.text.text;
      InputQueue::Push(std::move(ev));
      break;
    }
    case SDL_TEXTEDITING: {
      // The input method's composition so far; committed text follows as SDL_TEXTINPUT.
      InputEvent ev;
      ev.type = InputType::TextEditing;
      ev.text = e.edit.text;
      ev.cursor = e.edit.start;
      InputQueue::Push(std::move(ev));
      break;
    }
    case SDL_TEXTEDITING_EXT: {
      // A composition longer than the fixed event buffer (asked for at start-up).
      InputEvent ev;
      ev.type = InputType::TextEditing;
      if (e.editExt.text) {
        ev.text = e.editExt.text;
        // The receiver owns this event's text and must free it, so a synthetic event needs text
        // from SDL's allocator and can be handled only once.
        SDL_free(e.editExt.text);
      }
      ev.cursor = e.editExt.start;
      InputQueue::Push(std::move(ev));
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          _minimized = true;
          Lifecycle::NotifyPause(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          // SDL also reports a restore when a maximised window returns to normal size; the flag
          // lets a resume through only after a pause.
          if (_minimized) {
            _minimized = false;
            Lifecycle::NotifyPause(false);
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Lifecycle::NotifyFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Lifecycle::NotifyFocus(false);
          break;
        // Closing the last window makes SDL send SDL_QUIT as well, so one click can request the
        // quit twice.
        case SDL_WINDOWEVENT_CLOSE:
          Lifecycle::RequestQuit();
          break;
        default:
          break;
      }
      break;
    case SDL_QUIT:
      Lifecycle::RequestQuit();
      break;
    default:
      break;
  }
}

}  // namespace engine
