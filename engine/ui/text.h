#pragma once
// A text in the node's rectangle, laid out by the TextEngine: wrapped at the rectangle's
// width (when wrap is on), aligned horizontally and vertically inside it, rasterised at the
// canvas's scale factor so it stays crisp on any screen. Rich text (colour, bold, italic,
// inline sprites by name) is on by default. Texts do not take pointer hits unless
// raycastTarget is set.
//
// Overflow: by default a text that does not fit its rectangle is drawn anyway, past its
// edges. With TextOverflow::Ellipsis it is cut to what fits and ends in "…": an unwrapped
// text at the rectangle's width, a wrapped one at the last line that fits its height (always
// at least one line). A cut rich text loses its tags (it is shown plain).
#include <memory>
#include <string>

#include "engine/render/text.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class TextOverflow : uint8_t { Overflow, Ellipsis };

class Text : public Clonable<Text, Graphic> {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 36;  // canvas units
  bool bold = false;
  bool italic = false;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wrap = true;
  bool richText = true;
  float lineSpacing = 1.0f;
  TextOverflow overflow = TextOverflow::Overflow;

  std::string TypeName() const override { return "Text"; }

  void SetText(std::string value) { text = std::move(value); }
  const std::string& GetText() const { return text; }

  // The style handed to the TextEngine (the colour's alpha is applied when drawing).
  TextStyle Style() const;
  // The text as drawn: `text`, or its shortened form ending in "…" when it is cut (plain).
  std::string DisplayedText() const;
  // The width the text needs on one line (longest line when it holds line breaks).
  float PreferredWidth() const;
  // The height the text needs wrapped at the rectangle's current width (unwrapped when wrap
  // is off). Grows by one line height per extra line.
  float PreferredHeight() const;
  Vec2 PreferredSize() const { return {PreferredWidth(), PreferredHeight()}; }
  // The layout as drawn at the given scale factor (cached while inputs stay the same).
  std::shared_ptr<const TextLayout> CurrentLayout(float scaleFactor) const;

  void Populate(GraphicContext& ctx) const override;
  bool CullsByRect() const override { return false; }

 private:
  struct CacheKey {
    std::string text;
    TextStyle style;
    float width = -1;
    float height = -1;
    float scale = -1;
    bool operator==(const CacheKey&) const = default;
  };
  // The layout of the text in a box of the rectangle's size, cut with "…" when it overflows
  // and overflow is Ellipsis; `shown` receives the text laid out.
  std::shared_ptr<const TextLayout> FittedLayout(const TextStyle& style, Vec2 box, float scale, std::string* shown) const;

  mutable CacheKey _key;
  mutable std::string _shown;  // the text of the cached layout
  mutable std::shared_ptr<const TextLayout> _layout;
};

}  // namespace engine
