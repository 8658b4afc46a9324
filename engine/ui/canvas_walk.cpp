/*
 * Computes where a node lands on the screen and which alpha, flags and clip it inherits. A
 * CanvasFrame maps the root canvas to pixels, and StateOf starts from it and steps down to the
 * node: a parent's mask is applied, ChildState derives the child's geometry, then the child's
 * groups are added. CollectDrawRoots uses the same walk to give each separately drawn canvas its
 * starting state, and sorts the results.
 */
#include "engine/ui/canvas_walk.h"

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"

namespace engine::ui_detail {

// The negative vertical scale turns y-up canvas space into y-down pixels. With a canvas and screen
// both 1920 high, pivot 0.5 and scale 1, the vertical offset is 1920 - 960 = 960, so canvas y -960
// lands on pixel row 1920, the bottom edge.
CanvasFrame FrameForCanvasNode(const Node& canvasNode, float scaleFactor, Vec2 screen) {
  Vec2 size = canvasNode.Size();
  Vec2 pivot = canvasNode.rect().pivot;
  float sf = scaleFactor > 0 ? scaleFactor : 1;
  CanvasFrame f;
  f.canvasNode = &canvasNode;
  f.scaleFactor = sf;
  // Canvas space has its origin at the canvas pivot and y up; the canvas's lower-left corner
  // is the screen's bottom-left pixel corner.
  f.canvasToScreen = Affine2D{sf, 0, 0, -sf, pivot.x * size.x * sf, screen.y - pivot.y * size.y * sf};
  return f;
}

CanvasFrame FrameOf(const Node& node, Vec2 screen) {
  const Node* top = &node;
  Canvas* root = nullptr;
  for (const Node* n = &node; n; n = n->parent()) {
    top = n;
    if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) root = c;
  }
  if (root) return FrameForCanvasNode(root->node(), root->ScaleFactor(), screen);
  return FrameForCanvasNode(*top, 1, screen);
}

WalkState ChildState(const WalkState& parent, const Node& child) {
  const RectTransform& rt = child.rect();
  WalkState s = parent;
  s.size = rt.Size(parent.size);
  s.pivot = rt.pivot;
  Vec2 pos = rt.LocalPosition(parent.size, parent.pivot);
  // Without rotation or scaling the parent's axes carry over unchanged, so moving the origin
  // through the parent's matrix replaces the full matrix product.
  if (rt.rotation == 0 && rt.localScale.x == 1 && rt.localScale.y == 1) {
    const Affine2D& m = parent.toScreen;
    s.toScreen = m;
    s.toScreen.tx = m.a * pos.x + m.c * pos.y + m.tx;
    s.toScreen.ty = m.b * pos.x + m.d * pos.y + m.ty;
  } else {
    s.toScreen = parent.toScreen * Affine2D::TRS(pos, rt.rotation, rt.localScale);
  }
  return s;
}

void ApplyGroups(WalkState& s, const Node& node) {
  for (auto& c : node.components()) {
    auto* g = dynamic_cast<const CanvasGroup*>(c.get());
    if (!g || !g->enabled() || g->IsDestroying()) continue;
    // Below an inherited alpha of 0.5, a group with alpha 0.5 gives 0.25, but gives 0.5 when it
    // ignores its parents. It can likewise turn interaction and hit tests back on.
    if (g->ignoreParentGroups) {
      s.alpha = g->alpha;
      s.interactable = g->interactable;
      s.blocksRaycasts = g->blocksRaycasts;
    } else {
      s.alpha *= g->alpha;
      s.interactable = s.interactable && g->interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
    }
  }
}

void ApplyMask(WalkState& s, const Node& node) {
  auto* m = node.GetComponent<RectMask>();
  if (!m || !m->enabled()) return;
  PixelBounds b = PixelBounds::Of(s.toScreen, s.LocalRect());
  // Masks only intersect, so a nested mask can narrow the inherited clip but never widen it.
  s.clip = s.clip ? s.clip->Intersect(b) : b;
}

