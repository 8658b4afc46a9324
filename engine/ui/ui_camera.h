#pragma once
// The UI camera: an orthographic view of the screen-space canvases, centred on the screen,
// `orthographicSize` world units from the centre to the top edge (5: the screen is 10 world
// units tall). World x grows to the right and y upwards; (0, 0) is the screen centre.
// Viewport points run from (0, 0) at the bottom-left to (1, 1) at the top-right.
#include "engine/core/math.h"

namespace engine {

struct UiCamera {
  float orthographicSize = 5;
  float screenWidth = 1080, screenHeight = 1920;  // pixels

  float Aspect() const { return screenHeight > 0 ? screenWidth / screenHeight : 1; }
  float WorldHeight() const { return orthographicSize * 2; }
  float WorldWidth() const { return WorldHeight() * Aspect(); }
  // World units per screen pixel.
  float WorldPerPixel() const { return screenHeight > 0 ? WorldHeight() / screenHeight : 0; }

  Vec2 WorldToViewportPoint(Vec2 w) const { return {w.x / WorldWidth() + 0.5f, w.y / WorldHeight() + 0.5f}; }
  Vec2 ViewportToWorldPoint(Vec2 v) const { return {(v.x - 0.5f) * WorldWidth(), (v.y - 0.5f) * WorldHeight()}; }
  // Screen pixels: origin top-left, y down.
  Vec2 WorldToScreenPoint(Vec2 w) const {
    Vec2 v = WorldToViewportPoint(w);
    return {v.x * screenWidth, (1 - v.y) * screenHeight};
  }
  Vec2 ScreenToWorldPoint(Vec2 px) const {
    return ViewportToWorldPoint({screenWidth > 0 ? px.x / screenWidth : 0, screenHeight > 0 ? 1 - px.y / screenHeight : 0});
  }
};

}  // namespace engine
