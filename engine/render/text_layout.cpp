#include "engine/render/text_layout.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/font_finder.h"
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
  int span = 0;
  int regionalIndicators = 0;
  bool emojiPresentation = false, textPresentation = false;
  uint32_t script = 0;       // packed ISO 15924 tag; 0: Latin, CJK, or the shaper's guess
  uint32_t bidiType = 0;     // FriBidiCharType of the base
  uint8_t level = 0;         // bidirectional embedding level (odd: right to left)
  bool paragraphRtl = false; // the paragraph it belongs to runs right to left
};

// Consecutive clusters of one word drawn in one font, style and colour.
struct Piece {
  uint32_t begin = 0, end = 0;  // cluster range
  int face = 0, style = 0;
  Color color;
  float width = 0;  // units
  TexturePtr sprite;  // null for an unknown sprite, which takes no room
  bool isSprite = false;
  bool space = false;
  Shaping shaping;
  uint8_t level = 0;
  uint32_t bidiType = 0;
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
  bool rtl = false; // its paragraph runs right to left
};

int StyleBits(const TextSpan& s) { return (s.bold ? kStyleBold : 0) | (s.italic ? kStyleItalic : 0); }

constexpr uint32_t kWeakScript = 0xFFFFFFFFu;

// The script a run is shaped for: Common and Inherited characters are weak (they take their
// neighbours' script); scripts the shaper handles alike without a hint are 0.
uint32_t ScriptOf(hb_unicode_funcs_t* funcs, char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 0 : kWeakScript;
  switch (hb_script_t s = hb_unicode_script(funcs, c)) {
    case HB_SCRIPT_COMMON: case HB_SCRIPT_INHERITED: case HB_SCRIPT_UNKNOWN: return kWeakScript;
    case HB_SCRIPT_LATIN: case HB_SCRIPT_HAN: case HB_SCRIPT_HIRAGANA: case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL: case HB_SCRIPT_BOPOMOFO: return 0;
    default: return static_cast<uint32_t>(hb_script_to_iso15924_tag(s));
  }
}

// Combining marks outside the Latin block (Arabic and Hebrew points, Indic and Thai vowel
// signs): they belong to the character before them.
bool IsScriptMark(char32_t c) {
  if (c < 0x0590) return false;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK: case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: return false;
  }
}

