#pragma once
// Internal to the UI system: the state a walk over a canvas tree carries from parent to
// child (transform to screen pixels, size, group alpha and flags, clip), shared by the
// draw-list builder, the hit test and the coordinate queries so all three agree.
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/pixel_bounds.h"

namespace engine {
class Canvas;
class Node;
}  // namespace engine

namespace engine::ui_detail {

// How one root canvas maps onto the screen.
struct CanvasFrame {
  const Node* canvasNode = nullptr;  // the root canvas's node (or the top of a canvas-less tree)
  float scaleFactor = 1;
  Affine2D canvasToScreen;
};

struct WalkState {
  Affine2D toScreen;  // node space → screen pixels
  Vec2 size;
  Vec2 pivot{0.5f, 0.5f};
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  std::optional<PixelBounds> clip;

  Rect LocalRect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
};

// A canvas drawn at its own sorting order, with the state its node starts from.
struct DrawRoot {
  Canvas* canvas = nullptr;
  const Node* node = nullptr;
  CanvasFrame frame;
  WalkState state;
  int sortingOrder = 0;
};

// The frame of a root canvas node with the given scale factor on a screen.
CanvasFrame FrameForCanvasNode(const Node& canvasNode, float scaleFactor, Vec2 screen);
// The frame of whatever canvas a node is drawn in (the top of its tree, scale 1, without one).
CanvasFrame FrameOf(const Node& node, Vec2 screen);
// A child's transform and size from its parent's state; alpha, flags and clip carry over.
WalkState ChildState(const WalkState& parent, const Node& child);
// The node's own canvas groups (applies to the node and everything below it).
void ApplyGroups(WalkState& s, const Node& node);
// The node's rect mask, for the state its children inherit.
void ApplyMask(WalkState& s, const Node& node);
// The full state of a node (its own groups applied, its mask not), walking down from the
// frame's canvas; groups above the canvas count too.
WalkState StateOf(const Node& node, const CanvasFrame& frame);
// A nested canvas with its own sorting order: its parent's walk skips it.
bool StartsSeparateCanvas(const Node& node);
// Every enabled canvas that draws separately, sorted by sorting order, ties in tree order.
std::vector<DrawRoot> CollectDrawRoots(const std::vector<Canvas*>& canvases, Vec2 screen);

}  // namespace engine::ui_detail
