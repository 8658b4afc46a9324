#pragma once
// SkeletonAnimation: a component that shows a skeleton on its node, plays one of its
// animations and draws it as textured triangles.
//
//   auto* anim = node->AddComponent<SkeletonAnimation>();
//   anim->SetData(LoadSkeletonFile(".../sprout.json"));
//   anim->Play("idle");          // loops by default
//   anim->SetTint({1, 0.8f, 0.8f, 1});
//
// The animation advances with engine time (scaled, stops while paused) in Update. The
// skeleton's origin is the node's pivot, one skeleton unit one node unit. Drawing goes
// through IDrawable::Populate, called by the UI draw-list builder.
#include <memory>
#include <string>

#include "engine/render/drawable.h"
#include "engine/scene/component.h"
#include "engine/skeleton/skeleton_pose.h"

namespace engine {

class SkeletonAnimation : public Clonable<SkeletonAnimation>, public IDrawable {
 public:
  SkeletonAnimation() = default;

  // Shows `data` in its setup pose (nullptr shows nothing) and stops any animation.
  void SetData(std::shared_ptr<const SkeletonData> data);
  const std::shared_ptr<const SkeletonData>& data() const { return _data; }

  // Starts an animation from its beginning and shows its first frame at once. An unknown
  // name (or no data) is logged, returns false and leaves the current animation playing.
  bool Play(const std::string& animation, bool loop = true);
  // Back to the setup pose.
  void Stop();
  // The playing animation's name, empty when none.
  const std::string& current() const;
  bool looping() const { return _loop; }
  // A non-looping animation has reached its end (it holds its last frame).
  bool IsComplete() const;
  // Seconds into the current play, wrapped for a looping animation.
  float time() const { return _time; }

  // Multiplies the animation's speed (1 by default; 0 freezes it).
  void SetTimeScale(float scale) { _timeScale = scale; }
  float timeScale() const { return _timeScale; }
  // Multiplies every vertex colour.
  void SetTint(Color tint) { _tint = tint; }
  Color tint() const { return _tint; }

  // Moves the animation on by `seconds` (Update does this with the frame's engine time).
  void Advance(double seconds);

  const SkeletonPose& pose() const { return _pose; }
  // World (skeleton-space) position and rotation of a bone; zero for an unknown bone.
  Vec2 BonePosition(std::string_view bone) const;
  float BoneRotation(std::string_view bone) const;

  void Populate(DrawList& out, const Affine2D& nodeToScreenPixels, Color groupTint,
                std::optional<PixelRect> clip) const override;

  std::string TypeName() const override { return "SkeletonAnimation"; }

 protected:
  void Update() override;

 private:
  void Pose();
  std::shared_ptr<const SkeletonData> _data;
  const AnimationData* _animation = nullptr;  // inside _data
  bool _loop = true;
  float _time = 0;
  float _timeScale = 1;
  Color _tint = Color::White();
  SkeletonPose _pose;
};

}  // namespace engine
