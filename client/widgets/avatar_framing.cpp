#include "client/widgets/avatar_framing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "client/core/resource_manager.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"

namespace solvane {
namespace {

constexpr const char* kFramingText = "AvatarFraming";

bool Fraction(const nlohmann::json& j, const char* key, float& out) {
  if (!j.contains(key)) return true;  // a missing value keeps the default's
  if (!j[key].is_number()) return false;
  const double v = j[key].get<double>();
  if (!std::isfinite(v) || v < 0 || v > 1) return false;
  out = static_cast<float>(v);
  return true;
}

// A crop from `j` on top of `base`; false (and `base` unchanged) when a value is unusable.
bool ReadCrop(const nlohmann::json& j, FaceCrop& base) {
  if (!j.is_object()) return false;
  FaceCrop crop = base;
  if (!Fraction(j, "CenterX", crop.centerX) || !Fraction(j, "CenterY", crop.centerY) || !Fraction(j, "Width", crop.width))
    return false;
  if (crop.width <= 0) return false;
  base = crop;
  return true;
}

}  // namespace

FaceAnchors FaceAnchorsFor(const FaceCrop& crop, engine::Vec2 picture, engine::Vec2 frame) {
  if (picture.x <= 0 || picture.y <= 0) return {{0, 0}, {1, 1}};
  if (frame.x <= 0 || frame.y <= 0) frame = {1, 1};  // not laid out yet: avatars are square
  // The crop in picture pixels: its width as given, its height from the frame's proportions,
  // both no larger than the picture.
  float cropW = std::clamp(crop.width, 0.01f, 1.f) * picture.x;
  float cropH = cropW * frame.y / frame.x;
  if (cropH > picture.y) {
    cropW *= picture.y / cropH;
    cropH = picture.y;
  }
  const float cx = std::clamp(crop.centerX * picture.x, cropW / 2, picture.x - cropW / 2);
  const float cy = std::clamp(crop.centerY * picture.y, cropH / 2, picture.y - cropH / 2);
  // In frame fractions: the picture spans picture / crop frames; its point (cx, cy) sits at the
  // frame's centre. y is up, picture rows go down.
  const float left = 0.5f - cx / cropW;
  const float top = 0.5f + cy / cropH;
  return {{left, top - picture.y / cropH}, {left + picture.x / cropW, top}};
}

FaceCrop FaceCropFor(const std::string& pictureName) {
  static bool reportedMissing = false, reportedBad = false;
  FaceCrop crop;
  std::optional<std::string> text = ResourceManager::Instance().LoadText(kFramingText);
  if (!text) {
    if (!std::exchange(reportedMissing, true)) engine::Log::Error("avatar framing: no Config/{}; faces use the default crop", kFramingText);
    return crop;
  }
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  bool ok = j.is_object();
  if (ok && j.contains("Default")) ok = ReadCrop(j["Default"], crop);
  if (ok && j.contains("Pictures") && j["Pictures"].is_object() && j["Pictures"].contains(pictureName))
    ok = ReadCrop(j["Pictures"][pictureName], crop);
  if (!ok && !std::exchange(reportedBad, true))
    engine::Log::Error("avatar framing: Config/{} has an unusable entry (for '{}'); it is ignored", kFramingText, pictureName);
  return crop;
}

void ShowFaceInFrame(engine::Image& image, const engine::TexturePtr& face, const std::string& pictureName) {
  image.SetSprite(face, face ? pictureName : std::string());
  if (!face || face->width() <= 0 || face->height() <= 0) return;
  engine::Node& n = image.node();
  const engine::Node* frame = n.parent();
  if (!frame) return;
  const FaceAnchors a = FaceAnchorsFor(FaceCropFor(pictureName), {static_cast<float>(face->width()), static_cast<float>(face->height())},
                                       frame->Size());
  engine::RectTransform& r = n.rect();
  r.anchorMin = a.min;
  r.anchorMax = a.max;
  r.sizeDelta = {0, 0};
  r.anchoredPosition = {0, 0};
  r.pivot = {0.5f, 0.5f};
}

}  // namespace solvane
