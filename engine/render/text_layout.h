#pragma once
// The layout pass behind TextEngine: rich spans → clusters → font runs → lines → quads.
// Geometry is measured at the font size in units (independent of pixelsPerUnit), so a text
// breaks into the same lines at every window scale and its preferred width always fits it;
// only the glyph pictures are rasterised at the target resolution.
#include <functional>
#include <string_view>

#include "engine/render/font_set.h"
#include "engine/render/text.h"

namespace engine {

// A glyph run to rasterise: white text (colour for bitmap faces) in one font.
struct RunRequest {
  int face = 0, style = 0, pixelSize = 0;
  std::string_view text;
  int targetHeight = 0;  // bitmap faces: the pixel height the picture is shrunk to
  Shaping shaping;       // script and direction (right-to-left text is in logical order)
};

struct LayoutContext {
  FontSet& fonts;
  const std::function<TexturePtr(std::string_view)>& sprites;  // may be empty
  // Returns the run's picture, or nullptr to skip it. Empty: measure only (no quads).
  std::function<TexturePtr(const RunRequest&)> rasterise;
};

// Never fails: with no usable font the layout is empty (the caller logs).
TextLayout BuildTextLayout(LayoutContext& ctx, std::string_view text, const TextStyle& style, float wrapWidth,
                           float pixelsPerUnit);

}  // namespace engine
