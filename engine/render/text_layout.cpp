/*
 * Turns a styled string into measured lines and, when the context has a rasterise callback, into
 * textured quads. Text becomes spans, then clusters with a font face each, then words and
 * stretches of spaces collected into lines; later stages read members filled by earlier ones, so
 * the order in Run is fixed. Measuring uses the font size alone and pixelsPerUnit enters only when
 * quads are made, which keeps line breaks the same at any scale. Pieces refer to clusters by
 * index, so the cluster list must not change once line breaking starts. The working members are
 * not reset, so a Builder serves one Run.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/unicode.h"

namespace engine {
namespace {

constexpr float kFitSlack = 1e-3f;  // units; absorbs float noise when a width is reused as the box

// Decides where lines may break. Normal clusters stick together as words, while Ideographic and
// Sprite ones allow a break on either side. AssignFaces later turns clusters drawn with a bitmap
// font into Ideographic.
enum class Kind : uint8_t { Normal, Ideographic, Space, Newline, Sprite };

// A user-perceived character: a base code point and the marks that belong to it.
struct Cluster {
  std::string text;
  char32_t base = 0;
  Kind kind = Kind::Normal;
  int face = 0;
  // Index into _spans, the source of colour, style and sprite name. A cluster never crosses a span
  // border.
  int span = 0;
  int regionalIndicators = 0;
  bool emojiPresentation = false, textPresentation = false;
};

// Consecutive clusters of one word drawn in one font, style and colour.
struct Piece {
  // Half-open range of indices into _clusters.
  uint32_t begin = 0, end = 0;  // cluster range
  int face = 0, style = 0;
  Color color;
  float width = 0;  // units
  TexturePtr sprite;  // null for an unknown sprite, which takes no room
  bool isSprite = false;
  bool space = false;
};

// A word or a stretch of spaces on a line, already measured.
struct LineItem {
  std::vector<Piece> pieces;
  float width = 0;
  bool space = false;
};

struct Line {
  std::vector<LineItem> items;
  float width = 0;  // without trailing spaces
};

int StyleBits(const TextSpan& s) { return (s.bold ? kStyleBold : 0) | (s.italic ? kStyleItalic : 0); }

class Builder {
 public:
  Builder(LayoutContext& ctx, const TextStyle& style, float wrapWidth, float ppu)
      : _ctx(ctx), _fonts(ctx.fonts), _style(style), _ppu(ppu),
        _wrap(style.wrap && wrapWidth > 0), _maxWidth(wrapWidth) {}

  TextLayout Run(std::string_view text) {
    TextLayout out;
    // Written as a negated comparison so that a NaN font size is refused too. The caller then gets
    // no lines and a lineHeight of 0.
    if (!ChoosePrimaryFace() || !(_style.fontSize > 0)) return out;
    _measurePx = std::clamp(static_cast<int>(std::lround(_style.fontSize)), 1, 4096);
    // Fonts are measured at a whole pixel size and the result is scaled back to the exact font
    // size. A size of 36.5 is measured at 37 and multiplied by 36.5 / 37. Above 4096 the measuring
    // size stays put and only this factor grows.
    _unitsPerPx = _style.fontSize / static_cast<float>(_measurePx);
    FaceMetrics m = _fonts.Metrics(_primary, 0, _measurePx);
    _lineHeight = static_cast<float>(m.lineSkip) * _unitsPerPx;
    _ascent = static_cast<float>(m.ascent) * _unitsPerPx;
    out.lineHeight = _lineHeight;

    if (_style.richText) {
      _spans = ParseRichText(text, _style);
    } else {
      TextSpan s;
      s.text = std::string(text);
      s.color = _style.color;
      s.bold = _style.bold;
      s.italic = _style.italic;
      _spans.push_back(std::move(s));
    }
    BuildClusters();
    AssignFaces();
    BreakLines();

    const float advance = _lineHeight * _style.lineSpacing;
    for (const Line& l : _lines) {
      out.lineWidths.push_back(l.width);
      out.size.x = std::max(out.size.x, l.width);
    }
    // The last line adds its plain height, without the spacing factor: three lines of 40 with a
    // spacing of 1.5 give 40 + 2 × 60 = 160.
    if (!_lines.empty()) out.size.y = _lineHeight + advance * static_cast<float>(_lines.size() - 1);
    // The box width is used for alignment even when wrapping is off, so unwrapped text can still
    // be centred or right-aligned in it.
    if (_ctx.rasterise) EmitQuads(out, _maxWidth > 0 ? _maxWidth : out.size.x, advance);
    return out;
  }

 private:
  // Takes the first usable face that is not a bitmap font, since its metrics set the line height
  // and baseline for the whole text.
  bool ChoosePrimaryFace() {
    for (int f = 0; f < _fonts.FaceCount(); ++f) {
      if (!_fonts.IsBitmap(f) && _fonts.Usable(f)) {
        _primary = f;
        return true;
      }
    }
    return false;
  }

  void BuildClusters() {
    bool joinNext = false;
    for (int si = 0; si < static_cast<int>(_spans.size()); ++si) {
      const TextSpan& span = _spans[si];
      if (!span.spriteName.empty()) {
        Cluster c;
        c.kind = Kind::Sprite;
        c.span = si;
        _clusters.push_back(std::move(c));
        joinNext = false;
        continue;
      }
      std::string_view s = span.text;
      size_t i = 0;
      while (i < s.size()) {
        char32_t ch = unicode::Next(s, i);
        if (ch == '\t') ch = ' ';
        // This also drops the '\r' of a "\r\n" pair, which leaves a single line break.
        if (ch < 0x20 && ch != '\n') continue;  // other control characters have no glyph
        if (ch == '\n') {
          Cluster c;
          c.kind = Kind::Newline;
          c.span = si;
          _clusters.push_back(std::move(c));
          joinNext = false;
          continue;
        }
        Cluster* last = _clusters.empty() ? nullptr : &_clusters.back();
        // Marks attach only within the same span and never to a space, newline or sprite. A mark
        // without a partner starts a cluster of its own.
        bool joinable = last && last->span == si && (last->kind == Kind::Normal || last->kind == Kind::Ideographic);
        // Two regional indicators form one flag. The count stops a third from joining, so four in
        // a row become two flags.
        bool pairsFlag = unicode::IsRegionalIndicator(ch) && joinable && last->regionalIndicators == 1;
        if (joinable && (joinNext || unicode::IsExtender(ch) || pairsFlag)) {
          unicode::Append(last->text, ch);
          if (pairsFlag) ++last->regionalIndicators;
          // These variation selectors ask for the emoji or the text look of the character before
          // them. AssignFaces passes the flags on when it picks a face.
          if (ch == 0xFE0F) last->emojiPresentation = true;
          if (ch == 0xFE0E) last->textPresentation = true;
          // After a zero-width joiner the next character joins whatever it is, which keeps a
          // multi-part emoji in one cluster that no line break can split.
          joinNext = unicode::IsZeroWidthJoiner(ch);
          continue;
        }
        joinNext = false;
        Cluster c;
        c.base = ch;
        c.span = si;
        c.kind = unicode::IsSpace(ch) ? Kind::Space : unicode::IsIdeographic(ch) ? Kind::Ideographic : Kind::Normal;
        c.regionalIndicators = unicode::IsRegionalIndicator(ch) ? 1 : 0;
        unicode::Append(c.text, ch);
        _clusters.push_back(std::move(c));
      }
    }
  }

  void AssignFaces() {
    int prev = _primary;
    for (Cluster& c : _clusters) {
      if (c.kind == Kind::Sprite || c.kind == Kind::Newline) continue;
      int face;
      if (c.kind == Kind::Space) {
        // Spaces take the text font around them; never the emoji strike (whose space is huge).
        face = !_fonts.IsBitmap(prev) && _fonts.Provides(prev, c.base) ? prev : _fonts.FaceFor(c.base, false, true);
      } else {
        face = _fonts.FaceFor(c.base, c.emojiPresentation, c.textPresentation);
        // Emoji break like ideographs: a line may end before or after each.
        if (face >= 0 && _fonts.IsBitmap(face)) c.kind = Kind::Ideographic;
      }
      c.face = face >= 0 ? face : _primary;  // nobody has it: the primary face's missing-glyph box
      prev = c.face;
    }
  }

  // At least one side must be an ideograph or a sprite, so two Normal clusters never part. The
  // character rules can still forbid the break. Sprites skip those rules because they have no base
  // character.
  bool BreakBetween(const Cluster& a, const Cluster& b) const {
    auto loose = [](const Cluster& c) { return c.kind == Kind::Ideographic || c.kind == Kind::Sprite; };
    if (!loose(a) && !loose(b)) return false;
    if (b.kind != Kind::Sprite && unicode::NoBreakBefore(b.base)) return false;
    if (a.kind != Kind::Sprite && unicode::NoBreakAfter(a.base)) return false;
    return true;
  }

  // Measures clusters [begin, end) as pieces.
  LineItem Measure(uint32_t begin, uint32_t end, bool space) {
    LineItem item;
    item.space = space;
    for (uint32_t k = begin; k < end; ++k) {
      const Cluster& c = _clusters[k];
      const TextSpan& span = _spans[c.span];
      if (c.kind == Kind::Sprite) {
        Piece p;
        p.begin = k;
        p.end = k + 1;
        p.color = span.color;
        p.isSprite = true;
        p.sprite = ResolveSprite(span.spriteName);
        // A sprite is one line tall and keeps its proportions: 64 × 32 pixels at a line height of
        // 40 is 80 units wide. An unknown sprite keeps width 0.
        if (p.sprite && p.sprite->height() > 0)
          p.width = _lineHeight * static_cast<float>(p.sprite->width()) / static_cast<float>(p.sprite->height());
        item.pieces.push_back(std::move(p));
        continue;
      }
      // Styles do not apply to bitmap faces, so bold and plain emoji get the same value and can
      // share a piece.
      int style = _fonts.IsBitmap(c.face) ? 0 : StyleBits(span);
      if (!item.pieces.empty()) {
        Piece& last = item.pieces.back();
        // Colour is ignored for spaces because they leave nothing visible, so spaces from
        // differently coloured spans can form one piece.
        if (!last.isSprite && last.face == c.face && last.style == style && (space || last.color == span.color)) {
          last.end = k + 1;
          continue;
        }
      }
      Piece p;
      p.begin = k;
      p.end = k + 1;
      p.face = c.face;
      p.style = style;
      p.color = span.color;
      p.space = space;
      item.pieces.push_back(std::move(p));
    }
    // Widths are taken only now, when the pieces are complete, because each is measured as one
    // string and not as a sum of characters.
    for (Piece& p : item.pieces) {
      if (!p.isSprite) p.width = TextWidth(p.face, p.style, PieceText(p));
      item.width += p.width;
    }
    return item;
  }

  std::string PieceText(const Piece& p) const {
    std::string s;
    for (uint32_t k = p.begin; k < p.end; ++k) s += _clusters[k].text;
    return s;
  }

  float TextWidth(int face, int style, std::string_view text) {
    // A bitmap face has one fixed size, so its width is scaled by the line height over the face's
    // height. A picture 136 wide in a face 128 high takes 42.5 units at a line height of 40.
    if (_fonts.IsBitmap(face)) {
      int h = _fonts.Metrics(face, 0, 0).height;
      return h > 0 ? static_cast<float>(_fonts.MeasurePx(face, 0, 0, text)) * _lineHeight / static_cast<float>(h) : 0.f;
    }
    return static_cast<float>(_fonts.MeasurePx(face, style, _measurePx, text)) * _unitsPerPx;
  }

  TexturePtr ResolveSprite(const std::string& name) {
    return _ctx.sprites ? _ctx.sprites(name) : nullptr;
  }

  // Greedy line filling over words and stretches of spaces. Spaces never start a wrap and
  // are dropped from the end of a line.
  void BreakLines() {
    const uint32_t n = static_cast<uint32_t>(_clusters.size());
    uint32_t k = 0;
    while (k < n) {
      const Cluster& c = _clusters[k];
      if (c.kind == Kind::Newline) {
        FinishLine();
        ++k;
        continue;
      }
      uint32_t end = k + 1;
      if (c.kind == Kind::Space) {
        while (end < n && _clusters[end].kind == Kind::Space) ++end;
        LineItem spaces = Measure(k, end, true);
        // The width is only pending: PlaceWord adds it to the line when a word follows, and
        // FinishLine discards it otherwise.
        _pendingSpace += spaces.width;
        _cur.items.push_back(std::move(spaces));
        k = end;
        continue;
      }
      // A word runs to the next space, newline or allowed break, so plain ideographic text yields
      // words of one character each.
      while (end < n && _clusters[end].kind != Kind::Space && _clusters[end].kind != Kind::Newline &&
             !BreakBetween(_clusters[end - 1], _clusters[end]))
        ++end;
      LineItem word = Measure(k, end, false);
      // The line is ended only if it already holds a word, otherwise leading spaces before a wide
      // word would leave a blank line. With a box of 100, content 70, pending space 10 and a word
      // of 30, the sum of 110 moves the word down. The next test then measures it against the new
      // line.
      if (_wrap && _hasWord && !Fits(word.width)) FinishLine();
      if (!_wrap || Fits(word.width))
        PlaceWord(std::move(word));
      else
        SplitLongWord(k, end);
      k = end;
    }
    // A text that ends in a newline ends with an empty line; an empty text has no lines.
    if (!_cur.items.empty() || (n > 0 && _clusters.back().kind == Kind::Newline)) FinishLine();
  }

  bool Fits(float width) const { return _content + _pendingSpace + width <= _maxWidth + kFitSlack; }

  void PlaceWord(LineItem word) {
    _content += _pendingSpace + word.width;
    _pendingSpace = 0;
    _hasWord = true;
    _cur.items.push_back(std::move(word));
  }

  void FinishLine() {
    while (!_cur.items.empty() && _cur.items.back().space) _cur.items.pop_back();
    // _content never includes pending spaces, so the width matches the items left after the
    // trailing spaces are removed.
    _cur.width = _content;
    _lines.push_back(std::move(_cur));
    _cur = Line{};
    _content = _pendingSpace = 0;
    _hasWord = false;
  }

  // A word wider than the line: as many characters as fit per line, at least one.
  void SplitLongWord(uint32_t begin, uint32_t end) {
    while (begin < end) {
      // Binary search for the longest prefix that fits, which relies on the width not shrinking as
      // characters are added. Ten characters of 30 units in a box of 100 go out as 3, 3, 3 and 1.
      uint32_t lo = 1, hi = end - begin, best = 0;
      while (lo <= hi) {
        uint32_t mid = (lo + hi) / 2;
        if (Fits(Measure(begin, begin + mid, false).width)) {
          best = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      if (best == 0 && _hasWord) {
        FinishLine();
        continue;
      }
      // Placing at least one character guarantees progress, so a box narrower than a single
      // character still ends the loop.
      best = std::max<uint32_t>(best, 1);
      PlaceWord(Measure(begin, begin + best, false));
      begin += best;
      // The last part leaves its line open so that following text can continue on it.
      if (begin < end) FinishLine();
    }
  }

  void EmitQuads(TextLayout& out, float box, float advance) {
    for (size_t li = 0; li < _lines.size(); ++li) {
      const Line& line = _lines[li];
      float x = 0;
      // A line wider than the box gets a negative start and sticks out: 140 units in a box of 100
      // start at -20 when centred and -40 when right-aligned.
      if (_style.hAlign == HAlign::Center) x = (box - line.width) / 2;
      if (_style.hAlign == HAlign::Right) x = box - line.width;
      const float top = advance * static_cast<float>(li);

      // Merge the line's pieces into runs: same font and style, same colour for visible text;
      // spaces join whatever surrounds them.
      struct RunAcc {
        // A face of -1 means no run is open. The ink flag turns true at the first visible piece,
        // and a run without it is thrown away, so spaces alone never make a texture.
        int face = -1, style = 0;
        Color color;
        bool ink = false;
        float x = 0, width = 0;
        std::string text;
      } run;
      auto flush = [&] {
        if (run.face >= 0 && run.ink) EmitRun(out, run.face, run.style, run.color, run.x, top, run.width, run.text);
        run = RunAcc{};
      };
      for (const LineItem& item : line.items) {
        for (const Piece& p : item.pieces) {
          if (p.isSprite) {
            // The open run must end here, or the text on both sides of the sprite would be drawn
            // as one picture across it.
            flush();
            if (p.sprite) {
              TextQuad q;
              q.texture = p.sprite;
              q.rect = {Snap(x), Snap(top), p.width, _lineHeight};
              q.color = {1, 1, 1, p.color.a};
              out.quads.push_back(std::move(q));
            }
            x += p.width;
            continue;
          }
          // Until a run has ink its colour is still open, so leading spaces take the colour of the
          // word after them. In a red "a", a space and a blue "b", the space stays with "a" and
          // "b" starts a new run.
          bool joins = run.face == p.face && run.style == p.style && (p.space || !run.ink || run.color == p.color);
          if (!joins) {
            flush();
            run.face = p.face;
            run.style = p.style;
            run.x = x;
          }
          if (!p.space && !run.ink) {
            run.ink = true;
            run.color = p.color;
          }
          run.text += PieceText(p);
          run.width += p.width;
          x += p.width;
        }
      }
      flush();
    }
  }

  // Rounds a position to a whole device pixel: at 1.5 pixels per unit, 10.5 units is 15.75 pixels,
  // which becomes 16, or about 10.67 units.
  float Snap(float units) const { return std::round(units * _ppu) / _ppu; }

  void EmitRun(TextLayout& out, int face, int style, Color color, float x, float top, float width,
               const std::string& text) {
    RunRequest req;
    req.face = face;
    req.style = style;
    req.text = text;
    TextQuad q;
    if (_fonts.IsBitmap(face)) {
      // The picture is requested at the line's height in device pixels, while the quad keeps the
      // measured width and line height, so rounding here does not move the text after it.
      req.targetHeight = std::max(1, static_cast<int>(std::lround(_lineHeight * _ppu)));
      q.texture = _ctx.rasterise(req);
      q.rect = {Snap(x), Snap(top), width, _lineHeight};
      q.color = {1, 1, 1, color.a};  // colour emoji keep their own colours
    } else {
      req.pixelSize = std::max(1, static_cast<int>(std::lround(_style.fontSize * _ppu)));
      q.texture = _ctx.rasterise(req);
      if (!q.texture) return;
      // Baselines line up across faces; the picture is drawn 1:1 at the target resolution.
      FaceMetrics m = _fonts.Metrics(face, style, req.pixelSize);
      // The picture's top lies its own face's ascent above the shared baseline. With a line ascent
      // of 40 units and a face ascent of 30 pixels at one pixel per unit, it starts 10 units below
      // the line's top.
      float baseline = top + _ascent;
      q.rect = {Snap(x), Snap(baseline - static_cast<float>(m.ascent) / _ppu),
                static_cast<float>(q.texture->width()) / _ppu, static_cast<float>(q.texture->height()) / _ppu};
      q.color = color;
    }
    if (q.texture) out.quads.push_back(std::move(q));
  }

  LayoutContext& _ctx;
  FontSet& _fonts;
  const TextStyle& _style;
  float _ppu;
  bool _wrap;
  float _maxWidth;
  int _primary = 0;
  int _measurePx = 1;
  float _unitsPerPx = 1;
  float _lineHeight = 0, _ascent = 0;
  std::vector<TextSpan> _spans;
  std::vector<Cluster> _clusters;
  std::vector<Line> _lines;
  // The line being filled.
  Line _cur;
  float _content = 0, _pendingSpace = 0;
  bool _hasWord = false;
};

}  // namespace

TextLayout BuildTextLayout(LayoutContext& ctx, std::string_view text, const TextStyle& style, float wrapWidth,
                           float pixelsPerUnit) {
  // Quad positions and sizes are divided by this scale, so zero, negative, NaN and infinite values
  // are replaced by 1 first.
  if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) pixelsPerUnit = 1.0f;
  Builder b(ctx, style, wrapWidth, pixelsPerUnit);
  return b.Run(text);
}

}  // namespace engine
