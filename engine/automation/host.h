#pragma once
// What the scenario runner needs from the running app. The engine's application implements
// it over the scene tree, the UI toolkit and the renderer; an app with a window manager can
// refine the window queries.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace engine {
class Node;
}

namespace engine::automation {

class AutomationHost {
 public:
  virtual ~AutomationHost() = default;
  // The root node of a window by name, whether shown or hidden; nullptr when none exists.
  virtual Node* FindWindow(std::string_view name) = 0;
  // Registered and shown.
  virtual bool IsWindowShown(std::string_view name) = 0;
  // The node that would take a pointer press at a screen pixel (nullptr: nothing).
  virtual Node* HitTest(Vec2 screenPixel) = 0;
  // The centre of a node's rectangle in screen pixels (origin top-left, y down).
  virtual Vec2 ScreenCenter(Node& node) = 0;
  // Screen pixels per reference-canvas unit.
  virtual float PixelsPerCanvasUnit() = 0;
  // The text a node shows: its text or input field, else the first text below it.
  virtual std::optional<std::string> NodeText(Node& node) = 0;
  // Draws a frame and writes it as PNG. False with a logged reason on failure.
  virtual bool Screenshot(const std::string& path) = 0;
  // The scene tree as JSON (names, active flags, texts, rectangles).
  virtual std::string DumpTree() = 0;
  // Quits as the app quits (saving) and starts again on the same data folder.
  virtual void Restart() = 0;
};

}  // namespace engine::automation
