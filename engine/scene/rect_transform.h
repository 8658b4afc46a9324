#pragma once
// The rectangle transform every node has, with the semantics layout designers know:
// anchors (min/max, fractions of the parent's rectangle), a pivot (fraction of the node's own
// rectangle), the anchored position (pivot offset from the anchor reference point), the size
// delta (size beyond the anchors' span), scale and rotation about the pivot. y is up.
#include "engine/core/math.h"

namespace engine {

struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  Vec2 localScale{1, 1};
  float rotation = 0;  // degrees, counter-clockwise, about the pivot

  // The node's size given its parent's size.
  Vec2 Size(Vec2 parentSize) const {
    return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
  }
  // Where the pivot sits in the parent's local space (origin at the parent's pivot).
  Vec2 LocalPosition(Vec2 parentSize, Vec2 parentPivot) const {
    Vec2 parentMin{-parentPivot.x * parentSize.x, -parentPivot.y * parentSize.y};
    Vec2 aMin = parentMin + anchorMin.Scale(parentSize);
    Vec2 aMax = parentMin + anchorMax.Scale(parentSize);
    Vec2 span = aMax - aMin;
    return aMin + span.Scale(pivot) + anchoredPosition;
  }
  // Moves the pivot to `p` in the parent's local space by changing the anchored position.
  void SetLocalPosition(Vec2 p, Vec2 parentSize, Vec2 parentPivot) {
    anchoredPosition = anchoredPosition + (p - LocalPosition(parentSize, parentPivot));
  }
  // Sets the size (for the given parent size) by changing the size delta.
  void SetSize(Vec2 size, Vec2 parentSize) {
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * parentSize.x,
                 size.y - (anchorMax.y - anchorMin.y) * parentSize.y};
  }
  // Stretch to fill the parent exactly.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }
};

}  // namespace engine
