#pragma once
// What the scenario runner needs from the running app. The engine's application implements
// it over the scene tree, the UI toolkit and the renderer; an app with a window manager can
// refine the window queries.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/time.h"

namespace engine {
class Node;
}

namespace engine::automation {

// Where a scenario goes on after `relaunch` or `kill`: the new process runs the script from
// `fromLine`, with the wall clock moved and the configuration overridden as far as the
// script had done before.
struct Continuation {
  int fromLine = 0;
  double clockShiftHours = 0;
  std::vector<std::pair<std::string, std::string>> config;  // `config KEY VALUE` so far, in order
};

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

  // The clock waits and time-outs count in: engine seconds, still running while the app is
  // in the background (its engine time stands still then).
  virtual double Now() { return Time().time; }
  // Replaces an input field's text at once, as a paste does. False when `node` has none.
  virtual bool SetFieldText(Node& node, const std::string& text) {
    (void)node, (void)text;
    return false;
  }
  // Focus lost and paused (true), or resumed and focused again (false).
  virtual void SetBackground(bool background) { (void)background; }
  // Overrides a configuration value; false with `why` when the key or value is not accepted.
  virtual bool SetConfig(const std::string& key, const std::string& value, std::string& why) {
    (void)key, (void)value;
    why = "this app takes no configuration values";
    return false;
  }
  // Stops or starts the test server ("stop" / "start") and returns once it is done; false
  // with `why` when no server control was given or it failed.
  virtual bool ControlServer(const std::string& action, std::string& why) {
    (void)action;
    why = "no server control (--server-control) was given";
    return false;
  }
  // Ends this process after the current frame — cleanly (saving, as a quit) or abruptly (no
  // saving, as when the system kills the app) — and starts the app again in a new process that
  // continues the script.
  virtual void Relaunch(const Continuation& next, bool clean) { (void)next, (void)clean; }
};

}  // namespace engine::automation
