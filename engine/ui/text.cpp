/*
 * Turns a text component into glyph quads on the draw list. Populate asks CurrentLayout for the
 * laid-out quads, shifts them to the node's rectangle, maps them to the screen and adds those that
 * overlap the visible area. The preferred sizes are measured separately and leave the cached
 * layout alone.
 */
#include "engine/ui/text.h"

#include "engine/scene/node.h"

namespace engine {

TextStyle Text::Style() const {
  TextStyle s;
  s.fontSize = fontSize;
  Color c = EffectiveColor();
  // The style is part of the cache key, so keeping alpha out of it lets a text fade without a new
  // layout.
  c.a = 1;
  s.color = c;
  s.bold = bold;
  s.italic = italic;
  s.hAlign = hAlign;
  s.vAlign = vAlign;
  s.wrap = wrap;
  s.richText = richText;
  s.lineSpacing = lineSpacing;
  return s;
}

float Text::PreferredWidth() const {
  if (text.empty()) return 0;
  TextStyle s = Style();
  s.wrap = false;
  return TextEngine::Instance().PreferredSize(text, s, 0).x;
}

float Text::PreferredHeight() const {
  if (text.empty()) return 0;
  float width = (wrap && owner()) ? owner()->Size().x : 0;
  return TextEngine::Instance().PreferredSize(text, Style(), width).y;
}

std::shared_ptr<const TextLayout> Text::CurrentLayout(float scaleFactor) const {
  float width = owner() ? owner()->Size().x : 0;
  CacheKey key{text, Style(), width, scaleFactor};
  if (!_layout || !(key == _key)) {
    // Reads key.style, so it has to run before the key is moved into _key.
    _layout = TextEngine::Instance().Layout(text, key.style, width, scaleFactor);
    _key = std::move(key);
  }
  return _layout;
}

void Text::Populate(GraphicContext& ctx) const {
  if (text.empty()) return;
  float alpha = EffectiveColor().a * ctx.alpha;
  if (alpha <= 0) return;
  auto layout = CurrentLayout(ctx.scaleFactor);
  if (!layout || layout->quads.empty()) return;
  const Rect& r = ctx.rect;
  float offY = 0;
  // A layout 40 high in a rectangle 100 high moves down by 30. A taller layout gives a negative
  // offset and overflows equally above and below.
  if (vAlign == VAlign::Middle) offY = (r.h - layout->size.y) / 2;
  if (vAlign == VAlign::Bottom) offY = r.h - layout->size.y;
  float offX = 0;
  if (r.w <= 0) {  // no box to align in: the layout aligned within its widest line
    if (hAlign == HAlign::Center) offX = -layout->size.x / 2;
    if (hAlign == HAlign::Right) offX = -layout->size.x;
  }
  const Affine2D& m = ctx.toScreen;
  for (const TextQuad& q : layout->quads) {
    float x0 = r.x + offX + q.rect.x, x1 = x0 + q.rect.w;
    // Quad y grows downwards from the top edge while the node's y grows upwards, hence the
    // subtractions.
    float top = r.yMax() - offY - q.rect.y, bottom = top - q.rect.h;
    Vec2 corners[4] = {m.Apply({x0, top}), m.Apply({x1, top}), m.Apply({x1, bottom}), m.Apply({x0, bottom})};
    PixelBounds b = PixelBounds::Of(m, Rect{x0, bottom, x1 - x0, top - bottom});
    if (!b.Overlaps(ctx.visible)) continue;
    Color c = q.color;
    c.a *= alpha;
    ctx.out.AddQuad(q.texture ? q.texture : WhiteTexture(), corners, q.uv0, q.uv1, c, Material::Normal, ctx.clip);
  }
}

}  // namespace engine
