#pragma once
// A scroll view: a viewport (default child "Viewport", which clips) showing a larger content
// node (default "Content", a child of the viewport) that the player drags, flings or scrolls
// with the wheel. The content position is the content's anchored position.
//
// Movement: Elastic lets the content be pulled past its ends and springs it back (over
// `elasticity` seconds); Clamped stops at the ends; Unrestricted has no ends. With inertia a
// released drag keeps moving, slowing by decelerationRate per second. Normalised positions
// run from 0 (bottom / left end shown) to 1 (top / right end shown).
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/node_ref.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

namespace engine {

enum class ScrollMovement : uint8_t { Unrestricted, Elastic, Clamped };

class ScrollView : public Clonable<ScrollView>, public IDragHandler, public IScrollHandler {
 public:
  NodeRef viewport{"Viewport"};  // empty path: the scroll view's own node
  NodeRef content{"Content"};
  bool horizontal = false;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;  // canvas units per wheel pixel

  // Normalised position, whenever the content moved or changed size.
  UiEvent<Vec2> onValueChanged;

  std::string TypeName() const override { return "ScrollView"; }

  Node* Content() const;
  Node* Viewport() const;
  Vec2 ContentSize() const;
  Vec2 ViewportSize() const;

  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 n);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float n);
  void SetVerticalNormalizedPosition(float n);

  Vec2 contentPosition() const;
  void SetContentPosition(Vec2 p);
  // Moves the content by `delta` (canvas units) without disturbing a drag in progress.
  void ShiftContent(Vec2 delta);
  Vec2 velocity() const { return _velocity; }
  void SetVelocity(Vec2 v) { _velocity = v; }
  void StopMovement() { _velocity = {}; }
  // Keyboard scrolling: by `pages` viewport heights less a little overlap (positive: shows
  // what lies above), clamped to the ends / to the top or bottom end.
  void ScrollPages(float pages);
  virtual void ScrollToEnd(bool top);
  bool IsDragging() const { return _dragging; }
  // Ends a drag in progress: moves of that pointer no longer scroll (a programmatic jump
  // would otherwise be undone by the next move).
  void CancelDrag() { _dragging = false; }

  void OnInitializeDrag(PointerEvent&) override { StopMovement(); }
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;
  void OnScroll(PointerEvent& e) override;

  void RemapAfterClone(const CloneMap& map) override {
    viewport.Remap(map);
    content.Remap(map);
  }

 protected:
  void Awake() override;
  void OnDisable() override;
  void LateUpdate() override;
  // Called after the content moved (drag, fling, wheel, setters); lists refresh their items.
  virtual void OnContentMoved() {}

  struct Bounds {
    Vec2 min, max;
    Vec2 size() const { return max - min; }
  };
  // In the viewport's own space; content smaller than the viewport counts as viewport-sized,
  // grown around the content's pivot.
  Bounds ContentBounds() const;
  Bounds ViewBounds() const;
  // How far the content (moved by `delta`) must move to sit within its ends.
  Vec2 CalculateOffset(Vec2 delta) const;
  // For recycling views: scrolls vertically only and hangs the content from the viewport's top
  // at full width. Returns the content, or nullptr (logged once through `warned`, naming the
  // view as `kind`) when the content or the viewport is missing.
  Node* PrepareVerticalContent(const char* kind, bool& warned);

 private:
  void NotifyIfChanged();
  bool _dragging = false;
  Vec2 _pointerStart;
  Vec2 _contentStart;
  Vec2 _velocity;
  Vec2 _prevPosition;
  Vec2 _prevContentSize;
  Vec2 _prevViewSize;
  bool _hasPrev = false;
};

}  // namespace engine
