#pragma once
// A picture (or a plain coloured rectangle when it has no sprite) filling the node's rectangle.
//
//  - Simple: the sprite stretched over the rectangle (or fitted inside it, keeping its aspect
//    ratio, with preserveAspect; the spare room is split by the pivot).
//  - Sliced: nine-slice drawing with the sprite's borders (Texture::border, or `border` here
//    when set), in sprite pixels; corners keep their size, edges and centre stretch; borders
//    shrink proportionally when the rectangle is smaller than they are. On an unrotated
//    image the slice edges fall on whole screen pixels, so the pieces meet without a seam.
//  - Filled: only a part of the picture, fillAmount 0..1 of it, growing horizontally,
//    vertically or radially (a clock-hand sweep over the full circle) from fillOrigin.
#include <optional>
#include <string>

#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class ImageType : uint8_t { Simple, Sliced, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
// Horizontal: Left / Right. Vertical: Bottom / Top. Radial360: Bottom, Right, Top, Left.
enum class FillOrigin : uint8_t { Left = 0, Right = 1, Bottom = 0, Top = 1 };
enum class RadialOrigin : uint8_t { Bottom = 0, Right = 1, Top = 2, Left = 3 };

class Image : public Clonable<Image, Graphic> {
 public:
  TexturePtr sprite;          // nullptr: a plain rectangle in `color`
  std::string spriteName;     // the name the sprite was loaded by (dumps, tools)
  ImageType type = ImageType::Simple;
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;         // see FillOrigin / RadialOrigin
  float fillAmount = 1;
  bool fillClockwise = true;  // radial fills
  bool fillCenter = true;     // sliced: draw the centre
  std::optional<SpriteBorder> border;  // overrides the sprite's own border

  std::string TypeName() const override { return "Image"; }

  void SetSprite(TexturePtr tex, std::string name = {}) {
    sprite = std::move(tex);
    spriteName = std::move(name);
  }
  // Sizes the node's rectangle to the sprite's native size in canvas units.
  void SetNativeSize();
  // The sprite's size in canvas units (0, 0 without a sprite).
  Vec2 NativeSize() const;

  void Populate(GraphicContext& ctx) const override;
};

}  // namespace engine
