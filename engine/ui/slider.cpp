/*
 * Keeps a value within its limits and mirrors it in the fill and handle. Pointer input is measured
 * along the track as a fraction from 0 to 1, flipped for reversed directions, and passed through
 * SetNormalizedValue to SetValue. That clamps it, refreshes the visuals and then notifies
 * listeners, who therefore see the visuals up to date.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {
bool Vertical(SliderDirection d) { return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom; }
bool Reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

void SetAxis(Vec2& v, bool vertical, float value) { (vertical ? v.y : v.x) = value; }
float Axis(Vec2 v, bool vertical) { return vertical ? v.y : v.x; }
}  // namespace

float Slider::Clamp(float v) const {
  // Ordering the limits first allows minValue to exceed maxValue, which std::clamp itself does not
  // permit.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  float nv = Clamp(v);
  if (nv == _value) {
    // The limits or direction may have changed although the value did not, so the visuals are
    // still refreshed.
    UpdateVisuals();
    return;
  }
  _value = nv;
  UpdateVisuals();
  onValueChanged.Invoke(_value);
}

void Slider::SetValueWithoutNotify(float v) {
  _value = Clamp(v);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // Equal limits would divide by zero.
  if (maxValue == minValue) return 0;
  return std::clamp((_value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }

bool Slider::IsInteractable() const { return interactable && owner() && CanvasGroup::InteractableAt(node()); }

void Slider::UpdateVisuals() {
  if (!owner()) return;
  bool vertical = Vertical(direction), reversed = Reversed(direction);
  float n = normalizedValue();
  if (Node* f = fill.Get(node())) {
    auto* img = f->GetComponent<Image>();
    if (img && img->type == ImageType::Filled) {
      img->fillAmount = n;
    } else {
      Vec2 aMin = f->rect().anchorMin, aMax = f->rect().anchorMax;
      // A reversed fill grows from the far end: at n = 0.25 it spans 0.75 to 1. The anchors across
      // the slider's axis stay as the layout set them.
      SetAxis(aMin, vertical, reversed ? 1 - n : 0);
      SetAxis(aMax, vertical, reversed ? 1 : n);
      if (aMin != f->rect().anchorMin || aMax != f->rect().anchorMax) {
        RectTransform& rt = f->rect();
        rt.anchorMin = aMin;
        rt.anchorMax = aMax;
      }
    }
  }
  if (Node* h = handle.Get(node())) {
    float at = reversed ? 1 - n : n;
    if (Axis(h->rect().anchorMin, vertical) != at || Axis(h->rect().anchorMax, vertical) != at) {
      RectTransform& rt = h->rect();
      SetAxis(rt.anchorMin, vertical, at);
      SetAxis(rt.anchorMax, vertical, at);
    }
  }
}

void Slider::SetFromPointer(const PointerEvent& e) {
  Node* track = owner();
  if (Node* h = handle.Get(node()); h && h->parent()) track = h->parent();
  else if (Node* f = fill.Get(node()); f && f->parent()) track = f->parent();
  auto local = UiSystem::Instance().ScreenToLocal(*track, e.position);
  if (!local) return;
  Rect r = track->LocalRect();
  bool vertical = Vertical(direction);
  float len = vertical ? r.h : r.w;
  if (len <= 0) return;
  // Subtracting the rectangle's origin makes this independent of the pivot: x = 50 on a track from
  // -100 to 100 gives 150 / 200 = 0.75, or 0.25 when reversed. Positions beyond the track clamp to
  // its ends.
  float n = vertical ? (local->y - r.y) / len : (local->x - r.x) / len;
  n = std::clamp(n, 0.f, 1.f);
  if (Reversed(direction)) n = 1 - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEvent& e) {
  if (IsInteractable()) SetFromPointer(e);
}

void Slider::OnDrag(PointerEvent& e) {
  // Checked on every move, so disabling the slider in mid-drag stops it following the pointer.
  if (IsInteractable()) SetFromPointer(e);
}

}  // namespace engine
