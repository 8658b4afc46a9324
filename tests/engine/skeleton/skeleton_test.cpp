// Skeletons: loading our JSON format, posing bones over time, and the geometry drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_loader.h"

using namespace engine;

namespace {

// An arm: shoulder at (100, 0), elbow 50 along it, a hand 40 further; a body drawn behind.
// "wave" turns the shoulder to 90° and back over 2 s; "beats" exercises the other curves.
constexpr const char* kArm = R"({
  "name": "arm",
  "bones": [
    {"name": "root"},
    {"name": "shoulder", "parent": "root", "x": 100, "y": 0, "scaleX": 2, "scaleY": 2},
    {"name": "elbow", "parent": "shoulder", "x": 25, "rotation": 10},
    {"name": "hand", "parent": "elbow", "x": 20}
  ],
  "attachments": {
    "body": {"width": 40, "height": 20, "image": "body", "x": 5, "y": 10},
    "glove": {"width": 10, "height": 10},
    "mitten": {"width": 12, "height": 12, "image": "glove"},
    "fan": {"type": "mesh", "image": "body", "vertices": [0, 0, 10, 0, 10, 10, 0, 10],
            "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 0, 2, 3]}
  },
  "slots": [
    {"name": "body", "bone": "root", "attachment": "body", "color": "#ff8000"},
    {"name": "hand", "bone": "hand", "attachment": "glove"},
    {"name": "fan", "bone": "elbow", "attachment": "fan"},
    {"name": "empty", "bone": "root"}
  ],
  "animations": {
    "wave": {
      "bones": {"shoulder": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}, {"time": 2, "angle": 0}]}}
    },
    "beats": {
      "duration": 4,
      "bones": {
        "shoulder": {
          "rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 60, "curve": "OutQuad"},
                     {"time": 3, "angle": 0}],
          "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 2, "x": 10, "y": -20}],
          "scale": [{"time": 0, "x": 1.5, "y": 0.5}]
        }
      },
      "slots": {
        "body": {"color": [{"time": 0, "color": "#ffffff"}, {"time": 2, "color": "#00000000"}]},
        "hand": {"attachment": [{"time": 0, "name": "glove"}, {"time": 1, "name": "mitten"}, {"time": 2, "name": null}]}
      }
    }
  }
})";

// Collects error lines while alive.
struct LogCapture {
  std::vector<std::string> errors;
  LogCapture() {
    Log::SetStderr(false);
    // The sink holds this, so a capture must stay in its scope and can't be copied elsewhere while
    // active.
    Log::SetSink([this](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors.emplace_back(line);
    });
  }
  // The sink is cleared, not put back to what it was before, so captures can't be nested.
  ~LogCapture() {
    Log::SetSink(nullptr);
    Log::SetStderr(true);
  }
};

std::shared_ptr<SkeletonData> Arm() {
  // The resolver is set after loading and before anything is drawn. White textures leave the
  // vertex colours as the place where tints show.
  auto d = LoadSkeletonText(kArm, "arm.json");
  // Solid pictures of a known size: the draw tests need textures, not files.
  d->SetTextureResolver([](const std::string& image) { return MakeSolidTexture(4, 4, Color::White(), image); });
  return d;
}

// Members are initialised in the order they are declared, and each needs the one before it: the
// scene makes the node, and the node makes the component. The data is set last, in the constructor
// body.
struct Posed {
  Scene scene{"Skeleton"};
  Node* node = scene.CreateRoot("Arm");
  SkeletonAnimation* anim = node->AddComponent<SkeletonAnimation>();
  explicit Posed(std::shared_ptr<SkeletonData> d = Arm()) { anim->SetData(std::move(d)); }
};

constexpr float kDeg = 3.14159265358979f / 180.f;

}  // namespace

