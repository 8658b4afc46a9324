#pragma once
// Input events as the platform window (or the automation runner) delivers them to the UI.
// Pointer positions are in screen pixels, origin top-left, y down — the UI's event system
// maps them to canvas space.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class InputType : uint8_t {
  PointerDown,
  PointerUp,
  PointerMove,
  Scroll,     // wheel: delta in `scroll` (pixels, y up positive)
  KeyDown,    // `key` holds the key name: "Return", "Escape", "Backspace", "Left", "A", …
  KeyUp,
  TextInput,  // `text` holds UTF-8 typed (committed) text
  TextEditing,  // an input method's pre-edit: `text` is the uncommitted composition (empty:
                // none), `cursor` the caret within it in characters
  ContextMenu,  // a secondary click (right button) at `position`
};

struct InputEvent {
  InputType type = InputType::PointerMove;
  Vec2 position;        // pixels (pointer events)
  Vec2 scroll;          // Scroll events
  int pointerId = 0;    // 0 = mouse / first finger
  std::string key;      // Key events
  std::string text;     // TextInput, TextEditing
  int cursor = 0;       // TextEditing
  bool shift = false, ctrl = false, alt = false;
};

// Where text is being edited: the focused input field's caret, in device pixels (origin
// top-left, y down), so the window can put an input method's candidate list beside it.
// Empty while no field has the focus. The UI sets it; the window reads it when it polls.
class TextInputArea {
 public:
  static void Set(std::optional<Rect> devicePixels);
  static std::optional<Rect> Get();
};

// Events queued for the next frame's dispatch. The window and automation push; the loop
// hands the batch to the UI's event system at the start of the frame.
class InputQueue {
 public:
  static void Push(InputEvent e);
  static std::vector<InputEvent> TakeAll();
};

}  // namespace engine
