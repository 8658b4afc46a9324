/*
 * Turns a shared skeleton and a playback time into a pose, then draws that pose slot by slot.
 * SetData, Play, Stop and Advance change the animation or the time and finish with Pose, which
 * rebuilds _pose; the bone queries and Populate only read it. Code that changes _data, _animation
 * or _time must call Pose too, or the picture lags behind the state.
 */
#include "engine/skeleton/skeleton_animation.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/node.h"

namespace engine {

void SkeletonAnimation::SetData(std::shared_ptr<const SkeletonData> data) {
  _data = std::move(data);
  // The old pointer leads into the previous skeleton, which may just have been freed, so it is
  // cleared before Pose can follow it.
  _animation = nullptr;
  _time = 0;
  Pose();
}

bool SkeletonAnimation::Play(const std::string& animation, bool loop) {
  if (!_data) {
    Log::Error("SkeletonAnimation on {}: Play('{}') without skeleton data", owner() ? owner()->Path() : "?", animation);
    return false;
  }
  const AnimationData* a = _data->FindAnimation(animation);
  if (!a) {
    Log::Error("skeleton {}: no animation named '{}'", _data->name, animation);
    return false;
  }
  _animation = a;
  _loop = loop;
  _time = 0;
  Pose();
  return true;
}

void SkeletonAnimation::Stop() {
  _animation = nullptr;
  _time = 0;
  Pose();
}

const std::string& SkeletonAnimation::current() const {
  static const std::string kNone;
  return _animation ? _animation->name : kNone;
}

// A zero-length animation is complete as soon as it starts, unless it loops.
bool SkeletonAnimation::IsComplete() const { return _animation && !_loop && _time >= _animation->duration; }

void SkeletonAnimation::Advance(double seconds) {
  if (!_animation) return;
  double t = _time + seconds * _timeScale;
  double d = _animation->duration;
  // With d = 2, t = 2.5 wraps to 0.5 and t = -0.5 to 1.5. A zero duration stays at 0, which avoids
  // dividing by it.
  if (_loop)
    t = d > 0 ? t - std::floor(t / d) * d : 0;  // wraps backwards too, for a negative speed
  else
    t = std::clamp(t, 0.0, d);
  _time = static_cast<float>(t);
  Pose();
}

void SkeletonAnimation::Update() { Advance(Time().deltaTime); }

void SkeletonAnimation::Pose() {
  if (!_data) {
    _pose = {};
  } else if (_animation) {
    _pose.Apply(*_data, *_animation, _time);
  } else {
    _pose.SetToSetup(*_data);
  }
}

Vec2 SkeletonAnimation::BonePosition(std::string_view bone) const {
  int i = _data ? _data->FindBone(bone) : -1;
  if (i < 0) return {};
  const Affine2D& w = _pose.bones()[static_cast<size_t>(i)].world;
  return {w.tx, w.ty};
}

float SkeletonAnimation::BoneRotation(std::string_view bone) const {
  int i = _data ? _data->FindBone(bone) : -1;
  if (i < 0) return 0;
  const Affine2D& w = _pose.bones()[static_cast<size_t>(i)].world;
  // Read back from the matrix, so the result lies within -180 to 180 degrees however far the bone
  // has turned: a = 0, b = 1 gives 90.
  return std::atan2(w.b, w.a) * 180.f / 3.14159265358979f;
}

void SkeletonAnimation::Populate(DrawList& out, const Affine2D& nodeToScreenPixels, Color groupTint,
                                 std::optional<PixelRect> clip) const {
  if (!_data) return;
  const Color tint = groupTint * _tint;
  std::vector<Vertex> verts;
  for (size_t s = 0; s < _data->slots.size(); ++s) {
    const SlotPose& slot = _pose.slots()[s];
    if (slot.attachment < 0) continue;
    const TexturePtr& tex = _data->TextureFor(slot.attachment);
    if (!tex) continue;
    const AttachmentData& att = _data->attachments[static_cast<size_t>(slot.attachment)];
    // Applied right to left: bone space to skeleton space, then to screen pixels. Mesh vertices
    // use this directly; a region puts its own placement in front.
    const Affine2D toPixels = nodeToScreenPixels * _pose.bones()[static_cast<size_t>(_data->slots[s].bone)].world;
    const Color color = tint * slot.color;
    if (att.type == AttachmentData::Type::Region) {
      Affine2D m = toPixels * Affine2D::TRS({att.x, att.y}, att.rotation, {att.scaleX, att.scaleY});
      float hw = att.width / 2, hh = att.height / 2;
      // Top-left, top-right, bottom-right, bottom-left of the picture (y up in bone space).
      const Vec2 corners[4] = {m.Apply({-hw, hh}), m.Apply({hw, hh}), m.Apply({hw, -hh}), m.Apply({-hw, -hh})};
      out.AddQuad(tex, corners, {0, 0}, {1, 1}, color, Material::Normal, clip);
    } else {
      // One buffer serves all the meshes, so its storage is reused from slot to slot.
      verts.clear();
      for (size_t i = 0; i < att.vertices.size(); ++i) verts.push_back({toPixels.Apply(att.vertices[i]), color, att.uvs[i]});
      out.AddTriangles(tex, verts.data(), verts.size(), att.triangles.data(), att.triangles.size(), Material::Normal,
                       clip);
    }
  }
}

}  // namespace engine
