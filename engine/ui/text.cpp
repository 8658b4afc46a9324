/*
 * Turns the component's fields into a TextStyle, has the TextEngine lay the string out, and emits
 * the resulting quads in screen space. Populate and DisplayedText share CurrentLayout, whose cache
 * compares the inputs on each call, so public fields can be changed directly without an
 * invalidation call. On a mismatch FittedLayout runs and fills both the layout and _shown, which
 * must stay a pair.
 */
#include "engine/ui/text.h"

#include "engine/scene/node.h"

namespace engine {

namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr float kFitSlack = 0.5f;  // units a layout may exceed its box by and still fit

// Byte offset of the start of the UTF-8 character after the one at i.
size_t NextChar(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

std::string WithoutTrailingSpace(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

TextStyle Text::Style() const {
  TextStyle s;
  s.fontSize = fontSize;
  Color c = EffectiveColor();
  // A fixed alpha keeps fades out of the cache key, so changing only the opacity does not force a
  // new layout.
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

// Lays out the full text first and returns it if it fits or may overflow. Otherwise a binary
// search over character counts finds the cut, which takes few layouts even for long texts.
std::shared_ptr<const TextLayout> Text::FittedLayout(const TextStyle& style, Vec2 box, float scale,
                                                     std::string* shown) const {
  TextEngine& engine = TextEngine::Instance();
  auto full = engine.Layout(text, style, box.x, scale);
  *shown = text;
  if (overflow != TextOverflow::Ellipsis || box.x <= 0 || !full) return full;
  const bool wrapped = style.wrap;
  auto fits = [&](const TextLayout& l) {
    // Width is checked for wrapped text too, since a single unbreakable word can be wider than the
    // box. Height is waived for one line, so something is shown even in a very low box.
    if (l.size.x > box.x + kFitSlack) return false;
    return !wrapped || l.LineCount() <= 1 || l.size.y <= box.y + kFitSlack;
  };
  if (fits(*full)) return full;
  // Cut the plain text: the longest prefix that still fits with the ellipsis after it.
  TextStyle plainStyle = style;
  // The tags are already stripped; parsing again could take a literal "<" in the remaining text
  // for markup.
  plainStyle.richText = false;
  const std::string plain = style.richText ? StripRichText(text) : text;
  std::vector<size_t> ends;  // byte offsets after each character
  for (size_t i = 0; i < plain.size(); i = NextChar(plain, i)) ends.push_back(NextChar(plain, i));
  auto candidate = [&](size_t chars) {
    return WithoutTrailingSpace(plain.substr(0, chars ? ends[chars - 1] : 0)) + kEllipsis;
  };
  size_t lo = 0, hi = ends.size();  // candidate(lo) is the best known; candidate(hi) does not fit
  // If 5 of 8 characters fit, mid goes 4 (fits), 6 (too long), 5 (fits), and the loop ends with lo
  // = 5. If none fit, lo stays 0 and the ellipsis stands alone.
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    auto l = engine.Layout(candidate(mid), plainStyle, box.x, scale);
    if (l && fits(*l)) lo = mid;
    else hi = mid;
  }
  *shown = candidate(lo);
  return engine.Layout(*shown, plainStyle, box.x, scale);
}

std::shared_ptr<const TextLayout> Text::CurrentLayout(float scaleFactor) const {
  Vec2 box = owner() ? owner()->Size() : Vec2{0, 0};
  // Height enters the key only for Ellipsis; otherwise resizing the box vertically keeps the
  // cached layout.
  CacheKey key{text, Style(), box.x, overflow == TextOverflow::Ellipsis ? box.y : -1, scaleFactor};
  if (!_layout || !(key == _key)) {
    _layout = FittedLayout(key.style, box, scaleFactor, &_shown);
    _key = std::move(key);
  }
  return _layout;
}

std::string Text::DisplayedText() const {
  if (overflow != TextOverflow::Ellipsis) return text;
  // Reusing the cached scale avoids replacing the layout that drawing uses.
  CurrentLayout(_layout ? _key.scale : 1.0f);
  return _shown;
}

void Text::Populate(GraphicContext& ctx) const {
  if (text.empty()) return;
  float alpha = EffectiveColor().a * ctx.alpha;
  if (alpha <= 0) return;
  auto layout = CurrentLayout(ctx.scaleFactor);
  if (!layout || layout->quads.empty()) return;
  const Rect& r = ctx.rect;
  float offY = 0;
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
    // Layout y runs down from the top while the rectangle's y runs up, hence the subtraction. In a
    // box 100 high, a middle-aligned layout of 40 has offY 30, so its first line starts 30 below
    // yMax.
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
