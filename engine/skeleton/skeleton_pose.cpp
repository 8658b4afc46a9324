/*
 * Turns keyframes and setup values into bone transforms and slot states. SetToSetup and Apply both
 * begin with ResetLocal, which sizes the arrays and restores setup values, and end with
 * ComputeWorld, which chains local transforms from parent to child. No result of an earlier call
 * is read, so times may be sampled in any order.
 */
#include "engine/skeleton/skeleton_pose.h"

#include <algorithm>

namespace engine {
namespace {

// The key at or before `time` and how far (0..1, curve applied) the value has moved on
// towards the next key. keys is never empty (the loader guarantees it).
template <class V>
std::pair<size_t, float> Locate(const std::vector<Keyframe<V>>& keys, float time) {
  // Past this return, `next` is never begin(), so the - 1 below cannot wrap around.
  if (time <= keys.front().time) return {0, 0};
  auto next = std::upper_bound(keys.begin(), keys.end(), time,
                               [](float t, const Keyframe<V>& k) { return t < k.time; });
  if (next == keys.end()) return {keys.size() - 1, 0};
  size_t i = static_cast<size_t>(next - keys.begin()) - 1;
  const Keyframe<V>& k = keys[i];
  float span = next->time - k.time;  // > 0: next is the first key later than time
  // Keys at 1 s and 3 s sampled at 1.5 s give 0.5 / 2 = 0.25.
  float alpha = (time - k.time) / span;
  switch (k.curve.kind) {
    case KeyCurve::Kind::Stepped: return {i, 0};
    case KeyCurve::Kind::Eased: return {i, Evaluate(k.curve.ease, alpha)};
    case KeyCurve::Kind::Linear: break;
  }
  return {i, alpha};
}

template <class V>
V Interpolated(const std::vector<Keyframe<V>>& keys, float time) {
  auto [i, alpha] = Locate(keys, time);
  // Past the last key alpha is 0 and keys[i + 1] does not exist, so this must return before the
  // Lerp.
  if (alpha <= 0) return keys[i].value;
  return Lerp(keys[i].value, keys[i + 1].value, alpha);
}

}  // namespace

Vec2 SampleKeys(const std::vector<Keyframe<Vec2>>& keys, float time) { return Interpolated(keys, time); }
Color SampleKeys(const std::vector<Keyframe<Color>>& keys, float time) { return Interpolated(keys, time); }
// Whole numbers are not blended: the earlier key's value holds until the next key's time, whatever
// its curve.
int SampleKeys(const std::vector<Keyframe<int>>& keys, float time) { return keys[Locate(keys, time).first].value; }

void SkeletonPose::SetToSetup(const SkeletonData& data) {
  ResetLocal(data);
  ComputeWorld(data);
}

void SkeletonPose::ResetLocal(const SkeletonData& data) {
  _bones.resize(data.bones.size());
  for (size_t i = 0; i < data.bones.size(); ++i) {
    const BoneData& b = data.bones[i];
    _bones[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY, {}};
  }
  _slots.resize(data.slots.size());
  for (size_t i = 0; i < data.slots.size(); ++i) _slots[i] = {data.slots[i].color, data.slots[i].attachment};
}

void SkeletonPose::Apply(const SkeletonData& data, const AnimationData& animation, float time) {
  // The bone timelines below add and multiply in place; without this reset, repeated calls would
  // pile up on the previous pose.
  ResetLocal(data);
  for (const BoneTimeline& tl : animation.bones) {
    BonePose& p = _bones[static_cast<size_t>(tl.bone)];
    Vec2 v = SampleKeys(tl.keys, time);
    switch (tl.kind) {
      // A setup rotation of 30 with a sampled 15 gives 45; v.y is unused here.
      case BoneTimeline::Kind::Rotate: p.rotation += v.x; break;
      case BoneTimeline::Kind::Translate: p.x += v.x; p.y += v.y; break;
      case BoneTimeline::Kind::Scale: p.scaleX *= v.x; p.scaleY *= v.y; break;
    }
  }
  for (const SlotColorTimeline& tl : animation.colors) _slots[static_cast<size_t>(tl.slot)].color = SampleKeys(tl.keys, time);
  for (const SlotAttachmentTimeline& tl : animation.attachments)
    _slots[static_cast<size_t>(tl.slot)].attachment = SampleKeys(tl.keys, time);
  ComputeWorld(data);
}

void SkeletonPose::ComputeWorld(const SkeletonData& data) {
  for (size_t i = 0; i < _bones.size(); ++i) {
    BonePose& p = _bones[i];
    Affine2D local = Affine2D::TRS({p.x, p.y}, p.rotation, {p.scaleX, p.scaleY});
    int parent = data.bones[i].parent;  // always an earlier bone
    // One forward pass is enough because the parent's world transform was already refreshed in
    // this loop.
    p.world = parent < 0 ? local : _bones[static_cast<size_t>(parent)].world * local;
  }
}

}  // namespace engine
