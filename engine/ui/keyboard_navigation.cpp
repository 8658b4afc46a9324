// Keyboard navigation: Tab order over the reachable input fields and buttons, the focus ring,
// and the keys that scroll lists (Page Up / Page Down / Home / End).
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/input_field.h"
#include "engine/ui/keyboard_navigation.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_system_state.h"

namespace engine {

namespace {

constexpr Color kFocusRingColor{0.23f, 0.51f, 0.96f, 1};  // a clear blue, visible on light and dark
constexpr float kFocusRingWidthPx = 4;
constexpr float kFocusRingGapPx = 3;

// Inactive or dying components are ruled out before the casts, and only input fields and buttons
// that accept input remain.
bool Focusable(Component& c) {
  if (!c.IsActiveAndEnabled() || c.IsDestroying()) return false;
  if (auto* f = dynamic_cast<InputField*>(&c)) return f->IsInteractable();
  if (auto* b = dynamic_cast<Button*>(&c)) return b->IsInteractable();
  return false;
}

void Collect(Node& node, std::vector<Component*>& out, std::unordered_set<const Node*>& seen) {
  // An inactive node cuts off its whole subtree. `seen` is shared across the draw roots, so a node
  // reached from two of them is listed once.
  if (!node.activeSelf() || node.IsDestroying() || !seen.insert(&node).second) return;
  for (auto& c : node.components())
    if (Focusable(*c)) out.push_back(c.get());
  for (auto& child : node.children()) Collect(*child, out, seen);
}

// Components of scrolling lists that the keys may move: those whose node is reachable.
void CollectScrollViews(Node& node, std::vector<ScrollView*>& out, std::unordered_set<const Node*>& seen) {
  if (!node.activeSelf() || node.IsDestroying() || !seen.insert(&node).second) return;
  if (auto* sv = node.GetComponent<ScrollView>(); sv && sv->IsActiveAndEnabled() && sv->vertical) out.push_back(sv);
  for (auto& child : node.children()) CollectScrollViews(*child, out, seen);
}

// The root counts as inside itself, and a null node, as from a hit test that found nothing, gives
// false.
bool Inside(const Node* n, const Node& root) {
  for (; n; n = n->parent())
    if (n == &root) return true;
  return false;
}

}  // namespace

// Tests only the centre: the topmost hit there must be the node or something under it. A button's
// own label passes, while a panel covering the centre makes the button unreachable.
bool UiSystem::IsReachable(const Node& node) {
  PixelBounds b = ScreenBounds(node);
  if (b.Empty()) return false;
  return Inside(HitTest(b.center()), node);
}

// Gathers candidates from all draw roots first, then drops those that are covered or off screen,
// and finally sorts the rest by their screen bounds into Tab order.
std::vector<Component*> UiSystem::Focusables() {
  RefreshCanvases();
  std::vector<Component*> all;
  std::unordered_set<const Node*> seen;
  for (auto& root : ui_detail::CollectDrawRoots(_s->canvases, _s->screen()))
    Collect(const_cast<Node&>(*root.node), all, seen);
  std::vector<Component*> reachable;
  for (Component* c : all)
    if (IsReachable(c->node())) reachable.push_back(c);
  return ui_detail::ReadingOrder(reachable, [this](Component* c) { return ScreenBounds(c->node()); });
}

bool UiSystem::MoveFocus(bool backwards) {
  auto list = Focusables();
  if (list.empty()) return false;
  Component* current = KeyFocus();
  auto it = std::find(list.begin(), list.end(), current);
  size_t n = list.size();
  size_t next;
  // No focus yet, or a focus that is no longer reachable, starts at the first control, or at the
  // last when going backwards.
  if (it == list.end()) next = backwards ? n - 1 : 0;
  else {
    size_t i = static_cast<size_t>(it - list.begin());
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: from 0 of 3,
    // backwards gives (0 + 3 - 1) % 3 = 2, and forwards from 2 gives 0.
    next = backwards ? (i + n - 1) % n : (i + 1) % n;
  }
  SetKeyFocus(list[next]);
  return true;
}

namespace ui_detail {

void DrawFocusRing(UiSystem& ui, DrawList& out) {
  // Must come before KeyFocus() is dereferenced on the next line.
  if (!ui.FocusRingVisible()) return;
  PixelBounds b = ui.ScreenBounds(ui.KeyFocus()->node());
  if (b.Empty()) return;
  float g = kFocusRingGapPx, w = kFocusRingWidthPx;
  // The ring lies wholly outside the control: for a left edge at 100 the band runs from 93 to 97,
  // leaving the gap of 3.
  float x0 = b.x0 - g - w, y0 = b.y0 - g - w, x1 = b.x1 + g + w, y1 = b.y1 + g + w;
  auto quad = [&](float ax, float ay, float bx, float by) {
    Vec2 c[4] = {{ax, ay}, {bx, ay}, {bx, by}, {ax, by}};
    out.AddQuad(WhiteTexture(), c, {0, 0}, {1, 1}, kFocusRingColor);
  };
  quad(x0, y0, x1, y0 + w);  // top
  quad(x0, y1 - w, x1, y1);  // bottom
  // The side bars stop short of the top and bottom bars, so no corner is drawn twice.
  quad(x0, y0 + w, x0 + w, y1 - w);  // left
  quad(x1 - w, y0 + w, x1, y1 - w);  // right
}

// Chooses one vertical list by falling back through three rules and scrolls it. Returns false when
// the key is not a scrolling key or no list can take it.
bool ScrollByKey(UiSystem& ui, UiSystem::State& s, const InputEvent& e) {
  const std::string& k = e.key;
  bool page = k == "PageUp" || k == "PageDown";
  bool end = k == "Home" || k == "End";
  if (!page && !end) return false;
  // The list under the mouse, else the one holding the focus, else the largest one shown.
  ScrollView* target = nullptr;
  // Walks up from the node under the pointer, so the innermost enabled vertical list wins over
  // those around it.
  if (s.hasPointer)
    for (Node* n = ui.HitTest(s.lastPointer); n && !target; n = n->parent())
      if (auto* sv = n->GetComponent<ScrollView>(); sv && sv->IsActiveAndEnabled() && sv->vertical) target = sv;
  if (!target)
    if (Component* f = ui.KeyFocus())
      for (Node* n = &f->node(); n && !target; n = n->parent())
        if (auto* sv = n->GetComponent<ScrollView>(); sv && sv->IsActiveAndEnabled() && sv->vertical) target = sv;
  if (!target) {
    std::vector<ScrollView*> views;
    std::unordered_set<const Node*> seen;
    for (auto& root : CollectDrawRoots(s.canvases, s.screen())) CollectScrollViews(const_cast<Node&>(*root.node), views, seen);
    // Starting at 0 with a strict comparison leaves out lists without area, and between equal ones
    // the first found stays.
    float best = 0;
    for (ScrollView* sv : views) {
      // The viewport is measured when there is one, because it is the part of the list that is
      // seen.
      Node* vp = sv->Viewport() ? sv->Viewport() : &sv->node();
      if (!ui.IsReachable(*vp)) continue;
      PixelBounds b = ui.ScreenBounds(*vp);
      float area = b.width() * b.height();
      if (area > best) best = area, target = sv;
    }
  }
  // A list that is blocked by its canvas group ends the search; no other list is tried in its
  // place.
  if (!target || !CanvasGroup::InteractableAt(target->node())) return false;
  // Positive pages go up and negative ones down, while ScrollToEnd takes true for the Home end.
  if (page) target->ScrollPages(k == "PageUp" ? 1.f : -1.f);
  else target->ScrollToEnd(k == "Home");
  return true;
}

}  // namespace ui_detail

}  // namespace engine
