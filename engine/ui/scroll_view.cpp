/*
 * Scrolls by writing one value, the content's anchoredPosition, and finds the ends by comparing
 * content and viewport bounds in the viewport's space. Drag, wheel and paging each build a wanted
 * position, correct it with CalculateOffset where the movement type has ends, and hand it to
 * SetContentPosition, which keeps locked axes still and calls OnContentMoved. LateUpdate carries
 * on what input left behind: it springs back or flings from _velocity, or samples the speed of a
 * running drag, and calls NotifyIfChanged last. That order matters, because NotifyIfChanged
 * overwrites the _prevPosition the speed is measured from.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/node.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Maps `n`'s own space into `ancestor`'s (identity when they are the same node).
Affine2D ToAncestor(const Node& n, const Node& ancestor) {
  Affine2D m;
  // Each outer transform is multiplied on the left, so a point passes through the innermost node
  // first. If `ancestor` is not above `n`, the walk runs on through the root.
  for (const Node* p = &n; p && p != &ancestor; p = p->parent())
    m = Affine2D::TRS(p->LocalPosition(), p->rect().rotation, p->rect().localScale) * m;
  return m;
}

// Turns an overshoot into the shorter distance shown, which grows ever more slowly and stays below
// viewSize. A pull of 100 in a view of 100 gives (1 - 1/1.55) * 100, about 35.5. The sign of the
// pull is kept.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * (overStretching < 0 ? -1.f : 1.f);
}

// One step of a critically damped spring; `e` approximates exp(-x), which keeps long frames
// stable. `velocity` carries over between calls, so each axis needs its own.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // The step went past the target: land exactly on it with no speed left, so the spring does not
  // swing back and forth.
  if ((originalTo - current > 0) == (output > originalTo)) {
    output = originalTo;
    velocity = dt > 0 ? (output - originalTo) / dt : 0;
  }
  return output;
}

float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

Node* ScrollView::Content() const { return owner() ? content.Get(node()) : nullptr; }
Node* ScrollView::Viewport() const { return owner() ? viewport.Get(node(), owner()) : nullptr; }

Vec2 ScrollView::ContentSize() const {
  Node* c = Content();
  return c ? c->Size() : Vec2{};
}

Vec2 ScrollView::ViewportSize() const {
  Node* v = Viewport();
  return v ? v->Size() : Vec2{};
}

void ScrollView::Awake() {
  if (Node* v = Viewport(); v && v != owner()) v->GetOrAddComponent<RectMask>();
}

void ScrollView::OnDisable() {
  _dragging = false;
  StopMovement();
}

ScrollView::Bounds ScrollView::ViewBounds() const {
  Node* v = Viewport();
  if (!v) return {};
  Rect r = v->LocalRect();
  return {{r.x, r.y}, {r.xMax(), r.yMax()}};
}

ScrollView::Bounds ScrollView::ContentBounds() const {
  Node* c = Content();
  Node* v = Viewport();
  if (!c || !v) return {};
  Affine2D m = ToAncestor(*c, *v);
  Rect r = c->LocalRect();
  // All four corners are mapped because the content may be rotated or scaled against the viewport;
  // the bounds are the upright box around them.
  Vec2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.x, r.yMax()}), m.Apply({r.xMax(), r.yMax()}), m.Apply({r.xMax(), r.y})};
  Bounds b{p[0], p[0]};
  for (auto& q : p) {
    b.min = {std::min(b.min.x, q.x), std::min(b.min.y, q.y)};
    b.max = {std::max(b.max.x, q.x), std::max(b.max.y, q.y)};
  }
  Vec2 view = ViewBounds().size();
  Vec2 pivot = c->rect().pivot;
  for (int axis = 0; axis < 2; ++axis) {
    // With a view of 100, content of 60 and pivot 1, the excess of 40 all goes below min. Short
    // content resting at the top then already counts as in place, and CalculateOffset leaves it
    // there.
    float excess = At(view, axis) - (At(b.max, axis) - At(b.min, axis));
    if (excess > 0) {
      At(b.min, axis) -= excess * At(pivot, axis);
      At(b.max, axis) += excess * (1 - At(pivot, axis));
    }
  }
  return b;
}

Vec2 ScrollView::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType == ScrollMovement::Unrestricted) return offset;
  Bounds b = ContentBounds();
  b.min = b.min + delta;
  b.max = b.max + delta;
  Bounds v = ViewBounds();
  if (horizontal) {
    if (b.min.x > v.min.x) offset.x = v.min.x - b.min.x;
    else if (b.max.x < v.max.x) offset.x = v.max.x - b.max.x;
  }
  // ContentBounds is at least as large as the view, so at most one edge per axis can lie inside
  // it. With the view at 0..100 and the content at -150..50, the top falls 50 short and offset.y
  // is +50.
  if (vertical) {
    if (b.max.y < v.max.y) offset.y = v.max.y - b.max.y;
    else if (b.min.y > v.min.y) offset.y = v.min.y - b.min.y;
  }
  return offset;
}

Vec2 ScrollView::contentPosition() const {
  Node* c = Content();
  return c ? c->rect().anchoredPosition : Vec2{};
}

void ScrollView::SetContentPosition(Vec2 p) {
  Node* c = Content();
  if (!c) return;
  Vec2 cur = c->rect().anchoredPosition;
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  // Stopping here on an unchanged position, or on a move along locked axes only, keeps
  // OnContentMoved to real moves.
  if (p == cur) return;
  c->rect().anchoredPosition = p;
  OnContentMoved();
}

// The drag's start and the last seen position move along with the content. Without the first, the
// next OnDrag would undo the shift: start 100, shift 40 and a finger moved by 10 must give 150,
// not 110. Without the second, the shift would be taken for drag speed and reported as a change.
// OnContentMoved is not called.
void ScrollView::ShiftContent(Vec2 delta) {
  Node* c = Content();
  if (!c || (delta.x == 0 && delta.y == 0)) return;
  c->rect().anchoredPosition = c->rect().anchoredPosition + delta;
  _contentStart = _contentStart + delta;
  _prevPosition = _prevPosition + delta;
}

Vec2 ScrollView::normalizedPosition() const {
  Bounds b = ContentBounds(), v = ViewBounds();
  Vec2 n;
  for (int axis = 0; axis < 2; ++axis) {
    // With the view at 0..100 and the content at -150..150, 200 units are hidden and the result is
    // (0 + 150) / 200 = 0.75. The branch below avoids dividing by almost nothing when all the
    // content fits.
    float hidden = At(b.size(), axis) - At(v.size(), axis);
    if (hidden <= 0.0001f)
      At(n, axis) = At(v.min, axis) > At(b.min, axis) + 0.0001f ? 1.f : 0.f;
    else
      At(n, axis) = (At(v.min, axis) - At(b.min, axis)) / hidden;
  }
  return n;
}

void ScrollView::SetNormalizedPosition(Vec2 n) {
  Node* c = Content();
  if (!c) return;
  Bounds b = ContentBounds(), v = ViewBounds();
  Vec2 pos = c->rect().anchoredPosition;
  for (int axis = 0; axis < 2; ++axis) {
    float hidden = At(b.size(), axis) - At(v.size(), axis);
    // The inverse of normalizedPosition: 0.75 with 200 hidden puts the content's min 150 below the
    // view's. `n` is not clamped, so values outside 0..1 reach past the ends.
    float newMin = At(v.min, axis) - At(n, axis) * std::max(0.f, hidden);
    At(pos, axis) += newMin - At(b.min, axis);
  }
  StopMovement();
  CancelDrag();
  SetContentPosition(pos);
}

void ScrollView::SetHorizontalNormalizedPosition(float n) { SetNormalizedPosition({n, normalizedPosition().y}); }
void ScrollView::SetVerticalNormalizedPosition(float n) { SetNormalizedPosition({normalizedPosition().x, n}); }

void ScrollView::OnBeginDrag(PointerEvent& e) {
  Node* v = Viewport();
  if (!v) return;
  // From the press, not from where the threshold was crossed: the content follows the finger.
  auto local = UiSystem::Instance().ScreenToLocal(*v, e.pressPosition);
  if (!local) return;
  _dragging = true;
  _pointerStart = *local;
  _contentStart = contentPosition();
}

void ScrollView::OnDrag(PointerEvent& e) {
  Node* v = Viewport();
  if (!_dragging || !v) return;
  auto local = UiSystem::Instance().ScreenToLocal(*v, e.position);
  if (!local) return;
  // Measured from the start of the drag, not from the last event, so damping does not pile up and
  // moving the finger back retraces the same path.
  Vec2 pos = _contentStart + (*local - _pointerStart);
  Vec2 offset = CalculateOffset(pos - contentPosition());
  pos = pos + offset;
  if (movementType == ScrollMovement::Elastic) {
    Vec2 view = ViewBounds().size();
    // `pos` now sits exactly at the end; taking off the damped offset puts it back beyond, by 35.5
    // for an offset of 100 in a view of 100.
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, view.x);
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, view.y);
  }
  SetContentPosition(pos);
}

void ScrollView::OnEndDrag(PointerEvent&) { _dragging = false; }

void ScrollView::OnScroll(PointerEvent& e) {
  float sf = owner() ? UiSystem::Instance().ScaleFactor(node()) : 1.f;
  // Dividing by the scale factor turns wheel pixels into canvas units: 30 pixels at scale 2 move
  // the content by 15.
  Vec2 d = e.scroll * (scrollSensitivity / (sf > 0 ? sf : 1));
  if (vertical && !horizontal) {
    if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal && !vertical) {
    // The sign flips so that wheel up shows what lies to the left: d.x becomes negative, and
    // subtracting it below moves the content right.
    if (std::fabs(d.y) > std::fabs(d.x)) d.x = -d.y;
    d.y = 0;
  }
  // Wheel up (positive y) shows what lies above: the content moves down.
  Vec2 pos = contentPosition() + Vec2{-d.x, -d.y};
  if (movementType != ScrollMovement::Unrestricted) pos = pos + CalculateOffset(pos - contentPosition());
  StopMovement();
  SetContentPosition(pos);
}

void ScrollView::ScrollPages(float pages) {
  constexpr float kPageOverlap = 0.9f;  // a page keeps a tenth of what was shown in view
  Vec2 d{0, ViewportSize().y * kPageOverlap * pages};
  Vec2 pos = contentPosition() + Vec2{0, -d.y};
  if (movementType != ScrollMovement::Unrestricted) pos = pos + CalculateOffset(pos - contentPosition());
  // A fling still running would otherwise carry the content away from the new position in the next
  // LateUpdate.
  StopMovement();
  SetContentPosition(pos);
}

void ScrollView::ScrollToEnd(bool top) {
  StopMovement();
  SetVerticalNormalizedPosition(top ? 1.f : 0.f);
}

void ScrollView::LateUpdate() {
  Node* c = Content();
  if (!c) return;
  float dt = static_cast<float>(Time().unscaledDeltaTime);
  if (dt > 0) {
    Vec2 offset = CalculateOffset({});
    Vec2 current = contentPosition();
    if (!_dragging && (offset != Vec2{} || _velocity != Vec2{})) {
      Vec2 pos = current;
      for (int axis = 0; axis < 2; ++axis) {
        float& vel = At(_velocity, axis);
        if (movementType == ScrollMovement::Elastic && At(offset, axis) != 0) {
          At(pos, axis) = SmoothDamp(At(current, axis), At(current, axis) + At(offset, axis), vel, elasticity, dt);
          if (std::fabs(vel) < 1) vel = 0;
        } else if (inertia) {
          // The power of dt makes the slowdown independent of frame rate: at 0.135, a speed of
          // 1000 drops to 135 after one second. Speeds under 1 are cut to 0 so that a fling comes
          // to rest.
          vel *= std::pow(decelerationRate, dt);
          if (std::fabs(vel) < 1) vel = 0;
          At(pos, axis) += vel * dt;
        } else {
          vel = 0;
        }
      }
      // The offset is taken relative to `current`, since the content has not been moved yet and
      // its bounds still describe the old position.
      if (movementType == ScrollMovement::Clamped) pos = pos + CalculateOffset(pos - current);
      SetContentPosition(pos);
    }
    if (_dragging && inertia && _hasPrev) {
      // Blending smooths uneven pointer events: at 60 frames per second each frame counts for a
      // sixth. Holding still before the release lets the speed fade, so no fling follows.
      Vec2 fresh = (contentPosition() - _prevPosition) / dt;
      _velocity = Lerp(_velocity, fresh, std::min(1.f, dt * 10));
    }
  }
  NotifyIfChanged();
}

// The first call only stores a baseline and tells no one. Values are stored before Invoke, so a
// listener that moves the content causes a fresh notification in a later frame instead of
// recursion.
void ScrollView::NotifyIfChanged() {
  Vec2 pos = contentPosition(), size = ContentSize(), view = ViewportSize();
  if (_hasPrev && pos == _prevPosition && size == _prevContentSize && view == _prevViewSize) return;
  bool first = !_hasPrev;
  _prevPosition = pos;
  _prevContentSize = size;
  _prevViewSize = view;
  _hasPrev = true;
  if (!first) onValueChanged.Invoke(normalizedPosition());
}

}  // namespace engine

namespace engine {

Node* ScrollView::PrepareVerticalContent(const char* kind, bool& warned) {
  Node* c = Content();
  if (!c || !Viewport()) {
    if (!warned) {
      Log::Error("{} '{}': no content node '{}' (or viewport '{}')", kind, node().Path(), content.path(), viewport.path());
      warned = true;
    }
    return nullptr;
  }
  horizontal = false;
  vertical = true;
  RectTransform& rt = c->rect();
  // Anchoring to both top corners with no extra width makes the content as wide as its parent, and
  // the top pivot keeps its upper edge fixed when its height changes. The height is left to the
  // caller.
  rt.anchorMin = {0, 1};
  rt.anchorMax = {1, 1};
  rt.pivot.y = 1;
  rt.sizeDelta.x = 0;
  return c;
}

}  // namespace engine
