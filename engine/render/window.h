#pragma once
// The desktop window the app runs in: a phone-shaped window showing the device screen
// (deviceWidth × deviceHeight device pixels) scaled down, resizable (the screen keeps its
// aspect, letterboxed) and high-DPI aware; or, headless, a hidden window on SDL's offscreen
// video driver. It turns SDL's events into engine input and lifecycle notifications.
// Main thread only; one window per process. Destroy a renderer drawing into the window before
// the window.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
  std::string title;     // the window's title bar
  std::string iconFile;  // a picture (PNG) for the window's icon; empty or unreadable: none
  int deviceWidth = 1080, deviceHeight = 1920;  // the device screen in pixels
  float scale = 0.45f;                          // window size = device size × scale (shrunk to fit the display)
  bool headless = false;
};

class AppWindow {
 public:
  // Starts SDL's video subsystem (headless: on the offscreen driver unless SDL_VIDEODRIVER
  // names another) and opens the window. nullptr, with a logged error, on failure.
  static std::unique_ptr<AppWindow> Create(const WindowOptions& options);
  ~AppWindow();
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;

  SDL_Window* sdlWindow() const { return _window; }
  bool headless() const { return _headless; }
  int deviceWidth() const { return _deviceW; }
  int deviceHeight() const { return _deviceH; }
  // A different device screen (profile switch): resizes the window to size × its scale.
  void SetDeviceSize(int width, int height);

  // Drains SDL's event queue: pointer, wheel, key and text events go to InputQueue with
  // positions in device pixels; minimise/restore, focus and close go to Lifecycle.
  void PollEvents();
  // Handles one event as PollEvents would (tests feed synthetic events through this).
  void HandleEvent(const SDL_Event& e);

  // Where the device screen sits in the window, in window points (SDL's mouse coordinates).
  PixelRect ScreenRectInWindow() const;
  // Window point → device pixel.
  Vec2 WindowToDevice(Vec2 windowPoint) const;
  // Device-pixel rectangle → window points (the text-input area handed to the input method).
  PixelRect DeviceToWindow(const Rect& devicePixels) const;

 private:
  AppWindow() = default;

  SDL_Window* _window = nullptr;
  bool _headless = false;
  bool _minimized = false;
  int _deviceW = 0, _deviceH = 0;
  float _scale = 0.45f;
  std::optional<Rect> _textArea;  // the text-input area last handed to SDL
};

}  // namespace engine