TEST(SkeletonLoad, ReadsBonesSlotsAttachmentsAndAnimations) {
  auto d = LoadSkeletonText(kArm, "arm.json");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->bones.size(), 4u);
  EXPECT_EQ(d->bones[0].parent, -1);
  // Parents are stored as indices into the bone list, with -1 for a root, not as names.
  EXPECT_EQ(d->bones[2].parent, d->FindBone("shoulder"));
  EXPECT_EQ(d->bones[1].scaleX, 2);
  EXPECT_EQ(d->bones[3].scaleY, 1) << "defaults";
  ASSERT_EQ(d->slots.size(), 4u);
  // #ff8000 is read as two hex digits per channel: ff = 255, 80 = 128, 00 = 0.
  EXPECT_EQ(d->slots[0].color, Color::FromBytes(255, 128, 0));
  // The slot named "empty" lists no attachment, which is stored as -1.
  EXPECT_EQ(d->slots[3].attachment, -1);
  const AttachmentData& glove = d->attachments[static_cast<size_t>(d->FindAttachment("glove"))];
  EXPECT_EQ(glove.image, "glove") << "the picture defaults to the attachment's name";
  const AttachmentData& fan = d->attachments[static_cast<size_t>(d->FindAttachment("fan"))];
  EXPECT_EQ(fan.type, AttachmentData::Type::Mesh);
  // The eight numbers in the JSON are x, y pairs, so they give 4 vertices; the six triangle
  // indices form two triangles.
  EXPECT_EQ(fan.vertices.size(), 4u);
  EXPECT_EQ(fan.triangles.size(), 6u);
  ASSERT_TRUE(d->FindAnimation("wave"));
  EXPECT_EQ(d->FindAnimation("wave")->duration, 2) << "defaults to the last key";
  // The last key of "beats" is at 3 s, but the duration written in the file wins, leaving a second
  // of held pose at the end.
  EXPECT_EQ(d->FindAnimation("beats")->duration, 4);
  EXPECT_EQ(d->FindAnimation("missing"), nullptr);
}

