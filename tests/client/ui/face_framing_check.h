#pragma once
// Checks that an avatar frame shows a card picture's face: for the card art the head spans
// about 30 % to 62 % of the picture's height, the eyes about 51 %, centred across.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/math.h"
#include "engine/scene/node.h"

namespace solvane::testing {

// Where a point of the picture node (fractions from its top-left) lands in the frame node
// (fractions from the frame's top-left); both unrotated.
inline engine::Vec2 PicturePointInFrame(const engine::Node& picture, const engine::Node& frame, float fx, float fy) {
  engine::Vec2 p[4], f[4];  // bl, tl, tr, br in root space, y up
  picture.RootCorners(p);
  frame.RootCorners(f);
  const engine::Vec2 at{p[1].x + (p[2].x - p[1].x) * fx, p[1].y - (p[1].y - p[0].y) * fy};
  return {(at.x - f[1].x) / (f[2].x - f[1].x), (f[1].y - at.y) / (f[1].y - f[0].y)};
}

inline void ExpectFaceFramed(const engine::Node& picture, const engine::Node& frame, const std::string& where) {
  struct Landmark {
    const char* name;
    float y;
  };
  for (Landmark l : {Landmark{"top of the head", 0.30f}, Landmark{"eyes", 0.51f}, Landmark{"chin", 0.62f}}) {
    const engine::Vec2 at = PicturePointInFrame(picture, frame, 0.5f, l.y);
    EXPECT_GT(at.y, 0.f) << where << ": the " << l.name << " is above the frame";
    EXPECT_LT(at.y, 1.f) << where << ": the " << l.name << " is below the frame";
    EXPECT_NEAR(at.x, 0.5f, 0.01f) << where << ": the face is not centred";
  }
  const engine::Vec2 eyes = PicturePointInFrame(picture, frame, 0.5f, 0.51f);
  EXPECT_GT(eyes.y, 0.4f) << where << ": the eyes sit too high";
  EXPECT_LT(eyes.y, 0.75f) << where << ": the eyes sit too low";
}

}  // namespace solvane::testing
