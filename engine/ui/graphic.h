#pragma once
// Graphics: components that draw into their node's rectangle and can take pointer hits
// (Image, Text). The draw-list builder calls Populate for every enabled graphic of a visible
// node in draw order; the hit test asks the top-most graphic with raycastTarget set.
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/scene/component.h"
#include "engine/ui/pixel_bounds.h"

namespace engine {

// What a graphic needs to emit its geometry.
struct GraphicContext {
  DrawList& out;
  Affine2D toScreen;               // node space (canvas units, origin at the pivot, y up) → pixels
  Rect rect;                       // the node's rectangle in node space
  Vec2 pivot;
  float alpha = 1;                 // enclosing canvas groups
  std::optional<PixelRect> clip;   // pass to the draw list
  PixelBounds visible;             // screen ∩ clip: geometry outside may be dropped
  float scaleFactor = 1;           // screen pixels per canvas unit (text rasterisation)
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;
  Material material = Material::Normal;

  // A runtime colour multiplier owned by controls (a button's pressed / disabled tint); it is
  // not part of the designed colour and is not copied by clones.
  Color tint() const { return _tint; }
  void SetTint(Color c) { _tint = c; }
  // color × tint, the colour geometry is drawn with before group alpha.
  Color EffectiveColor() const { return color * _tint; }

  virtual void Populate(GraphicContext& ctx) const = 0;
  // The builder skips graphics whose rectangle lies outside the visible area; graphics that may
  // draw outside their rectangle (overflowing text) return false and cull themselves.
  virtual bool CullsByRect() const { return true; }

 protected:
  Graphic() = default;
  Graphic(const Graphic& o) : Component(o), color(o.color), raycastTarget(o.raycastTarget), material(o.material) {}

 private:
  Color _tint = Color::White();
};

}  // namespace engine
