#pragma once
// A component that draws its own geometry (skeletal animations, custom shapes). The UI
// draw-list builder visits nodes in draw order and, for every active and enabled component
// that implements IDrawable, calls Populate after the node's own graphics.
#include <optional>

#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace engine {

class IDrawable {
 public:
  virtual ~IDrawable() = default;

  // Appends this component's triangles to `out`.
  //  - nodeToScreenPixels maps the node's own space (canvas units, origin at the node's pivot,
  //    y up) to screen pixels (origin top-left, y down): the builder's flip and scale included.
  //  - groupTint multiplies every vertex colour (the alpha of enclosing canvas groups).
  //  - clip, when set, is the scroll-view clip rectangle in pixels to pass to the draw list.
  // Must not change the scene tree.
  virtual void Populate(DrawList& out, const Affine2D& nodeToScreenPixels, Color groupTint,
                        std::optional<PixelRect> clip) const = 0;
};

}  // namespace engine
