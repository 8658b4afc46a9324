// The frame's draw list: every separately drawn canvas in sorting order, each walked parents
// before children, honouring canvas-group alpha and rect-mask clipping.
#include "engine/render/drawable.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_walk.h"
#include "engine/ui/graphic.h"
#include "engine/ui/keyboard_navigation.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_system_state.h"

namespace engine {

using ui_detail::WalkState;

namespace {

// One Builder serves the whole frame: BuildDrawList changes scaleFactor before each root, while
// the output list and screen bounds stay the same.
struct Builder {
  DrawList& out;
  PixelBounds screen;
  float scaleFactor = 1;

  // Expects s to include this node's canvas groups but not its mask. It is a copy, so the mask
  // added below never leaks to siblings.
  void Visit(const Node& node, WalkState s) {
    PixelBounds visible = s.clip ? screen.Intersect(*s.clip) : screen;
    if (visible.Empty()) return;  // clipped away entirely: nothing below can show
    std::optional<PixelRect> clip;
    if (s.clip) clip = s.clip->ToPixelRect();

    Rect local = s.LocalRect();
    // Zero alpha skips only this node's own drawing: a group below that ignores its parents may
    // still be visible.
    if (s.alpha > 0) {
      bool onScreen = PixelBounds::Of(s.toScreen, local).Overlaps(visible);
      for (auto& c : node.components()) {
        if (!c->enabled() || c->IsDestroying()) continue;
        if (auto* g = dynamic_cast<const Graphic*>(c.get())) {
          // Being off screen drops this graphic only; children are still visited because their
          // rects may lie outside this one.
          if (g->CullsByRect() && !onScreen) continue;
          GraphicContext ctx{out, s.toScreen, local, s.pivot, s.alpha, clip, visible, scaleFactor};
          g->Populate(ctx);
        }
      }
      // A second pass, so drawables follow the node's graphics whatever the component order.
      for (auto& c : node.components()) {
        if (!c->enabled() || c->IsDestroying()) continue;
        if (auto* d = dynamic_cast<const IDrawable*>(c.get())) d->Populate(out, s.toScreen, Color{1, 1, 1, s.alpha}, clip);
      }
    }

    auto& children = node.children();
    if (children.empty()) return;
    // Applied after the node has drawn, so a mask clips its children and not itself.
    ui_detail::ApplyMask(s, node);
    for (size_t i = 0; i < children.size(); ++i) {
      const Node& child = *children[i];
      // Separate canvases arrive as their own draw roots; visiting them here would draw them
      // twice.
      if (!child.activeSelf() || child.IsDestroying() || ui_detail::StartsSeparateCanvas(child)) continue;
      WalkState cs = ui_detail::ChildState(s, child);
      ui_detail::ApplyGroups(cs, child);
      Visit(child, cs);
    }
  }
};

}  // namespace

void UiSystem::BuildDrawList(DrawList& out) {
  RefreshCanvases();
  Builder b{out, PixelBounds{0, 0, static_cast<float>(_s->screenW), static_cast<float>(_s->screenH)}};
  for (auto& root : ui_detail::CollectDrawRoots(_s->canvases, _s->screen())) {
    b.scaleFactor = root.frame.scaleFactor;
    b.Visit(*root.node, root.state);
  }
  ui_detail::DrawFocusRing(*this, out);  // above everything: it marks where the keys go
}

}  // namespace engine