TEST(SkeletonLoad, MalformedInputIsRejectedNamingTheField) {
  // These two fragments are valid on their own, so a case built on them fails because of the part
  // it adds.
  const std::string bones = R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root"}])";
  const std::string atts = R"("attachments": {"box": {"width": 10, "height": 10}})";
  struct Case {
    std::string json;
    const char* field;
  };
  // Each case pairs broken input with the path the error must name, using dots for keys and [n]
  // for list entries. A parent must be listed before its child. With three vertices the valid
  // indices are 0 to 2, so the 3 in [0,1,3] fails as triangles[2]. The case with colour "red" has
  // no slots at all, so the unknown slot is reported before the colour is read.
  const Case cases[] = {
      {"{ \"bones\": [", "(top level)"},
      {"[]", "(top level)"},
      {R"({"slots": []})", "bones"},
      {R"({"bones": []})", "bones"},
      {R"({"bones": [{"parent": "x"}]})", "bones[0].name"},
      {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "bones[1].name"},
      {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "bones[0].parent"},
      {R"({"bones": [{"name": "a", "rotation": "90"}]})", "bones[0].rotation"},
      {"{" + bones + R"(, "slots": [{"name": "s", "bone": "leg"}]})", "slots[0].bone"},
      {"{" + bones + "," + atts + R"(, "slots": [{"name": "s", "bone": "arm", "attachment": "boxx"}]})",
       "slots[0].attachment"},
      {"{" + bones + R"(, "slots": [{"name": "s", "bone": "arm", "color": "#12"}]})", "slots[0].color"},
      {"{" + bones + R"(, "attachments": {"box": {"height": 10}}})", "attachments.box.width"},
      {"{" + bones + R"(, "attachments": {"box": {"width": 0, "height": 10}}})", "attachments.box.width"},
      {"{" + bones + R"(, "attachments": {"box": {"type": "spline"}}})", "attachments.box.type"},
      {"{" + bones +
           R"(, "attachments": {"m": {"type": "mesh", "vertices": [0,0, 1,0, 1,1], "uvs": [0,0, 1,0], "triangles": [0,1,2]}}})",
       "attachments.m.uvs"},
      {"{" + bones +
           R"(, "attachments": {"m": {"type": "mesh", "vertices": [0,0, 1,0, 1,1], "uvs": [0,0, 1,0, 1,1], "triangles": [0,1,3]}}})",
       "attachments.m.triangles[2]"},
      {"{" + bones + R"(, "animations": {"idle": {"bones": {"leg": {"rotate": [{"time": 0, "angle": 1}]}}}}})",
       "animations.idle.bones.leg"},
      {"{" + bones + R"(, "animations": {"idle": {"bones": {"arm": {"wiggle": [{"time": 0}]}}}}})",
       "animations.idle.bones.arm.wiggle"},
      {"{" + bones + R"(, "animations": {"idle": {"bones": {"arm": {"rotate": []}}}}})",
       "animations.idle.bones.arm.rotate"},
      {"{" + bones +
           R"(, "animations": {"idle": {"bones": {"arm": {"rotate": [{"time": 1, "angle": 0}, {"time": 0.5, "angle": 1}]}}}}})",
       "animations.idle.bones.arm.rotate[1].time"},
      {"{" + bones + R"(, "animations": {"idle": {"bones": {"arm": {"rotate": [{"time": 0}]}}}}})",
       "animations.idle.bones.arm.rotate[0].angle"},
      {"{" + bones +
           R"(, "animations": {"idle": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0, "curve": "wobble"}]}}}}})",
       "animations.idle.bones.arm.rotate[0].curve"},
      {"{" + bones + R"(, "animations": {"idle": {"slots": {"s": {"color": [{"time": 0, "color": "red"}]}}}}})",
       "animations.idle.slots.s"},
      {"{" + bones + "," + atts +
           R"(, "slots": [{"name": "s", "bone": "arm"}], "animations": {"idle": {"slots": {"s": {"attachment": [{"time": 0, "name": "lid"}]}}}}})",
       "animations.idle.slots.s.attachment[0].name"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the count at one error per input; a second line would mean
    // that loading went on after the first problem.
    LogCapture log;
    EXPECT_EQ(LoadSkeletonText(c.json, "bad.json"), nullptr) << c.json;
    ASSERT_EQ(log.errors.size(), 1u) << c.json;
    EXPECT_NE(log.errors[0].find("bad.json"), std::string::npos) << log.errors[0];
    // The colon marks the end of the path, so an error for "bones[0].name" can't pass as one for
    // "bones".
    EXPECT_NE(log.errors[0].find(std::string(c.field) + ":"), std::string::npos)
        << "expected field " << c.field << " in: " << log.errors[0];
  }
}

TEST(SkeletonLoad, FileErrorsNameThePath) {
  LogCapture log;
  std::string path = ::testing::TempDir() + "/no_such_skeleton.json";
  EXPECT_EQ(LoadSkeletonFile(path), nullptr);
  // A missing file gives one error from the file step, with no second one from parsing.
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find(path), std::string::npos);
}

TEST(SkeletonPose, BonesFollowTheAnimationOverTime) {
  Posed p;
  ASSERT_TRUE(p.anim->Play("wave"));
  // The shoulder turns by 90° × (fraction); the hand sits 2 × (25 + 20) along the arm,
  // which the elbow's own 10° bends further.
  struct Case {
    double advance;     // seconds since the previous case
    float shoulderDeg;  // expected shoulder rotation
  };
  // The steps add up to 0, 0.5, 1, 1.75, 2.5 and 6.5 s. At 1.75 s the arm is three quarters of the
  // way back: 90 × 0.25 = 22.5. At 6.5 s three whole loops of 2 s are removed, leaving 0.5 s and
  // 45°.
  const Case cases[] = {{0, 0}, {0.5, 45}, {0.5, 90}, {0.75, 22.5}, {0.75, 45} /* 2.5 s wraps to 0.5 */,
                        {4.0, 45} /* whole loops */};
  for (const Case& c : cases) {
    p.anim->Advance(c.advance);
    SCOPED_TRACE(::testing::Message() << "t=" << p.anim->time());
    EXPECT_NEAR(p.anim->BoneRotation("shoulder"), c.shoulderDeg, 1e-3);
    // Rotations add up along the parents: the hand has none of its own and gets the shoulder's
    // angle plus the elbow's 10°.
    EXPECT_NEAR(p.anim->BoneRotation("hand"), c.shoulderDeg + 10, 1e-3);
    float s = c.shoulderDeg * kDeg, e = (c.shoulderDeg + 10) * kDeg;
    // The elbow is 25 from the shoulder in the shoulder's own space, and the scale of 2 makes that
    // 50. The hand's 20 becomes 40 in the same way.
    Vec2 elbow{100 + 50 * std::cos(s), 50 * std::sin(s)};
    Vec2 hand = p.anim->BonePosition("hand");
    EXPECT_NEAR(p.anim->BonePosition("elbow").x, elbow.x, 1e-3);
    EXPECT_NEAR(p.anim->BonePosition("elbow").y, elbow.y, 1e-3);
    EXPECT_NEAR(hand.x, elbow.x + 40 * std::cos(e), 1e-3);
    EXPECT_NEAR(hand.y, elbow.y + 40 * std::sin(e), 1e-3);
  }
}

TEST(SkeletonPose, CurvesOffsetsAndOnePlay) {
  Posed p;
  ASSERT_TRUE(p.anim->Play("beats", /*loop=*/false));
  // The reference points into the skeleton data held by the component, so it stays valid as long
  // as that data is set.
  const auto& beats = *p.anim->data()->FindAnimation("beats");
  struct Case {
    float time;
    float rotation;  // stepped until 1 s, then out-quad down to 0 at 3 s
    Vec2 position;   // setup (100, 0) plus the translation
    Vec2 scale;      // setup (2, 2) times (1.5, 0.5)
  };
  // Translation is linear: at 0.9 s it is 0.45 of (10, -20), so (4.5, -9). At 2 s the rotation is
  // halfway from 1 s to 3 s, where out-quad gives 0.75 and leaves 60 × 0.25 = 15°. At 3.5 s each
  // curve holds its last key.
  const Case cases[] = {
      {0.0f, 0, {100, 0}, {3, 1}},
      {0.9f, 0, {104.5f, -9}, {3, 1}},
      {2.0f, 60 * (1 - Evaluate(Ease::OutQuad, 0.5f)), {110, -20}, {3, 1}},
      {3.5f, 0, {110, -20}, {3, 1}},
  };
  for (const Case& c : cases) {
    // A new pose is applied directly at the given time, so the cases don't depend on each other or
    // on the component's playback.
    SkeletonPose pose;
    pose.Apply(*p.anim->data(), beats, c.time);
    const BonePose& b = pose.bones()[1];
    EXPECT_NEAR(b.rotation, c.rotation, 1e-4) << c.time;
    EXPECT_NEAR(b.x, c.position.x, 1e-4) << c.time;
    EXPECT_NEAR(b.y, c.position.y, 1e-4) << c.time;
    // The scale curve has a single key, which holds at any time: 2 × 1.5 = 3 and 2 × 0.5 = 1.
    // Nothing is interpolated, so an exact comparison works.
    EXPECT_EQ(b.scaleX, c.scale.x);
    EXPECT_EQ(b.scaleY, c.scale.y);
  }
  // At 3 s the keys have ended but the duration of 4 s hasn't, so the play isn't complete.
  p.anim->Advance(3.0);
  EXPECT_FALSE(p.anim->IsComplete());
  // 3 + 5 = 8 s is past the end, and the time is held at 4 instead of wrapping.
  p.anim->Advance(5.0);
  EXPECT_TRUE(p.anim->IsComplete());
  EXPECT_EQ(p.anim->time(), 4.0f) << "a single play holds its last frame";
  {
    LogCapture log;
    // Asking for an unknown animation logs one error and leaves the current one in place.
    EXPECT_FALSE(p.anim->Play("nope")) << "unknown animation";
    EXPECT_EQ(log.errors.size(), 1u);
  }
  EXPECT_EQ(p.anim->current(), "beats");
  p.anim->Stop();
  EXPECT_NEAR(p.anim->BoneRotation("shoulder"), 0, 1e-5);
  // This is the check that tells Stop from holding: at 4 s the rotation was already 0, but x was
  // 110.
  EXPECT_EQ(p.anim->pose().bones()[1].x, 100) << "back to the setup pose";
}

TEST(SkeletonPose, AdvancesWithEngineTimeInUpdate) {
  Posed p;
  p.anim->Play("wave");
  // The engine time is shared by the whole process, so it is put back for the tests that follow.
  double saved = Time().deltaTime;
  Time().deltaTime = 0.25;
  p.scene.Update();  // Start
  // Two updates of 0.25 s make 0.5 s and so 45°. If the first update just started the component,
  // the arm would be at 22.5°.
  p.scene.Update();
  Time().deltaTime = saved;
  EXPECT_NEAR(p.anim->BoneRotation("shoulder"), 45, 1e-3);
}

TEST(SkeletonDraw, OneDrawPerShownSlotWithTintedColours) {
  Posed p;
  p.anim->SetTint({0.5f, 1, 1, 0.8f});
  DrawList out;
  // Node space to pixels: y flipped, origin at (200, 300).
  const Affine2D toPixels{1, 0, 0, -1, 200, 300};
  // The third argument is the group colour, here half transparent, and the last one is the clip
  // rectangle that each draw command must carry.
  p.anim->Populate(out, toPixels, {1, 1, 1, 0.5f}, PixelRect{0, 0, 50, 50});
  // body and hand are quads, fan a 4-vertex mesh; the empty slot draws nothing.
  ASSERT_EQ(out.vertices().size(), 12u);
  // A quad takes 6 indices and the fan's two triangles take 6, so 2 × 6 + 6 = 18.
  EXPECT_EQ(out.indices().size(), 18u);
  for (const DrawCmd& c : out.commands()) EXPECT_EQ(c.clip, (PixelRect{0, 0, 50, 50}));
  const Vertex& bodyTopLeft = out.vertices()[0];
  // The body is centred at (5, 10) and measures 40 × 20. Its left edge is at 5 - 20 = -15, so
  // pixel 185; its top is at 20, which the flipped y turns into 280.
  EXPECT_NEAR(bodyTopLeft.pos.x, 200 + 5 - 20, 1e-4);
  EXPECT_NEAR(bodyTopLeft.pos.y, 300 - (10 + 10), 1e-4);
  EXPECT_EQ(bodyTopLeft.uv, (Vec2{0, 0}));
  Color orange = Color::FromBytes(255, 128, 0);
  // Slot, tint and group colours are multiplied per channel. Red is 1 × 0.5, and alpha is 1 × 0.8
  // × 0.5 = 0.4.
  EXPECT_EQ(bodyTopLeft.color, (Color{0.5f * orange.r, orange.g, orange.b, 0.4f}));
  // Slots are drawn in list order with 4 vertices each, so vertex 4 is the first one of the hand.
  EXPECT_EQ(out.vertices()[4].color, (Color{0.5f, 1, 1, 0.4f})) << "white slot: tint × group only";

  // Halfway through "beats": the body fades to transparent black, the hand wears the mitten.
  p.anim->Play("beats");
  p.anim->Advance(1.0);
  out.Clear();
  p.anim->Populate(out, toPixels, Color::White(), std::nullopt);
  ASSERT_EQ(out.vertices().size(), 12u);
  // At 1 s of the 2 s fade the slot's alpha is 0.5. The tint gives 0.8 and the group is opaque
  // white this time.
  EXPECT_NEAR(out.vertices()[0].color.a, 0.8f * 0.5f, 1e-5);
  Vec2 hand = p.anim->BonePosition("hand");
  // The mitten's top edge (12 wide) turned 10° by the elbow, stretched by the shoulder's
  // (3, 1) scale, then turned 60° by the shoulder.
  float ex = 36 * std::cos(10 * kDeg), ey = 12 * std::sin(10 * kDeg);
  // Vertices 4 and 5 are the two ends of the top edge. Scaling happens between the two turns, so
  // the angles can't simply be added to 70°: the 12 becomes 36 along x before the 60° turn.
  EXPECT_NEAR(out.vertices()[5].pos.x - out.vertices()[4].pos.x, ex * std::cos(60 * kDeg) - ey * std::sin(60 * kDeg),
              1e-3);
  // Vertices 4 and 6 are opposite corners, so their midpoint is the centre of the mitten, which
  // sits on the hand bone because it has no offset.
  EXPECT_NEAR((out.vertices()[4].pos.x + out.vertices()[6].pos.x) / 2, 200 + hand.x, 1e-3);
  // Past 2 s the hand's attachment is hidden.
  p.anim->Advance(1.5);
  out.Clear();
  p.anim->Populate(out, toPixels, Color::White(), std::nullopt);
  EXPECT_EQ(out.vertices().size(), 8u);
}

TEST(SkeletonDraw, MissingPicturesDrawNothingAndAreLoggedOnce) {
  LogCapture log;
  auto d = LoadSkeletonText(kArm, "arm.json");
  // Returning null stands for a picture that can't be found. Both the body and the fan use "body".
  d->SetTextureResolver([](const std::string& image) {
    return image == "glove" ? MakeSolidTexture(2, 2, Color::White(), image) : nullptr;
  });
  Posed p(d);
  DrawList out;
  // The list isn't cleared between the rounds, so the hand's quad is added three times, and a
  // missing picture has three chances to be logged again.
  for (int i = 0; i < 3; ++i) p.anim->Populate(out, {}, Color::White(), std::nullopt);
  EXPECT_EQ(out.vertices().size(), 3 * 4u) << "only the hand";
  ASSERT_EQ(log.errors.size(), 1u) << "body and fan share one picture, reported once";
  EXPECT_NE(log.errors[0].find("'body'"), std::string::npos) << log.errors[0];
}

TEST(SkeletonDemo, SproutLoadsItsPicturesAndLoopsIdle) {
  // Reads the real content from the source tree, so an edit to that skeleton or its pictures can
  // make this test fail. No resolver is set, unlike in Arm().
  auto d = LoadSkeletonFile(std::string(SOLVANE_SOURCE_ROOT) + "/content/resources/skeletons/sprout/sprout.json");
  ASSERT_TRUE(d);
  for (size_t i = 0; i < d->attachments.size(); ++i)
    EXPECT_TRUE(d->TextureFor(static_cast<int>(i))) << d->attachments[i].name;
  Posed p(d);
  ASSERT_TRUE(p.anim->Play("idle"));
  const AnimationData* idle = d->FindAnimation("idle");
  ASSERT_TRUE(idle);
  float start = p.anim->BoneRotation("head");
  // A quarter of the loop is used because a swing may pass through its starting angle again at the
  // half.
  p.anim->Advance(idle->duration / 4);
  EXPECT_GT(std::fabs(p.anim->BoneRotation("head") - start), 1.f) << "it moves";
  // A quarter plus three quarters is one whole loop, so the time wraps to the start and the head
  // must be back at its first angle.
  p.anim->Advance(idle->duration * 3 / 4);
  EXPECT_NEAR(p.anim->BoneRotation("head"), start, 1e-3) << "and loops seamlessly";
  DrawList out;
  p.anim->Populate(out, {}, Color::White(), std::nullopt);
  EXPECT_GE(out.commands().size(), 1u);
  // The attachments chosen in the setup pose are counted to predict the vertices. Each slot must
  // have one, since a -1 would index outside the list.
  size_t quads = 0, meshes = 0;
  for (const SlotData& s : d->slots)
    (d->attachments[static_cast<size_t>(s.attachment)].type == AttachmentData::Type::Mesh ? meshes : quads)++;
  // The 7 is the vertex count of a mesh in this particular skeleton and has to change along with
  // it.
  EXPECT_EQ(out.vertices().size(), quads * 4 + meshes * 7);
}
