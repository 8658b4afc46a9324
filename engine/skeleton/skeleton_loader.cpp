// The only translation unit of the skeleton module that sees nlohmann/json.
#include "engine/skeleton/skeleton_loader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace engine {
namespace {

using json = nlohmann::json;

// A malformed field: where (a path such as "bones[2].parent") and what is wrong.
struct FieldError {
  std::string field;
  std::string message;
};

// An empty base stands for the root object, so a top-level key gives "bones" and not ".bones".
// Key("bones[2]", "parent") gives "bones[2].parent", the form the log lines show.
std::string Key(const std::string& base, std::string_view key) {
  return base.empty() ? std::string(key) : base + "." + std::string(key);
}
std::string Index(const std::string& base, size_t i) { return base + "[" + std::to_string(i) + "]"; }

// Fills the SkeletonData it is given, turning names into indexes as it goes. The first fault
// throws FieldError and leaves the data half filled, so the caller has to discard it.
class Parser {
 public:
  Parser(SkeletonData& out, std::string name) : _d(out), _name(std::move(name)) {}

  // The order of the calls matters, whatever order the keys have in the text: slots look up bones
  // and attachments by name, and animations look up bones, slots and attachments. Moving a section
  // before one it refers to would make valid names fail as unknown.
  void Parse(const json& root) {
    if (!root.is_object()) throw FieldError{"(top level)", "expected an object"};
    CheckKeys(root, {"name", "bones", "slots", "attachments", "animations"}, "");
    ParseBones(Required(root, "bones", ""));
    if (root.contains("attachments")) ParseAttachments(root["attachments"]);
    if (root.contains("slots")) ParseSlots(root["slots"]);
    if (root.contains("animations")) ParseAnimations(root["animations"]);
  }

 private:
  // ---- typed field access

  const json& Required(const json& obj, const char* key, const std::string& path) {
    // The result is a reference into the parsed document and is valid only while that document
    // lives. A key whose value is null counts as present, so the caller's own type check has to
    // deal with it.
    auto it = obj.find(key);
    if (it == obj.end()) throw FieldError{Key(path, key), "missing"};
    return *it;
  }

  // The fallback serves only for an absent key; a null or a string is an error, not a default.
  // With `required` set the fallback is never used.
  float Number(const json& obj, const char* key, float fallback, const std::string& path, bool required = false) {
    auto it = obj.find(key);
    if (it == obj.end()) {
      if (required) throw FieldError{Key(path, key), "missing"};
      return fallback;
    }
    if (!it->is_number()) throw FieldError{Key(path, key), "expected a number"};
    float v = it->get<float>();
    // A JSON number is held as a double, so 1e39 parses but becomes infinite as a float. Stopping
    // it here keeps infinities out of the transforms, times and durations read through this
    // method.
    if (!std::isfinite(v)) throw FieldError{Key(path, key), "number out of range"};
    return v;
  }

  // Names read this way are never empty. Attachment and animation names come from object keys
  // instead and do not pass through here.
  std::string String(const json& obj, const char* key, const std::string& path) {
    const json& v = Required(obj, key, path);
    // get_ref throws a json exception on any other type, so is_string has to be tested first for
    // the error to name the field.
    if (!v.is_string() || v.get_ref<const std::string&>().empty())
      throw FieldError{Key(path, key), "expected a non-empty string"};
    return v.get<std::string>();
  }

  Color ParseColor(const json& v, const std::string& field) {
    if (!v.is_string()) throw FieldError{field, "expected a colour such as \"#ffcc88\" or \"#ffcc8880\""};
    auto c = Color::Parse(v.get<std::string>());
    if (!c) throw FieldError{field, "not a colour: '" + v.get<std::string>() + "'"};
    return *c;
  }

