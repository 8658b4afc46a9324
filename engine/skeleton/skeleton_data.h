#pragma once
// Skeleton data: the setup pose (bones, slots, attachments) and the animations of one
// skeleton, as loaded from our JSON format (docs/skeleton.md). Immutable once loaded and
// shared between every SkeletonAnimation that shows it; only the picture cache changes.
//
// Space: skeleton units are the node's own units (canvas units), y up, rotations in degrees
// counter-clockwise. The skeleton's origin sits at the pivot of the node that shows it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/tween/easing.h"

namespace engine {

struct BoneData {
  std::string name;
  int parent = -1;  // index of an earlier bone, -1 for a root
  float x = 0, y = 0;
  float rotation = 0;
  float scaleX = 1, scaleY = 1;
  float length = 0;  // for tools and debug drawing only
};

struct AttachmentData {
  enum class Type { Region, Mesh };
  std::string name;
  Type type = Type::Region;
  std::string image;  // picture name, resolved through SkeletonData's texture resolver
  // Region: a width × height quad centred on (x, y) in its bone's space, rotated and scaled
  // about its centre; the whole picture is stretched over it.
  float width = 0, height = 0;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  // Mesh: vertices in the bone's space, one uv per vertex (0..1, v down the picture), and
  // triangles as vertex index triples.
  std::vector<Vec2> vertices;
  std::vector<Vec2> uvs;
  std::vector<int> triangles;
};

struct SlotData {
  std::string name;
  int bone = 0;
  int attachment = -1;  // index into attachments, -1 shows nothing
  Color color = Color::White();
};

// How a key's value moves towards the next key's.
struct KeyCurve {
  enum class Kind { Linear, Stepped, Eased };
  Kind kind = Kind::Linear;
  Ease ease = Ease::Linear;  // for Eased
};

template <class V>
struct Keyframe {
  float time = 0;
  V value{};
  KeyCurve curve;
};

struct BoneTimeline {
  enum class Kind { Rotate, Translate, Scale };
  int bone = 0;
  Kind kind = Kind::Rotate;
  std::vector<Keyframe<Vec2>> keys;  // Rotate keeps its angle in x
};

struct SlotColorTimeline {
  int slot = 0;
  std::vector<Keyframe<Color>> keys;
};

// Switches a slot's attachment (always stepped); -1 hides it.
struct SlotAttachmentTimeline {
  int slot = 0;
  std::vector<Keyframe<int>> keys;
};

struct AnimationData {
  std::string name;
  float duration = 0;  // seconds; a looping animation wraps here
  std::vector<BoneTimeline> bones;
  std::vector<SlotColorTimeline> colors;
  std::vector<SlotAttachmentTimeline> attachments;
};

class SkeletonData {
 public:
  // Picture name → texture; nullptr when there is none.
  using TextureResolver = std::function<TexturePtr(const std::string& image)>;

  std::string name;         // for log lines: the file it came from, or the name given
  std::vector<BoneData> bones;            // parents before children
  std::vector<SlotData> slots;            // in draw order, back to front
  std::vector<AttachmentData> attachments;
  std::vector<AnimationData> animations;

  int FindBone(std::string_view bone) const;
  int FindSlot(std::string_view slot) const;
  int FindAttachment(std::string_view attachment) const;
  const AnimationData* FindAnimation(std::string_view animation) const;

  // Replaces how pictures are found and forgets the ones found so far.
  void SetTextureResolver(TextureResolver resolver);
  // The picture of an attachment, resolved on first use and kept. A picture that cannot be
  // found is logged once (naming the skeleton and the picture) and gives nullptr; the
  // attachment then draws nothing.
  const TexturePtr& TextureFor(int attachment) const;

  // Looks "<dir>/<image>.svg", then .png, .webp, .jpg up in a folder.
  static TextureResolver FolderResolver(std::string dir);

 private:
  TextureResolver _resolver;
  mutable std::vector<TexturePtr> _textures;
  mutable std::vector<bool> _resolved;
};

}  // namespace engine
