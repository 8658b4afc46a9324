/*
 * Checks how a face crop becomes the anchors that place a picture inside a frame. The first test
 * gives FaceAnchorsFor crops, frame sizes and a 727 x 1274 picture, maps the anchors back through
 * PictureAt and compares the result with expected picture points. The second runs on the screens
 * fixture and checks that one picture takes the shared crop while another has its own.
 */
#include "client/widgets/avatar_framing.h"

#include <gtest/gtest.h>

#include "screens_fixture.h"

using namespace solvane;

namespace {

constexpr engine::Vec2 kCard{727, 1274};

// The picture point at frame fractions (x, y up) given the anchors.
engine::Vec2 PictureAt(const FaceAnchors& a, engine::Vec2 frameFraction) {
  // Anchors can lie outside 0..1, since the picture may be larger than the frame. A crop 0.74 wide
  // centred at 0.5 makes the picture 1 / 0.74 = 1.351 frames wide, so min.x is about -0.176 and
  // the frame's left edge maps to 0.176 / 1.351 = 0.13.
  return {(frameFraction.x - a.min.x) / (a.max.x - a.min.x), (a.max.y - frameFraction.y) / (a.max.y - a.min.y)};
}

}  // namespace

TEST(AvatarFraming, TheCropsCentreFillsTheFrameAndStaysInsideThePicture) {
  struct Case {
    const char* what;
    FaceCrop crop;
    engine::Vec2 frame;
    engine::Vec2 centre;    // the picture point (fractions, from the top-left) at the frame's centre
    engine::Vec2 topLeft;   // the picture point at the frame's top-left corner
  };
  // Crop widths are fractions of the picture's width, so heights need the factor 727 / 1274. Near
  // the top, a 0.6 crop has a half height of 0.3 * 727 / 1274 = 0.171, which pushes its centre
  // from 0.05 down to 0.171.
  const Case cases[] = {
      {"square frame", {0.5f, 0.455f, 0.74f}, {160, 160}, {0.5f, 0.455f}, {0.13f, 0.455f - 0.37f * 727 / 1274}},
      {"bigger square frame, same crop", {0.5f, 0.455f, 0.74f}, {230, 230}, {0.5f, 0.455f}, {0.13f, 0.455f - 0.37f * 727 / 1274}},
      {"wide frame: the crop's height follows", {0.5f, 0.5f, 0.5f}, {200, 100}, {0.5f, 0.5f}, {0.25f, 0.5f - 0.125f * 727 / 1274}},
      {"face near the top: the crop moves down", {0.5f, 0.05f, 0.6f}, {100, 100}, {0.5f, 0.3f * 727 / 1274}, {0.2f, 0}},
      {"face near the left: the crop moves right", {0.1f, 0.5f, 0.6f}, {100, 100}, {0.3f, 0.5f}, {0, 0.5f - 0.3f * 727 / 1274}},
      {"crop wider than the picture: the whole width", {0.5f, 0.5f, 1.5f}, {100, 100}, {0.5f, 0.5f}, {0, 0.5f - 0.5f * 727 / 1274}},
  };
  for (const Case& c : cases) {
    const FaceAnchors a = FaceAnchorsFor(c.crop, kCard, c.frame);
    const engine::Vec2 centre = PictureAt(a, {0.5f, 0.5f}), topLeft = PictureAt(a, {0, 1});
    EXPECT_NEAR(centre.x, c.centre.x, 1e-4) << c.what;
    EXPECT_NEAR(centre.y, c.centre.y, 1e-4) << c.what;
    EXPECT_NEAR(topLeft.x, c.topLeft.x, 1e-4) << c.what;
    EXPECT_NEAR(topLeft.y, c.topLeft.y, 1e-4) << c.what;
    // The picture keeps its proportions: its size in frame units over its size in pixels
    // is the same across and down.
    const float across = (a.max.x - a.min.x) * c.frame.x / kCard.x, down = (a.max.y - a.min.y) * c.frame.y / kCard.y;
    EXPECT_NEAR(across, down, 1e-4) << c.what;
  }
  // A picture of zero size has no proportions to keep, so the edges read here are the frame's own.
  const FaceAnchors none = FaceAnchorsFor({}, {0, 0}, {100, 100});
  EXPECT_EQ(none.min.x, 0);
  EXPECT_EQ(none.max.y, 1);
  const FaceAnchors unsized = FaceAnchorsFor({}, kCard, {0, 0}), square = FaceAnchorsFor({}, kCard, {160, 160});
  EXPECT_NEAR(unsized.min.y, square.min.y, 1e-5) << "a frame not laid out yet counts as square";
  EXPECT_NEAR(unsized.max.x, square.max.x, 1e-5);
}

namespace {
class AvatarFramingData : public solvane::testing::ScreensFixture {};
}  // namespace

TEST_F(AvatarFramingData, CropsComeFromTheFramingData) {
  const FaceCrop standard = FaceCropFor("avatar_Mei");
  EXPECT_EQ(standard, (FaceCrop{0.5f, 0.455f, 0.74f})) << "pictures without an entry take the default";
  const FaceCrop kira = FaceCropFor("avatar_Kira");
  EXPECT_NE(kira, standard) << "the goggles on Kira's hair need a crop of their own";
  EXPECT_GT(kira.width, standard.width);
}
