#pragma once
// Text layout and rasterisation over SDL2_ttf with a font fallback chain (Latin, CJK, colour
// emoji, and on demand any face the platform has for a character the chain lacks), rich-text
// tags and inline sprites. Runs are shaped per script and direction; paragraphs follow the
// bidirectional algorithm, and a right-to-left paragraph mirrors the horizontal alignment.
//
// Rich text tags: <color=red> <color=#a659ff> … </color>, <b> … </b>, <i> … </i>,
// <sprite name="emoji_3"> (an inline picture one line tall). Unknown or unbalanced tags are
// shown as the literal text, never dropped.
//
// Units: layout happens in canvas units (font size in units); glyphs are rasterised at
// `pixelsPerUnit` so text stays crisp at any window scale. Layouts are cached by their inputs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

struct TextStyle {
  float fontSize = 36;  // canvas units
  Color color = Color::White();
  bool bold = false;
  bool italic = false;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wrap = true;
  bool richText = true;
  float lineSpacing = 1.0f;  // multiple of the font's line height
  bool operator==(const TextStyle&) const = default;
};

// One run of rich text after tag parsing.
struct TextSpan {
  std::string text;        // UTF-8; empty for a sprite
  std::string spriteName;  // non-empty: an inline sprite
  Color color = Color::White();
  bool bold = false;
  bool italic = false;
  bool operator==(const TextSpan&) const = default;
};

// Splits rich text into spans starting from the style's colour, bold and italic.
std::vector<TextSpan> ParseRichText(std::string_view text, const TextStyle& base);
// The text without its recognised tags (what a screen reader or a dump would show).
std::string StripRichText(std::string_view text);

// One drawable piece of a layout, positioned in units from the layout box's top-left, y down.
struct TextQuad {
  TexturePtr texture;
  Rect rect;               // x, y = top-left corner (y down), w, h in units
  Vec2 uv0{0, 0}, uv1{1, 1};
  Color color;             // multiplied with the texture (glyph runs are white, sprites untinted)
};

// Lines are `lineHeight × lineSpacing` apart; the total height is one lineHeight plus that
// advance per further line. An empty text has no lines and a zero size.
struct TextLayout {
  std::vector<TextQuad> quads;
  Vec2 size;                      // widest line × total height, in units
  std::vector<float> lineWidths;  // units, one per line, trailing spaces excluded
  float lineHeight = 0;           // units: the primary font's line height (0: no usable font)
  int LineCount() const { return static_cast<int>(lineWidths.size()); }
};

// A font in the fallback chain: a file and the face index inside it (for .ttc collections).
struct FontFace {
  std::string path;
  int faceIndex = 0;
  // A fixed-size bitmap font (colour emoji): the strike nearest this pixel size is used and
  // its pictures are scaled to one line tall. Styles do not apply to it.
  int fixedPixelSize = 0;
  // Optional files for styled text (same face index); a style without a file is synthesised.
  std::string boldPath, italicPath, boldItalicPath;
  // CJK faces: the language whose glyph forms the face draws ("ja", "ko", "zh-cn", "zh-tw").
  std::string language;
};

// Main thread only. Fonts are opened once per (face, pixel size, style); laid-out texts and
// rasterised glyph runs are kept in bounded least-recently-used caches.
class TextEngine {
 public:
  static TextEngine& Instance();

  // Replaces the fallback chain: for every character the first face that has a glyph is used
  // (CJK characters: the first face tagged with the text's CJK language). `findMore`: faces
  // for characters the chain lacks are asked from the platform's font finder.
  void SetFontChain(std::vector<FontFace> chain, bool findMore = false);
  // The platform's starting chain (the main text face, a CJK face for CjkLanguage(), colour
  // emoji). What the platform lacks is logged and skipped.
  static std::vector<FontFace> DefaultChain();
  // The language Han characters are drawn for when a text has neither kana nor hangul
  // ("ja", "ko", "zh-cn", "zh-tw"); empty restores the user's preferred locales.
  void SetCjkLanguage(std::string language);
  const std::string& CjkLanguage() const;
  // Names → pictures for <sprite name="…">. An unknown name draws nothing and is logged once.
  void SetSpriteResolver(std::function<TexturePtr(std::string_view)> resolver);

  // Lays out text in a box `wrapWidth` units wide (<= 0, or style.wrap off: never wrap).
  // Horizontal alignment is applied within the box width when it is > 0, else within the
  // widest line; vertical alignment is the caller's (it knows the box height). Line breaks
  // depend only on the text, style and width, not on pixelsPerUnit. Never fails: a missing
  // font yields an empty layout with a logged error.
  std::shared_ptr<const TextLayout> Layout(std::string_view text, const TextStyle& style, float wrapWidth,
                                           float pixelsPerUnit = 1.0f);
  // Preferred size for the text: unwrapped width, and height when wrapped at `wrapWidth`.
  Vec2 PreferredSize(std::string_view text, const TextStyle& style, float wrapWidth);

  // Drops cached layouts and glyph textures (tests, memory pressure).
  void ClearCache();

  ~TextEngine();

 private:
  TextEngine();
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