  // Reads a flat list and blames the exact element, e.g. "attachments.leaf.vertices[3]". The count
  // is left to the caller, and an empty array gives an empty vector.
  std::vector<float> Numbers(const json& obj, const char* key, const std::string& path) {
    const json& v = Required(obj, key, path);
    if (!v.is_array()) throw FieldError{Key(path, key), "expected an array of numbers"};
    std::vector<float> out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) throw FieldError{Index(Key(path, key), i), "expected a number"};
      out.push_back(v[i].get<float>());
    }
    return out;
  }

  // Only warns, so parsing goes on after a misspelt optional key and its default applies. `obj`
  // must be an object, because key() throws on an array's iterator; callers check that first.
  void CheckKeys(const json& obj, std::initializer_list<std::string_view> allowed, const std::string& path) {
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        Log::Warning("skeleton {}: {}: unknown key ignored", _name, Key(path, it.key()));
  }

  // ---- sections

  void ParseBones(const json& bones) {
    // Unlike slots, bones may not be an empty array: each slot has to name a bone.
    if (!bones.is_array() || bones.empty()) throw FieldError{"bones", "expected a non-empty array"};
    for (size_t i = 0; i < bones.size(); ++i) {
      std::string path = Index("bones", i);
      const json& b = bones[i];
      if (!b.is_object()) throw FieldError{path, "expected an object"};
      CheckKeys(b, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY", "length"}, path);
      BoneData bone;
      bone.name = String(b, "name", path);
      // Slots, timelines and child bones refer to a bone by name alone, so a second bone with the
      // same name would make those references ambiguous.
      if (_d.FindBone(bone.name) >= 0) throw FieldError{Key(path, "name"), "a second bone named '" + bone.name + "'"};
      // A null parent means the same as no parent: the bone keeps -1 and is a root.
      if (b.contains("parent") && !b["parent"].is_null()) {
        std::string parent = String(b, "parent", path);
        // The bone itself is pushed only at the end of the loop, so this search sees earlier bones
        // alone. bones[2] can get parent 0 or 1, never 2 or more, which rules out cycles and a
        // bone that is its own parent. A single forward pass can therefore compute parents before
        // children.
        bone.parent = _d.FindBone(parent);
        if (bone.parent < 0)
          throw FieldError{Key(path, "parent"), "no earlier bone named '" + parent + "' (parents come first)"};
      }
      bone.x = Number(b, "x", 0, path);
      bone.y = Number(b, "y", 0, path);
      bone.rotation = Number(b, "rotation", 0, path);
      bone.scaleX = Number(b, "scaleX", 1, path);
      bone.scaleY = Number(b, "scaleY", 1, path);
      bone.length = Number(b, "length", 0, path);
      _d.bones.push_back(std::move(bone));
    }
  }

  // nlohmann::json keeps object members sorted by key, so attachment indexes follow the names and
  // not the order in the text. Slots and timelines refer to attachments by name, so they get the
  // right index either way.
  void ParseAttachments(const json& all) {
    if (!all.is_object()) throw FieldError{"attachments", "expected an object of named attachments"};
    for (auto it = all.begin(); it != all.end(); ++it) {
      std::string path = Key("attachments", it.key());
      const json& a = *it;
      if (!a.is_object()) throw FieldError{path, "expected an object"};
      AttachmentData att;
      att.name = it.key();
      // Without "image" the attachment's own name is the picture name: an attachment "leaf" shows
      // the picture "leaf". Several attachments can share one picture by naming it here.
      att.image = a.contains("image") ? String(a, "image", path) : att.name;
      std::string type = a.contains("type") ? String(a, "type", path) : "region";
      if (type == "region") {
        // The keys are checked per type, so "vertices" on a region or "width" on a mesh gives a
        // warning.
        CheckKeys(a, {"type", "image", "width", "height", "x", "y", "rotation", "scaleX", "scaleY"}, path);
        att.type = AttachmentData::Type::Region;
        att.width = Number(a, "width", 0, path, true);
        att.height = Number(a, "height", 0, path, true);
        if (att.width <= 0) throw FieldError{Key(path, "width"), "must be greater than 0"};
        if (att.height <= 0) throw FieldError{Key(path, "height"), "must be greater than 0"};
        att.x = Number(a, "x", 0, path);
        att.y = Number(a, "y", 0, path);
        att.rotation = Number(a, "rotation", 0, path);
        att.scaleX = Number(a, "scaleX", 1, path);
        att.scaleY = Number(a, "scaleY", 1, path);
      } else if (type == "mesh") {
        CheckKeys(a, {"type", "image", "vertices", "uvs", "triangles"}, path);
        att.type = AttachmentData::Type::Mesh;
        ParseMesh(a, path, att);
      } else {
        throw FieldError{Key(path, "type"), "expected \"region\" or \"mesh\", not '" + type + "'"};
      }
      _d.attachments.push_back(std::move(att));
    }
  }

  // Checks the counts and the index range before filling the vertices, so a mesh that gets through
  // has as many uvs as vertices and no triangle index outside them.
  void ParseMesh(const json& a, const std::string& path, AttachmentData& att) {
    std::vector<float> v = Numbers(a, "vertices", path);
    std::vector<float> uv = Numbers(a, "uvs", path);
    // Three vertices are six numbers. A list of 4 is too short and a list of 7 leaves an x without
    // its y.
    if (v.size() < 6 || v.size() % 2 != 0)
      throw FieldError{Key(path, "vertices"), "expected x, y pairs of at least three vertices"};
    // The vertex list is known to be even by now, so equal lengths also prove that the uvs form
    // whole pairs.
    if (uv.size() != v.size()) throw FieldError{Key(path, "uvs"), "expected one u, v pair per vertex"};
    const json& t = Required(a, "triangles", path);
    if (!t.is_array() || t.empty() || t.size() % 3 != 0)
      throw FieldError{Key(path, "triangles"), "expected vertex indices in threes"};
    size_t count = v.size() / 2;
    for (size_t i = 0; i < t.size(); ++i) {
      // The index is compared as a long long and narrowed to int only once it is in range, so a
      // huge value cannot wrap into a valid one. With 4 vertices 0 to 3 pass; 4, -1 and 1.0 are
      // refused, the last because JSON reads it as a float.
      if (!t[i].is_number_integer() || t[i].get<long long>() < 0 || t[i].get<long long>() >= static_cast<long long>(count))
        throw FieldError{Index(Key(path, "triangles"), i),
                         "expected a vertex index from 0 to " + std::to_string(count - 1)};
      att.triangles.push_back(t[i].get<int>());
    }
    // Splits the flat lists into pairs: vertex 1 takes numbers 2 and 3 of each.
    for (size_t i = 0; i < count; ++i) {
      att.vertices.push_back({v[2 * i], v[2 * i + 1]});
      att.uvs.push_back({uv[2 * i], uv[2 * i + 1]});
    }
  }

  // Slots are stored in the order of the array, which is the draw order, so sorting or regrouping
  // them here would change what covers what.
  void ParseSlots(const json& slots) {
    if (!slots.is_array()) throw FieldError{"slots", "expected an array"};
    for (size_t i = 0; i < slots.size(); ++i) {
      std::string path = Index("slots", i);
      const json& s = slots[i];
      if (!s.is_object()) throw FieldError{path, "expected an object"};
      CheckKeys(s, {"name", "bone", "attachment", "color"}, path);
      SlotData slot;
      slot.name = String(s, "name", path);
      if (_d.FindSlot(slot.name) >= 0) throw FieldError{Key(path, "name"), "a second slot named '" + slot.name + "'"};
      std::string bone = String(s, "bone", path);
      slot.bone = _d.FindBone(bone);
      if (slot.bone < 0) throw FieldError{Key(path, "bone"), "no bone named '" + bone + "'"};
      slot.attachment = AttachmentRef(s, "attachment", path);
      // Without the key the slot stays white. A null is not taken as absent here; ParseColor
      // refuses it.
      if (s.contains("color")) slot.color = ParseColor(s["color"], Key(path, "color"));
      _d.slots.push_back(std::move(slot));
    }
  }

  // An attachment by name, or -1 for a missing key or null.
  int AttachmentRef(const json& obj, const char* key, const std::string& path) {
    // operator[] on a const json must not be used with a missing key, so contains has to come
    // first.
    if (!obj.contains(key) || obj[key].is_null()) return -1;
    std::string name = String(obj, key, path);
    int index = _d.FindAttachment(name);
    if (index < 0) throw FieldError{Key(path, key), "no attachment named '" + name + "'"};
    return index;
  }

  void ParseAnimations(const json& all) {
    if (!all.is_object()) throw FieldError{"animations", "expected an object of named animations"};
    for (auto it = all.begin(); it != all.end(); ++it) {
      std::string path = Key("animations", it.key());
      const json& a = *it;
      if (!a.is_object()) throw FieldError{path, "expected an object"};
      CheckKeys(a, {"duration", "bones", "slots"}, path);
      AnimationData anim;
      anim.name = it.key();
      // Shared by the bone and slot timelines of this one animation; ForEachKey raises it to the
      // latest key time seen.
      float lastKey = 0;
      if (a.contains("bones")) ParseBoneTimelines(a["bones"], Key(path, "bones"), anim, lastKey);
      if (a.contains("slots")) ParseSlotTimelines(a["slots"], Key(path, "slots"), anim, lastKey);
      // Must follow both timeline calls, because lastKey is the default. Rotate keys ending at 0.8
      // and colour keys ending at 1.2 give 1.2 seconds, and an animation without keys gives 0. A
      // written duration wins, even when it is shorter than the last key.
      anim.duration = Number(a, "duration", lastKey, path);
      if (anim.duration < 0) throw FieldError{Key(path, "duration"), "must not be negative"};
      _d.animations.push_back(std::move(anim));
    }
  }

  // Each timeline of a bone becomes its own BoneTimeline, so a bone with "rotate" and "scale" adds
  // two entries with the same index. An unknown timeline name is an error here, not a warning as
  // for other unknown keys.
  void ParseBoneTimelines(const json& bones, const std::string& path, AnimationData& anim, float& lastKey) {
    if (!bones.is_object()) throw FieldError{path, "expected an object keyed by bone name"};
    for (auto it = bones.begin(); it != bones.end(); ++it) {
      std::string bonePath = Key(path, it.key());
      int bone = _d.FindBone(it.key());
      if (bone < 0) throw FieldError{bonePath, "no bone named '" + it.key() + "'"};
      if (!it->is_object()) throw FieldError{bonePath, "expected an object of timelines"};
      for (auto tl = it->begin(); tl != it->end(); ++tl) {
        std::string tlPath = Key(bonePath, tl.key());
        BoneTimeline timeline;
        timeline.bone = bone;
        if (tl.key() == "rotate")
          timeline.kind = BoneTimeline::Kind::Rotate;
        else if (tl.key() == "translate")
          timeline.kind = BoneTimeline::Kind::Translate;
        else if (tl.key() == "scale")
          timeline.kind = BoneTimeline::Kind::Scale;
        else
          throw FieldError{tlPath, "unknown bone timeline (expected rotate, translate or scale)"};
        // An omitted axis has to leave the setup pose alone: scales multiply it, so the neutral
        // value is 1, while translations add to it, so it is 0. A key with only "x": 2 becomes (2,
        // 1) for scale and (2, 0) for translate.
        float def = timeline.kind == BoneTimeline::Kind::Scale ? 1.f : 0.f;
        // The lambda holds `timeline` by reference. That works because ForEachKey calls it before
        // returning, and the timeline is moved away only afterwards.
        ForEachKey(*tl, tlPath, lastKey, [&](const json& k, const std::string& kp, float time, KeyCurve curve) {
          Keyframe<Vec2> key{time, {}, curve};
          if (timeline.kind == BoneTimeline::Kind::Rotate) {
            CheckKeys(k, {"time", "curve", "angle"}, kp);
            // The angle has no default, unlike x and y below.
            key.value = {Number(k, "angle", 0, kp, true), 0};
          } else {
            CheckKeys(k, {"time", "curve", "x", "y"}, kp);
            key.value = {Number(k, "x", def, kp), Number(k, "y", def, kp)};
          }
          timeline.keys.push_back(key);
        });
        anim.bones.push_back(std::move(timeline));
      }
    }
  }

  void ParseSlotTimelines(const json& slots, const std::string& path, AnimationData& anim, float& lastKey) {
    if (!slots.is_object()) throw FieldError{path, "expected an object keyed by slot name"};
    for (auto it = slots.begin(); it != slots.end(); ++it) {
      std::string slotPath = Key(path, it.key());
      int slot = _d.FindSlot(it.key());
      if (slot < 0) throw FieldError{slotPath, "no slot named '" + it.key() + "'"};
      if (!it->is_object()) throw FieldError{slotPath, "expected an object of timelines"};
      for (auto tl = it->begin(); tl != it->end(); ++tl) {
        std::string tlPath = Key(slotPath, tl.key());
        if (tl.key() == "color") {
          SlotColorTimeline timeline{slot, {}};
          ForEachKey(*tl, tlPath, lastKey, [&](const json& k, const std::string& kp, float time, KeyCurve curve) {
            CheckKeys(k, {"time", "curve", "color"}, kp);
            timeline.keys.push_back({time, ParseColor(Required(k, "color", kp), Key(kp, "color")), curve});
          });
          anim.colors.push_back(std::move(timeline));
        } else if (tl.key() == "attachment") {
          SlotAttachmentTimeline timeline{slot, {}};
          // The curve argument is ignored and the key is stored as stepped, as there is nothing
          // between two attachment indexes. ForEachKey has still parsed it, so an unknown curve
          // name fails, and a valid one brings an unknown-key warning.
          ForEachKey(*tl, tlPath, lastKey, [&](const json& k, const std::string& kp, float time, KeyCurve) {
            CheckKeys(k, {"time", "name"}, kp);
            // AttachmentRef returns -1 for a missing key as well as for null. Without this test a
            // forgotten name would silently hide the slot.
            if (!k.contains("name")) throw FieldError{Key(kp, "name"), "missing (null hides the slot)"};
            timeline.keys.push_back({time, AttachmentRef(k, "name", kp), {KeyCurve::Kind::Stepped, Ease::Linear}});
          });
          anim.attachments.push_back(std::move(timeline));
        } else {
          throw FieldError{tlPath, "unknown slot timeline (expected color or attachment)"};
        }
      }
    }
  }

  // Walks a timeline's keys in order, checking times and curves; `fn` reads the value.
  template <class Fn>
  void ForEachKey(const json& keys, const std::string& path, float& lastKey, Fn&& fn) {
    // Refusing an empty array guarantees that a stored timeline has a first and a last key.
    if (!keys.is_array() || keys.empty()) throw FieldError{path, "expected a non-empty array of keys"};
    float previous = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string kp = Index(path, i);
      const json& k = keys[i];
      if (!k.is_object()) throw FieldError{kp, "expected an object"};
      float time = Number(k, "time", 0, kp, true);
      if (time < 0) throw FieldError{Key(kp, "time"), "must not be negative"};
      // Equal times pass: keys at 0.5 and 0.5 are accepted, which allows a jump at that moment.
      // Going from 0.5 back to 0.4 is refused.
      if (i > 0 && time < previous) throw FieldError{Key(kp, "time"), "keys must be in time order"};
      previous = time;
      // A maximum and not an assignment, since lastKey spans several timelines: one ending at 0.3
      // must not lower the 1.2 left by another.
      lastKey = std::max(lastKey, time);
      // Curve runs before `fn` does, so a bad curve is reported ahead of a bad value in the same
      // key.
      fn(k, kp, time, Curve(k, kp));
    }
  }

  // No "curve" key means linear. "linear" and "stepped" are handled before ParseEase and never
  // reach it; another name has to be an easing it knows.
  KeyCurve Curve(const json& k, const std::string& path) {
    if (!k.contains("curve")) return {};
    std::string name = String(k, "curve", path);
    if (name == "linear") return {};
    if (name == "stepped") return {KeyCurve::Kind::Stepped, Ease::Linear};
    auto ease = ParseEase(name);
    if (!ease) throw FieldError{Key(path, "curve"), "unknown curve '" + name + "' (linear, stepped or an easing name)"};
    return {KeyCurve::Kind::Eased, *ease};
  }

  SkeletonData& _d;
  // Used for the unknown-key warnings only; LoadSkeletonText adds the name to the error lines
  // itself.
  std::string _name;
};

}  // namespace

