/*
 * Turns the visible texts and buttons of one window into boxes in root space and compares them
 * with each other and with the strips outside the safe area. ParseCheck fills a static list of
 * permitted overlaps while the script is read; RunCheck later gathers the boxes through Collect
 * and looks each overlapping pair up in that list. The list lasts for the whole process until
 * ResetChecks, so all overlays must be parsed before the first check that relies on them runs.
 */
#include "engine/automation/overlap_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/platform/screen.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text.h"

namespace engine::automation {
namespace {

constexpr float kTolerance = 2;  // canvas units two rectangles may share along each axis

struct Overlay {
  std::string window, a, b, reason;
};

std::vector<Overlay>& Overlays() {
  static std::vector<Overlay> overlays;
  return overlays;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes the next word off the front of `rest` and leaves the remainder trimmed, so an empty `rest`
// afterwards means there were no more arguments.
std::string_view NextWord(std::string_view& rest) {
  rest = Trim(rest);
  size_t end = rest.find_first_of(" \t");
  std::string_view w = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : Trim(rest.substr(end));
  return w;
}

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 - x0 <= 0 || y1 - y0 <= 0; }
  // Boxes that do not touch give x1 < x0 or y1 < y0; Empty() and the tolerance tests read such
  // negative sizes as nothing shared.
  Box Cut(const Box& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
};

// The axis-aligned root-space bounds of a rectangle in the node's own space.
Box RootBounds(const Node& n, Rect local) {
  Affine2D m = n.LocalToRoot();
  Vec2 corners[4] = {m.Apply({local.x, local.y}), m.Apply({local.xMax(), local.y}), m.Apply({local.x, local.yMax()}),
                     m.Apply({local.xMax(), local.yMax()})};
  // Grown over all four corners because rotation can make any of them the outermost: a 10x10
  // square turned by 45 degrees gets a box of about 14x14.
  Box b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (Vec2 c : corners) {
    b.x0 = std::min(b.x0, c.x);
    b.y0 = std::min(b.y0, c.y);
    b.x1 = std::max(b.x1, c.x);
    b.y1 = std::max(b.y1, c.y);
  }
  return b;
}

// The part of a text's rectangle its lines fill, placed by its alignment (it may stick out
// of the rectangle: overflowing text is drawn too).
Rect FilledRect(const Text& t, Rect r) {
  float w = t.PreferredWidth(), h = t.PreferredHeight();
  // Wrapped lines cannot be wider than the rectangle. Unwrapped ones can: 140 units centred in a
  // rectangle from 0 to 100 start at (100 - 140) / 2 = -20 and end at 120.
  if (t.wrap) w = std::min(w, r.w);
  float x = t.hAlign == HAlign::Left ? r.x : t.hAlign == HAlign::Right ? r.xMax() - w : r.x + (r.w - w) / 2;
  float y = t.vAlign == VAlign::Top ? r.yMax() - h : t.vAlign == VAlign::Bottom ? r.y : r.y + (r.h - h) / 2;
  return {x, y, w, h};
}

struct Item {
  Node* node;
  std::string path;  // below the window
  Box box;
};

std::string PathBelow(const Node& n, const Node& window) {
  std::string path;
  // Walks up from the node and puts each name in front; the window's own name is left out, so the
  // window root itself yields an empty path.
  for (const Node* p = &n; p && p != &window; p = p->parent()) path = p->name() + (path.empty() ? "" : "/" + path);
  return path;
}

bool AtOrBelowNamed(const Node& n, const Node& window, std::string_view name) {
  for (const Node* p = &n; p && p != &window; p = p->parent())
    if (p->name() == name) return true;
  return false;
}

// Walks the subtree depth first. `clip` is passed by value, so a mask narrows the area for its own
// node and what lies below it, not for siblings. An inactive node or an empty clip ends the walk
// for the whole branch, while a transparent node is merely not recorded itself and its children
// are still visited.
void Collect(Node& n, Node& window, Box clip, std::vector<Item>& out) {
  if (!n.activeInHierarchy()) return;
  if (auto* mask = n.GetComponent<RectMask>(); mask && mask->enabled()) clip = clip.Cut(RootBounds(n, n.LocalRect()));
  if (clip.Empty()) return;
  const float alpha = CanvasGroup::AlphaAt(n);
  if (alpha > 0.01f) {
    std::optional<Box> box;
    // Visible text goes first: a node with both a text and a button is measured by its lines. When
    // the text is blank, disabled or transparent, the button's full rectangle counts instead.
    if (auto* t = n.GetComponent<Text>(); t && t->enabled() && t->color.a * alpha > 0.01f &&
                                           t->text.find_first_not_of(" \t\n") != std::string::npos) {
      box = RootBounds(n, FilledRect(*t, n.LocalRect()));
    } else if (auto* b = n.GetComponent<Button>(); b && b->enabled()) {
      box = RootBounds(n, n.LocalRect());
    }
    if (box) {
      Box cut = box->Cut(clip);
      if (!cut.Empty()) out.push_back({&n, PathBelow(n, window), cut});
    }
  }
  for (auto& child : n.children()) Collect(*child, window, clip, out);
}

// An overlay holds in either order and for whatever lies below the named nodes: with A = Badge and
// B = Icon, Badge/Count may overlap Icon/Label and the other way round. The search stops short of
// the window root, so the window's own name never matches.
const Overlay* DesignedOverlay(const std::string& window, const Item& a, const Item& b, Node& root) {
  for (const Overlay& o : Overlays()) {
    if (o.window != window) continue;
    bool ab = AtOrBelowNamed(*a.node, root, o.a) && AtOrBelowNamed(*b.node, root, o.b);
    bool ba = AtOrBelowNamed(*a.node, root, o.b) && AtOrBelowNamed(*b.node, root, o.a);
    if (ab || ba) return &o;
  }
  return nullptr;
}

std::string Describe(const Item& i) {
  char buf[96];
  std::snprintf(buf, sizeof buf, " [%.0f,%.0f %.0fx%.0f]", i.box.x0, i.box.y0, i.box.x1 - i.box.x0, i.box.y1 - i.box.y0);
  return i.path + buf;
}

// "WINDOW/NAME" → {WINDOW, NAME}; the name is the last segment.
bool SplitTarget(std::string_view s, std::string& window, std::string& name) {
  size_t slash = s.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= s.size()) return false;
  window = std::string(s.substr(0, slash));
  std::string_view rest = s.substr(slash + 1);
  // For "Shop/List/Row" the window is Shop and the name Row; the segments between are dropped,
  // because overlays match by node name and not by path.
  name = std::string(rest.substr(rest.find_last_of('/') == std::string_view::npos ? 0 : rest.find_last_of('/') + 1));
  return true;
}

}  // namespace

