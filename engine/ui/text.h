#pragma once
// A text in the node's rectangle, laid out by the TextEngine: wrapped at the rectangle's
// width (when wrap is on), aligned horizontally and vertically inside it, rasterised at the
// canvas's scale factor so it stays crisp on any screen. Rich text (colour, bold, italic,
// inline sprites by name) is on by default. Text may overflow its rectangle; it is drawn
// anyway. Texts do not take pointer hits unless raycastTarget is set.
#include <memory>
#include <string>

#include "engine/render/text.h"
#include "engine/ui/graphic.h"

namespace engine {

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

  std::string TypeName() const override { return "Text"; }

  void SetText(std::string value) { text = std::move(value); }
  const std::string& GetText() const { return text; }

  // The style handed to the TextEngine (the colour's alpha is applied when drawing).
  TextStyle Style() const;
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
    float scale = -1;
    bool operator==(const CacheKey&) const = default;
  };
  mutable CacheKey _key;
  mutable std::shared_ptr<const TextLayout> _layout;
};

}  // namespace engine
