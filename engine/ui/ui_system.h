#pragma once
// The UI system: one per process, main thread only. It knows the screen, keeps the canvases,
// converts between node, canvas, screen and world coordinates, routes the frame's input to
// the components under the pointer and builds the frame's draw list.
//
// The loop, each frame:
//   UiSystem::Instance().Dispatch(InputQueue::TakeAll());   // after polling input
//   ... scene Update / LateUpdate passes (scroll motion, list refresh, caret) ...
//   UiSystem::Instance().BuildDrawList(list);               // then render the list
//
// Coordinates: screen pixels have their origin at the top-left and y down (what the window
// and the renderer use); canvas units are a root canvas's own space (y up, origin at the
// canvas node's pivot, screen ÷ scale factor in size); world units are the UI camera's
// (UiCamera: the screen is WorldHeight() = 10 units tall, origin at the screen centre, y up),
// so world = canvas units × 10 ÷ canvas height.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/ui/pixel_bounds.h"
#include "engine/ui/ui_camera.h"

namespace engine {

class Canvas;
class Component;
class InputField;
class Node;

class UiSystem {
 public:
  static UiSystem& Instance();

  // ---- screen
  // The device screen in pixels (the window's device profile, or a test's). Resizes every root
  // canvas at once.
  void SetScreen(int widthPx, int heightPx);
  int ScreenWidth() const;
  int ScreenHeight() const;
  Vec2 ScreenSize() const;
  // Height of the on-screen keyboard in screen pixels; 0 while none is shown (always on the
  // desktop). The platform (or a test) reports it.
  float KeyboardHeight() const;
  void SetKeyboardHeight(float px);

  // ---- canvases
  // The root canvas above (or at) a node; nullptr when the node is not under a canvas.
  Canvas* RootCanvasOf(const Node& node) const;
  // The canvas app-wide measures refer to: the first root canvas (in draw order) carrying a
  // canvas scaler, else the first root canvas; nullptr when there is none.
  Canvas* PrimaryCanvas() const;
  // Screen pixels per canvas unit of the primary canvas (without one: a 1080-wide reference
  // canvas matched to the screen width).
  float ScaleFactor() const;
  // Screen pixels per canvas unit for a node's root canvas (1 outside any canvas).
  float ScaleFactor(const Node& node) const;
  // Re-sizes every root canvas to the screen now (done on every screen change, scaler
  // change, dispatch and draw; call it after writing scaler fields directly if sizes are read
  // before the next frame).
  void RefreshCanvases();

  // ---- node ↔ screen
  // Maps a node's own space (origin at its pivot) to screen pixels.
  Affine2D NodeToScreen(const Node& node) const;
  // The node's pivot in screen pixels.
  Vec2 ScreenPoint(const Node& node) const;
  // The centre of the node's rectangle in screen pixels.
  Vec2 ScreenCenter(const Node& node) const;
  // The axis-aligned screen bounds of the node's rectangle.
  PixelBounds ScreenBounds(const Node& node) const;
  // A screen point in the node's own space; empty when the node is scaled to nothing.
  std::optional<Vec2> ScreenToLocal(const Node& node, Vec2 px) const;
  // Canvas units of the root canvas of `node` ↔ screen pixels.
  Vec2 CanvasToScreen(const Node& node, Vec2 canvasPoint) const;
  Vec2 ScreenToCanvas(const Node& node, Vec2 px) const;
  // The node's pivot in its root canvas's space.
  Vec2 CanvasPosition(const Node& node) const;

  // ---- world units and the UI camera
  UiCamera Camera() const;
  // The camera's orthographic size (half the world height); 5 unless the boot scene sets it.
  void SetOrthographicSize(float halfHeight);
  Vec2 ScreenToWorld(Vec2 px) const;
  Vec2 WorldToScreen(Vec2 world) const;
  Vec2 WorldToViewport(Vec2 world) const;
  Vec2 ViewportToWorld(Vec2 viewport) const;
  // World units per canvas unit of the node's canvas (10 ÷ canvas height for the default camera).
  float WorldScale(const Node& node) const;
  // The node's pivot in world units; setting it moves the node (its anchored position).
  Vec2 WorldPosition(const Node& node) const;
  void SetWorldPosition(Node& node, Vec2 world);

  // ---- frame
  // Routes pointer, wheel, key and text events, in order.
  void Dispatch(const std::vector<InputEvent>& events);
  // Appends every visible canvas: root canvases and sorting-overriding nested canvases by
  // sorting order (ties in tree order), each drawn parents before children.
  void BuildDrawList(DrawList& out);
  // The node whose graphic would take a press at a screen pixel (the top-most drawn raycast
  // target); nullptr when nothing does.
  Node* HitTest(Vec2 px);

  // ---- keyboard
  // The focused input field; nullptr when none (or when a button has the focus).
  InputField* FocusedInputField() const;
  // Moves the keyboard focus to a field (nullptr clears it) without the focus ring, as a
  // press does. The field losing focus ends its edit.
  void SetFocus(InputField* field);
  // What has the keyboard focus: an input field or a button (reached with Tab); nullptr.
  Component* KeyFocus() const;
  // Focuses an input field or a button and shows the focus ring around it (keyboard
  // navigation); anything else clears the focus.
  void SetKeyFocus(Component* target);
  // Tab / Shift+Tab: the next (previous) focusable after the current one, in reading order
  // (rows top to bottom, left to right), among the interactable input fields and buttons a
  // press could reach now (a pop-up's controls, not those it covers). Wraps around; false
  // when there is nothing to focus.
  bool MoveFocus(bool backwards);
  // Those focusables, in that order.
  std::vector<Component*> Focusables();
  // Whether the focus ring is drawn (focus moved by the keyboard, not by a press).
  bool FocusRingVisible() const;
  // True when a press at the node's centre would land on it or inside it.
  bool IsReachable(const Node& node);
  // Keys nobody consumed (no focused field, or a key the field does not use): Escape for
  // "back", shortcuts. Returns an id for RemoveKeyListener.
  int AddKeyListener(std::function<void(const InputEvent&)> listener);
  void RemoveKeyListener(int id);
  // How long (seconds, unscaled) a pointer held still opens a context menu.
  static constexpr double kLongPressSeconds = 0.5;

  // ---- pointer settings
  // How far (screen pixels) a pressed pointer moves before a drag begins.
  float DragThreshold() const;
  void SetDragThreshold(float px);
  // True while the pointer is held down (any pointer).
  bool IsPointerDown() const;

  // Forgets pointer, focus and keyboard state and restores the default screen (tests).
  void Reset();

  // Canvases register themselves while enabled.
  void RegisterCanvas(Canvas* canvas);
  void UnregisterCanvas(Canvas* canvas);
  const std::vector<Canvas*>& Canvases() const;

  ~UiSystem();

  struct State;  // internal to the UI system's implementation files

 private:
  UiSystem();
  std::unique_ptr<State> _s;
};

}  // namespace engine