bool IsCheckCommand(std::string_view name) { return name == "allow-overlap" || name == "expect-no-overlap"; }

std::optional<std::string> ParseCheck(std::string_view name, std::string_view args) {
  std::string_view rest = args;
  if (name == "expect-no-overlap") {
    if (NextWord(rest).empty() || !rest.empty()) return "expected: expect-no-overlap WINDOW";
    return std::nullopt;
  }
  Overlay o;
  std::string w2;
  // The order matters: each NextWord call moves `rest` on, and || evaluates from left to right, so
  // after both targets `rest` holds the reason, which must not be empty.
  if (!SplitTarget(NextWord(rest), o.window, o.a) || !SplitTarget(NextWord(rest), w2, o.b) || o.window != w2 || rest.empty())
    return "expected: allow-overlap WINDOW/A WINDOW/B REASON (one window)";
  o.reason = std::string(rest);
  Overlays().push_back(std::move(o));
  return std::nullopt;
}

bool RunCheck(AutomationHost& host, std::string_view name, std::string_view args, std::string& why) {
  std::string_view rest = args;
  if (name == "allow-overlap") return true;  // recorded when the script was read
  const std::string window(NextWord(rest));
  Node* root = host.FindWindow(window);
  if (!root || !host.IsWindowShown(window)) {
    why = "the window is not shown";
    return false;
  }
  // The screen in root-canvas space: the root node's own rectangle.
  Node* top = root;
  while (top->parent()) top = top->parent();
  const Box screen = RootBounds(*top, top->LocalRect());
  std::vector<Item> items;
  Collect(*root, *root, screen, items);
  std::vector<std::string> pairs;
  // The screen's cut-outs (notch, gesture bar, rounded corners) hide and swallow what lies
  // under them: no text or button may reach into them.
  const ScreenRect safe = Screen::SafeArea();
  const float ppu = host.PixelsPerCanvasUnit() > 0 ? host.PixelsPerCanvasUnit() : 1.f;
  // Safe-area pixels are counted from the bottom. With a height of 2400, safe.y 60, safe.height
  // 2220 and 3 pixels per unit, the top strip is (2400 - 60 - 2220) / 3 = 40 units and the bottom
  // one 60 / 3 = 20. A strip of no height is skipped below as empty.
  const float topCut = static_cast<float>(Screen::Height() - safe.y - safe.height) / ppu;
  const float bottomCut = static_cast<float>(safe.y) / ppu;
  for (const Item& i : items) {
    for (auto [cut, where] : {std::pair{Box{screen.x0, screen.y1 - topCut, screen.x1, screen.y1}, "the top cut-out"},
                              std::pair{Box{screen.x0, screen.y0, screen.x1, screen.y0 + bottomCut}, "the bottom cut-out"}}) {
      Box shared = i.box.Cut(cut);
      if (!cut.Empty() && shared.x1 - shared.x0 > kTolerance && shared.y1 - shared.y0 > kTolerance)
        pairs.push_back(Describe(i) + " reaches into " + where);
    }
  }
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      const Item &a = items[i], &b = items[j];
      if (a.node->IsDescendantOf(b.node) || b.node->IsDescendantOf(a.node)) continue;
      Box shared = a.box.Cut(b.box);
      // Both axes must exceed the tolerance: boxes ending at x 100 and starting at x 98 share 2
      // and pass, while a start at 97 shares 3 and is reported if the heights also share more than
      // 2.
      if (shared.x1 - shared.x0 <= kTolerance || shared.y1 - shared.y0 <= kTolerance) continue;
      if (DesignedOverlay(window, a, b, *root)) continue;
      pairs.push_back(Describe(a) + " overlaps " + Describe(b));
    }
  if (pairs.empty()) return true;
  why = std::to_string(pairs.size()) + " overlap(s) in " + window + ":";
  for (const std::string& p : pairs) why += "\n  " + p;
  // Survey mode (contact sheets): report and go on.
  if (const char* only = std::getenv("SOLVANE_OVERLAP_REPORT_ONLY"); only && std::string_view(only) == "1") {
    std::fprintf(stderr, "%s\n", why.c_str());
    return true;
  }
  return false;
}

void ResetChecks() { Overlays().clear(); }

}  // namespace engine::automation