// Characters that can make a paragraph bidirectional: right-to-left scripts and the explicit
// direction controls. Text without any is laid out left to right without running the algorithm.
bool MayBeRtl(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x061C ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

class Builder {
 public:
  Builder(LayoutContext& ctx, const TextStyle& style, float wrapWidth, float ppu)
      : _ctx(ctx), _fonts(ctx.fonts), _style(style), _ppu(ppu),
        _wrap(style.wrap && wrapWidth > 0), _maxWidth(wrapWidth) {}

  TextLayout Run(std::string_view text) {
    TextLayout out;
    if (!ChoosePrimaryFace() || !(_style.fontSize > 0)) return out;
    _measurePx = std::clamp(static_cast<int>(std::lround(_style.fontSize)), 1, 4096);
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
    AssignScripts();
    ResolveBidi();
    BreakLines();

    const float advance = _lineHeight * _style.lineSpacing;
    for (const Line& l : _lines) {
      out.lineWidths.push_back(l.width);
      out.size.x = std::max(out.size.x, l.width);
    }
    if (!_lines.empty()) out.size.y = _lineHeight + advance * static_cast<float>(_lines.size() - 1);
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
    size_t bytes = 0;
    for (const TextSpan& span : _spans) bytes += span.text.size() + 1;
    _clusters.reserve(bytes);  // at most one cluster per byte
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
        bool joinable = last && last->span == si && (last->kind == Kind::Normal || last->kind == Kind::Ideographic);
        bool pairsFlag = unicode::IsRegionalIndicator(ch) && joinable && last->regionalIndicators == 1;
        if (joinable && (joinNext || unicode::IsExtender(ch) || IsScriptMark(ch) || pairsFlag)) {
          unicode::Append(last->text, ch);
          if (pairsFlag) ++last->regionalIndicators;
          if (ch == 0xFE0F) last->emojiPresentation = true;
          if (ch == 0xFE0E) last->textPresentation = true;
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
        _maxBase = std::max(_maxBase, ch);
        _clusters.push_back(std::move(c));
      }
    }
  }

  void AssignFaces() {
    // Kana and hangul (what tells the language of CJK text) all lie above U+1100.
    std::u32string wide;
    if (_maxBase >= 0x1100)
      for (const Cluster& c : _clusters)
        if (c.base >= 0x1100) wide.push_back(c.base);
    const std::string_view language = wide.empty() ? std::string_view(_fonts.CjkLanguage())
                                                   : CjkLanguageOf(wide, _fonts.CjkLanguage());
    int prev = _primary;
    for (Cluster& c : _clusters) {
      if (c.kind == Kind::Sprite || c.kind == Kind::Newline) continue;
      int face;
      if (c.kind == Kind::Space) {
        // Spaces take the text font around them; never the emoji strike (whose space is huge).
        face = !_fonts.IsBitmap(prev) && _fonts.Provides(prev, c.base) ? prev : _fonts.FaceFor(c.base, false, true);
      } else {
        face = _fonts.FaceFor(c.base, c.emojiPresentation, c.textPresentation, language);
        // Emoji break like ideographs: a line may end before or after each.
        if (face >= 0 && _fonts.IsBitmap(face)) c.kind = Kind::Ideographic;
      }
      c.face = face >= 0 ? face : _primary;  // nobody has it: the primary face's missing-glyph box
      prev = c.face;
    }
  }

  // Each cluster's script; weak ones take the script before them (at the start: after them).
  void AssignScripts() {
    if (_maxBase < 0x370) return;  // Latin and common characters only: every script stays 0
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    uint32_t last = kWeakScript;
    size_t leading = 0;
    for (size_t k = 0; k < _clusters.size(); ++k) {
      Cluster& c = _clusters[k];
      uint32_t s = c.kind == Kind::Normal || c.kind == Kind::Ideographic ? ScriptOf(funcs, c.base) : kWeakScript;
      if (s == kWeakScript) {
        c.script = last;
        continue;
      }
      c.script = last = s;
      for (; leading < k; ++leading) _clusters[leading].script = s;
      leading = k + 1;
    }
    for (Cluster& c : _clusters)
      if (c.script == kWeakScript) c.script = 0;
  }

  // Embedding levels per paragraph (between newlines) from the bidirectional algorithm; the
  // paragraph's direction comes from its first strong character.
  void ResolveBidi() {
    _bidi = _maxBase >= 0x0590 && std::any_of(_clusters.begin(), _clusters.end(), [](const Cluster& c) { return MayBeRtl(c.base); });
    if (!_bidi) return;
    size_t begin = 0;
    while (begin <= _clusters.size()) {
      size_t end = begin;
      while (end < _clusters.size() && _clusters[end].kind != Kind::Newline) ++end;
      const size_t n = end - begin;
      std::vector<FriBidiChar> chars(n);
      std::vector<FriBidiCharType> types(n);
      std::vector<FriBidiBracketType> brackets(n);
      std::vector<FriBidiLevel> levels(n, 0);
      for (size_t k = 0; k < n; ++k) {
        const Cluster& c = _clusters[begin + k];
        chars[k] = c.kind == Kind::Sprite ? 0xFFFC : c.base;
      }
      FriBidiParType direction = FRIBIDI_PAR_ON;
      if (n > 0) {
        const auto len = static_cast<FriBidiStrIndex>(n);
        fribidi_get_bidi_types(chars.data(), len, types.data());
        fribidi_get_bracket_types(chars.data(), len, types.data(), brackets.data());
        if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &direction, levels.data()))
          std::fill(levels.begin(), levels.end(), 0), direction = FRIBIDI_PAR_LTR;
      }
      const bool rtl = FRIBIDI_IS_RTL(direction);
      for (size_t k = 0; k < n; ++k) {
        Cluster& c = _clusters[begin + k];
        c.level = static_cast<uint8_t>(levels[k]);
        c.bidiType = types[k];
        c.paragraphRtl = rtl;
      }
      if (end < _clusters.size()) {
        _clusters[end].paragraphRtl = rtl;
        _clusters[end].level = rtl ? 1 : 0;
      }
      begin = end + 1;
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
        if (p.sprite && p.sprite->height() > 0)
          p.width = _lineHeight * static_cast<float>(p.sprite->width()) / static_cast<float>(p.sprite->height());
        item.pieces.push_back(std::move(p));
        continue;
      }
      int style = _fonts.IsBitmap(c.face) ? 0 : StyleBits(span);
      const Shaping shaping{c.script, (c.level & 1) != 0};
      if (!item.pieces.empty()) {
        Piece& last = item.pieces.back();
        if (!last.isSprite && last.face == c.face && last.style == style && last.shaping == shaping &&
            last.level == c.level && (space || last.color == span.color)) {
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
      p.shaping = shaping;
      p.level = c.level;
      p.bidiType = c.bidiType;
      item.pieces.push_back(std::move(p));
    }
    for (Piece& p : item.pieces) {
      if (!p.isSprite) p.width = TextWidth(p.face, p.style, PieceText(p), p.shaping);
      item.width += p.width;
    }
    return item;
  }

  std::string PieceText(const Piece& p) const {
    std::string s;
    for (uint32_t k = p.begin; k < p.end; ++k) s += _clusters[k].text;
    return s;
  }

  float TextWidth(int face, int style, std::string_view text, Shaping shaping) {
    if (_fonts.IsBitmap(face)) {
      int h = _fonts.Metrics(face, 0, 0).height;
      return h > 0 ? static_cast<float>(_fonts.MeasurePx(face, 0, 0, text)) * _lineHeight / static_cast<float>(h) : 0.f;
    }
    return static_cast<float>(_fonts.MeasurePx(face, style, _measurePx, text, shaping)) * _unitsPerPx;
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
      if (_cur.items.empty()) _cur.rtl = c.paragraphRtl;
      if (c.kind == Kind::Newline) {
        FinishLine();
        ++k;
        continue;
      }
      uint32_t end = k + 1;
      if (c.kind == Kind::Space) {
        while (end < n && _clusters[end].kind == Kind::Space) ++end;
        LineItem spaces = Measure(k, end, true);
        _pendingSpace += spaces.width;
        _cur.items.push_back(std::move(spaces));
        k = end;
        continue;
      }
      while (end < n && _clusters[end].kind != Kind::Space && _clusters[end].kind != Kind::Newline &&
             !BreakBetween(_clusters[end - 1], _clusters[end]))
        ++end;
      LineItem word = Measure(k, end, false);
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
    _cur.width = _content;
    const bool rtl = _cur.rtl;  // a wrapped paragraph goes on in the same direction
    _lines.push_back(std::move(_cur));
    _cur = Line{};
    _cur.rtl = rtl;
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
      // A right-to-left paragraph mirrors the alignment: its start is the right edge.
      HAlign align = _style.hAlign;
      if (line.rtl && align != HAlign::Center) align = align == HAlign::Left ? HAlign::Right : HAlign::Left;
      float x = 0;
      if (align == HAlign::Center) x = (box - line.width) / 2;
      if (align == HAlign::Right) x = box - line.width;
      const float top = advance * static_cast<float>(li);

      // Merge the line's pieces into runs: same font and style, same colour for visible text;
      // spaces join whatever surrounds them.
      struct RunAcc {
        int face = -1, style = 0;
        Color color;
        bool ink = false;
        float x = 0, width = 0;
        std::string text;
        Shaping shaping;
        uint8_t level = 0;
      } run;
      auto flush = [&] {
        if (run.face >= 0 && run.ink)
          EmitRun(out, run.face, run.style, run.color, run.x, top, run.width, run.text, run.shaping);
        run = RunAcc{};
      };
      for (const Piece* piece : VisualOrder(line)) {
        const Piece& p = *piece;
        {
          if (p.isSprite) {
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
          bool joins = run.face == p.face && run.style == p.style && run.shaping == p.shaping &&
                       run.level == p.level && (p.space || !run.ink || run.color == p.color);
          if (!joins) {
            flush();
            run.face = p.face;
            run.style = p.style;
            run.shaping = p.shaping;
            run.level = p.level;
            run.x = x;
          }
          if (!p.space && !run.ink) {
            run.ink = true;
            run.color = p.color;
          }
          // A right-to-left run is visited right to left; the shaper wants it in logical order.
          if (p.level & 1)
            run.text.insert(0, PieceText(p));
          else
            run.text += PieceText(p);
          run.width += p.width;
          x += p.width;
        }
      }
      flush();
    }
  }

  // The line's pieces left to right on screen: as stored (logical order) unless the text is
  // bidirectional, then reordered by FriBidi from their embedding levels.
  std::vector<const Piece*> VisualOrder(const Line& line) const {
    std::vector<const Piece*> pieces;
    for (const LineItem& item : line.items)
      for (const Piece& p : item.pieces) pieces.push_back(&p);
    if (!_bidi || pieces.empty()) return pieces;
    const auto n = static_cast<FriBidiStrIndex>(pieces.size());
    std::vector<FriBidiCharType> types(pieces.size());
    std::vector<FriBidiLevel> levels(pieces.size());
    std::vector<FriBidiStrIndex> map(pieces.size());
    for (FriBidiStrIndex i = 0; i < n; ++i) {
      types[i] = pieces[i]->isSprite ? FRIBIDI_TYPE_ON : pieces[i]->bidiType;
      levels[i] = static_cast<FriBidiLevel>(pieces[i]->level);
      map[i] = i;
    }
    if (!fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, line.rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR,
                              levels.data(), nullptr, map.data()))
      return pieces;
    std::vector<const Piece*> visual(pieces.size());
    for (FriBidiStrIndex i = 0; i < n; ++i) visual[i] = pieces[map[i]];
    return visual;
  }

  // Rounds a position to a whole device pixel: at 1.5 pixels per unit, 10.5 units is 15.75 pixels,
  // which becomes 16, or about 10.67 units.
  float Snap(float units) const { return std::round(units * _ppu) / _ppu; }

  void EmitRun(TextLayout& out, int face, int style, Color color, float x, float top, float width,
               const std::string& text, Shaping shaping) {
    RunRequest req;
    req.face = face;
    req.style = style;
    req.text = text;
    req.shaping = shaping;
    TextQuad q;
    if (_fonts.IsBitmap(face)) {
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
  bool _bidi = false;  // some paragraph may hold right-to-left text
  char32_t _maxBase = 0;  // the highest base character (fast paths for Latin text)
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
