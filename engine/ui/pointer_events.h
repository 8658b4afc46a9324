#pragma once
// Pointer events for components. Any component may implement these interfaces; the event
// system finds the nearest implementing component on the hit node or up its parent chain.
//
//  - IPointerHandler: press, release and click. The release goes to the component that took
//    the press; a click follows when the pointer is released over that same component and no
//    drag happened in between.
//  - IDragHandler: a drag starts once the pressed pointer has moved past a small threshold
//    and goes to the nearest drag handler of the press, which may be a different component
//    (a button inside a scroll view: the button gets the press, the scroll view the drag, and
//    the button no click).
//  - IScrollHandler: mouse wheel over the component.
//  - IContextMenuHandler: a secondary click (right button) over the component, or a press
//    held still for UiSystem::kLongPressSeconds (then the release clicks nothing).
#include "engine/core/math.h"

namespace engine {

class Node;

struct PointerEvent {
  int pointerId = 0;
  Vec2 position;        // screen pixels, origin top-left, y down
  Vec2 delta;           // screen pixels moved since the previous event of this pointer
  Vec2 pressPosition;   // screen pixels where the press began
  Vec2 canvasPosition;  // the position in the receiver's root canvas (canvas units, y up)
  Vec2 canvasDelta;     // `delta` in canvas units, y up
  Vec2 worldPosition;   // the position in world units (see UiSystem::ScreenToWorld)
  Vec2 scroll;          // wheel events: pixels, y up positive
  Node* pressNode = nullptr;  // the node hit by the press (nullptr: none)
  Node* hitNode = nullptr;    // the node under the pointer now
  bool dragging = false;
};

class IPointerHandler {
 public:
  virtual ~IPointerHandler() = default;
  virtual void OnPointerDown(PointerEvent&) {}
  virtual void OnPointerUp(PointerEvent&) {}
  virtual void OnPointerClick(PointerEvent&) {}
};

class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  // At the press, before any drag: a chance to stop running motion (scroll inertia).
  virtual void OnInitializeDrag(PointerEvent&) {}
  virtual void OnBeginDrag(PointerEvent&) {}
  virtual void OnDrag(PointerEvent&) = 0;
  virtual void OnEndDrag(PointerEvent&) {}
};

class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEvent&) = 0;
};

class IContextMenuHandler {
 public:
  virtual ~IContextMenuHandler() = default;
  virtual void OnContextMenu(PointerEvent&) = 0;
};

}  // namespace engine