// Works in two stages, syntax and then fields, so the log tells broken JSON from a bad value. The
// data is returned only after the whole parse has succeeded; on an error the half-filled object is
// released with its last pointer.
std::shared_ptr<SkeletonData> LoadSkeletonText(std::string_view text, const std::string& name,
                                               const std::string& imageDir) {
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    Log::Error("skeleton {}: (top level): not valid JSON: {}", name, e.what());
    return nullptr;
  }
  auto data = std::make_shared<SkeletonData>();
  data->name = name;
  try {
    // FieldError does not derive from std::exception, so it needs its own catch clause below; a
    // handler for json::exception alone would let it escape.
    Parser(*data, name).Parse(root);
  } catch (const FieldError& e) {
    Log::Error("skeleton {}: {}: {}", name, e.field, e.message);
    return nullptr;
  } catch (const json::exception& e) {  // a value of the wrong kind deep inside
    Log::Error("skeleton {}: {}", name, e.what());
    return nullptr;
  }
  // With an empty folder no resolver is set, and the caller has to provide one before pictures can
  // be found.
  if (!imageDir.empty()) data->SetTextureResolver(SkeletonData::FolderResolver(imageDir));
  return data;
}

// The path doubles as the skeleton's name, so log lines show it as the caller wrote it.
std::shared_ptr<SkeletonData> LoadSkeletonFile(const std::string& path) {
  std::string error;
  auto text = ReadWholeFile(path, &error);
  if (!text) {
    Log::Error("skeleton {}: {}", path, error);
    return nullptr;
  }
  // A bare "sprout.json" has an empty parent path, which LoadSkeletonText would take as having no
  // picture folder. It is replaced by "." so that pictures are looked up in the current directory;
  // "art/sprout.json" gives "art".
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  return LoadSkeletonText(*text, path, dir.empty() ? std::string(".") : dir.string());
}

}  // namespace engine
