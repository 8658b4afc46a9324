#pragma once
// Which part of a character's card picture an avatar shows: a square-ish crop around the
// face, chosen for the art, so every avatar (list rows, chat headers and cells, reward
// windows, the profile) frames the whole face rather than the top of the card.
//
// The crops are data: "Config/AvatarFraming" in the built-in resources gives a default for
// the card art and, under "Pictures", a crop per card picture name that needs its own:
//
//   {"Default": {"CenterX": 0.5, "CenterY": 0.455, "Width": 0.74},
//    "Pictures": {"avatar_Kira": {"CenterX": 0.5, "CenterY": 0.44, "Width": 0.8}}}
//
// CenterX / CenterY: the face's centre as fractions of the picture's width and height from
// its top-left corner; Width: the crop's width as a fraction of the picture's width (its
// height follows the frame's proportions). A missing or unreadable file, or a bad value,
// falls back to the built-in default (logged once per reason).
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {
class Image;
}

namespace solvane {

struct FaceCrop {
  float centerX = 0.5f;
  float centerY = 0.455f;
  float width = 0.74f;
  bool operator==(const FaceCrop&) const = default;
};

// Anchors of the picture's node inside its frame (fractions of the frame, y up) that show
// `crop` of a picture of `picture` pixels in a frame of `frame` canvas units. The crop is
// kept inside the picture: a face near an edge moves off centre rather than showing the
// frame's background. A frame without a size yet counts as square.
struct FaceAnchors {
  engine::Vec2 min, max;
};
FaceAnchors FaceAnchorsFor(const FaceCrop& crop, engine::Vec2 picture, engine::Vec2 frame);

// The crop for a card picture name, from the framing data.
FaceCrop FaceCropFor(const std::string& pictureName);

// Sets `face` as the sprite of `image` (the child of a clipping frame) and anchors the image
// so the picture's face crop fills its parent. A null face clears the sprite.
void ShowFaceInFrame(engine::Image& image, const engine::TexturePtr& face, const std::string& pictureName);

}  // namespace solvane