namespace {
// Groups strictly above `node`, walked upwards until one that ignores its parents.
void ApplyGroupsAbove(WalkState& s, const Node& node) {
  std::vector<const Node*> chain;
  for (const Node* n = node.parent(); n; n = n->parent()) chain.push_back(n);
  // Top-down, so that a group ignoring its parents resets what lies above it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ApplyGroups(s, **it);
}
}  // namespace

WalkState StateOf(const Node& node, const CanvasFrame& frame) {
  const Node* top = frame.canvasNode ? frame.canvasNode : &node;
  std::vector<const Node*> chain;  // node … up to (not including) the canvas node
  const Node* n = &node;
  for (; n && n != top; n = n->parent()) chain.push_back(n);
  // By now the chain holds every ancestor up to the tree's root. It is dropped so that the node
  // takes the frame's transform directly, with its own size and pivot.
  if (!n) {  // not below the frame's canvas: treat the node as its own top
    chain.clear();
    top = &node;
  }
  WalkState s;
  s.toScreen = frame.canvasToScreen;
  s.size = top->Size();
  s.pivot = top->rect().pivot;
  ApplyGroupsAbove(s, *top);
  ApplyGroups(s, *top);
  const Node* prev = top;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // The mask is applied one step late, just before descending from its node. Each ancestor's
    // mask from the canvas down therefore reaches the result, while the node's own stays out.
    ApplyMask(s, *prev);
    s = ChildState(s, **it);
    ApplyGroups(s, **it);
    prev = *it;
  }
  return s;
}

bool StartsSeparateCanvas(const Node& node) {
  auto* c = node.GetComponent<Canvas>();
  return c && c->enabled() && c->overrideSorting;
}

namespace {
// Builds a path that compares in tree order: scene rank, root index, then sibling indices
// downwards. Child 2 of child 0 of root 1 in the active scene collects 2, 0, 1, 0 and reverses it
// to 0, 1, 0, 2. An ancestor's key is a prefix of its descendants' keys, so it sorts first and an
// outer canvas precedes those nested in it.
std::vector<int> TreeKey(const Node& node) {
  std::vector<int> key;
  const Node* n = &node;
  for (; n->parent(); n = n->parent()) key.push_back(n->SiblingIndex());
  int rootIndex = 0, sceneRank = 3;
  if (Scene* sc = n->scene()) {
    auto& roots = sc->roots();
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == n) rootIndex = static_cast<int>(i);
    auto& sm = SceneManager::Instance();
    // The active scene ranks first, then the persistent one, then other scenes; a node without a
    // scene keeps rank 3 and comes last.
    sceneRank = sc == sm.ActiveScene() ? 0 : (sc == &sm.Persistent() ? 1 : 2);
  }
  key.push_back(rootIndex);
  key.push_back(sceneRank);
  std::reverse(key.begin(), key.end());
  return key;
}
}  // namespace

std::vector<DrawRoot> CollectDrawRoots(const std::vector<Canvas*>& canvases, Vec2 screen) {
  struct Entry {
    DrawRoot root;
    std::vector<int> key;
  };
  std::vector<Entry> entries;
  for (Canvas* c : canvases) {
    if (!c->IsActiveAndEnabled() || c->IsDestroying() || !c->DrawsSeparately()) continue;
    Canvas* rootCanvas = c->RootCanvas();
    Entry e;
    e.root.canvas = c;
    e.root.node = &c->node();
    // The frame comes from the root canvas even for a nested one, so the walk from root to nested
    // canvas passes on the transforms, groups and masks in between. Overriding the sorting changes
    // the drawing order, not this inheritance.
    e.root.frame = FrameForCanvasNode(rootCanvas->node(), rootCanvas->ScaleFactor(), screen);
    e.root.state = StateOf(c->node(), e.root.frame);
    e.root.sortingOrder = c->sortingOrder;
    e.key = TreeKey(c->node());
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.root.sortingOrder != b.root.sortingOrder) return a.root.sortingOrder < b.root.sortingOrder;
    return a.key < b.key;
  });
  std::vector<DrawRoot> out;
  out.reserve(entries.size());
  for (auto& e : entries) out.push_back(std::move(e.root));
  return out;
}

}  // namespace engine::ui_detail
