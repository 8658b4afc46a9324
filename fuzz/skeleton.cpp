// Skeletal animations in our JSON format (docs/skeleton.md), then every animation posed as the
// player component would: at its start, middle and end.
#include <cmath>

#include "engine/skeleton/skeleton_loader.h"
#include "engine/skeleton/skeleton_pose.h"
#include "fuzz/fuzz_support.h"

// Loads the input as a skeleton, sets one pose to its setup state and applies each animation to it
// at four times, checking the slots after each step. Input that does not load ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  auto skeleton = engine::LoadSkeletonText(fuzzing::Text(data, size), "fuzz");
  if (!skeleton) return 0;
  engine::SkeletonPose pose;
  pose.SetToSetup(*skeleton);
  FUZZ_CHECK(pose.bones().size() == skeleton->bones.size() && pose.slots().size() == skeleton->slots.size(),
             "the pose is not sized for its skeleton");
  for (const auto& animation : skeleton->animations) {
    FUZZ_CHECK(animation.duration >= 0, "an animation with a negative duration");
    // A duration of 2 gives the times 0, 1, 2 and 3, the last one past the end.
    for (float time : {0.f, animation.duration * 0.5f, animation.duration, animation.duration + 1}) {
      pose.Apply(*skeleton, animation, time);
      for (const auto& slot : pose.slots()) {
        // The cast keeps the comparison signed; against an unsigned size, -1 would turn into a
        // huge number and fail.
        FUZZ_CHECK(slot.attachment >= -1 && slot.attachment < static_cast<int>(skeleton->attachments.size()),
                   "a slot shows an attachment that does not exist");
      }
    }
  }
  return 0;
}
