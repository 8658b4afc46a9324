#pragma once
// A skeleton's current pose: every bone's local transform and world transform, and every
// slot's colour and attachment. Computed from the setup pose plus an animation at a time.
//
// Animation values combine with the setup pose: rotations and translations add to the
// bone's setup values, scales multiply them; colours and attachments replace the slot's.
// Bones and slots an animation does not mention keep their setup values.
#include <vector>

#include "engine/skeleton/skeleton_data.h"

namespace engine {

struct BonePose {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  Affine2D world;  // bone space → skeleton space
};

struct SlotPose {
  Color color = Color::White();
  int attachment = -1;
};

class SkeletonPose {
 public:
  // The setup pose of `data` (also sizes the pose for it).
  void SetToSetup(const SkeletonData& data);
  // The setup pose changed by `animation` at `time` seconds (not wrapped: the caller loops).
  void Apply(const SkeletonData& data, const AnimationData& animation, float time);

  const std::vector<BonePose>& bones() const { return _bones; }
  const std::vector<SlotPose>& slots() const { return _slots; }

 private:
  void ResetLocal(const SkeletonData& data);
  void ComputeWorld(const SkeletonData& data);
  std::vector<BonePose> _bones;
  std::vector<SlotPose> _slots;
};

// The value of a timeline at `time`: the first key's value before it, the last key's after
// it, and in between the key's curve towards the next key.
Vec2 SampleKeys(const std::vector<Keyframe<Vec2>>& keys, float time);
Color SampleKeys(const std::vector<Keyframe<Color>>& keys, float time);
int SampleKeys(const std::vector<Keyframe<int>>& keys, float time);

}  // namespace engine
