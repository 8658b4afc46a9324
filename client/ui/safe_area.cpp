#include "client/ui/safe_area.h"

#include "client/core/ui_util.h"
#include "engine/core/log.h"
#include "engine/ui/component_registry.h"
#include "engine/ui/property_reader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace solvane {

namespace {
int ScreenW() { return engine::UiSystem::Instance().ScreenWidth(); }
int ScreenH() { return engine::UiSystem::Instance().ScreenHeight(); }

void SetHeight(engine::Node& n, float h) {
  engine::Vec2 size = n.Size();
  n.SetSize({size.x, h});
}

// Moves the named siblings of `strip` away from one screen edge by `inset` canvas units
// (dir -1: down from the top edge, +1: up from the bottom edge). A sibling stretched along
// the vertical axis shrinks at that edge instead, keeping its other edge in place.
void PushSiblings(engine::Node& strip, const std::vector<std::string>& names, float inset, float dir) {
  engine::Node* parent = strip.parent();
  if (!parent || inset == 0) return;
  for (const std::string& name : names) {
    engine::Node* n = parent->FindChild(name);
    if (!n) {
      engine::Log::Error("{} on '{}': no sibling named '{}'", dir < 0 ? "SafeTop" : "SafeBottom", strip.name(), name);
      continue;
    }
    engine::RectTransform& r = n->rect();
    if (r.anchorMin.y != r.anchorMax.y) {
      r.sizeDelta.y -= inset;
      // The pivot sits a fraction pivot.y up the rectangle; keeping the other edge in place
      // moves it by that edge's share of the loss (pivot.y of it from the top edge, the rest
      // from the bottom edge).
      r.anchoredPosition.y += dir * inset * (dir < 0 ? r.pivot.y : 1 - r.pivot.y);
    } else {
      r.anchoredPosition.y += dir * inset;
    }
  }
}
}  // namespace

void RegisterSafeAreaComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<SafeCanvas>("SafeCanvas", [](SafeCanvas& c, const engine::PropertyReader& p) {
    for (auto& path : p.GetStringList("areas")) c.areas.emplace_back(path);
    c.matchWidth = p.GetFloat("matchWidth", c.matchWidth);
    c.minRatio = p.GetFloat("minRatio", c.minRatio);
    c.maxRatio = p.GetFloat("maxRatio", c.maxRatio);
  });
  r.Register<SafeTop>("SafeTop", [](SafeTop& c, const engine::PropertyReader& p) { c.below = p.GetStringList("below"); });
  r.Register<SafeBottom>("SafeBottom", [](SafeBottom& c, const engine::PropertyReader& p) { c.above = p.GetStringList("above"); });
  r.Register<ExpansionTopBanner>("ExpansionTopBanner", std::function<void(ExpansionTopBanner&, const engine::PropertyReader&)>{});
}

engine::Rect SafeCanvas::GetSafeArea() const {
  return {0, 0, static_cast<float>(ScreenW()), static_cast<float>(ScreenH())};
}

void SafeCanvas::Adapt() {
  if (areas.empty()) return;
  auto* scaler = node().GetComponent<engine::CanvasScaler>();
  engine::Rect safe = GetSafeArea();
  float w = static_cast<float>(ScreenW()), h = static_cast<float>(ScreenH());
  if (w <= 0 || h <= 0) return;
  scale = safe.w / w;
  // With the default limits the bounds are 720 / 0.5625 = 1280 and 720 / 0.5 = 1440. A 1536x2048
  // screen gives 720 / 0.75 = 960, below 1280, so height is matched; 1080x2400 gives 720 / 0.45 =
  // 1600, above 1440, so width is matched.
  float v = matchWidth / (w / h) / scale;
  if (!scaler) return;
  if (v < matchWidth / maxRatio) scaler->SetMatchWidthOrHeight(1);
  else if (v > matchWidth / minRatio) scaler->SetMatchWidthOrHeight(0);
}

void SafeCanvas::Awake() {
  lastWidth = ScreenW();
  lastHeight = ScreenH();
  Adapt();
}

void SafeCanvas::Update() {
  if (ScreenW() != lastWidth || ScreenH() != lastHeight) Adapt();
  lastWidth = ScreenW();
  lastHeight = ScreenH();
}

void SafeTop::Awake() {
  const float inset = UiUtil::GetScreenTopBanner();
  SetHeight(node(), inset);
  PushSiblings(node(), below, inset, -1);
}

void SafeBottom::Awake() {
  const float inset = UiUtil::GetScreenBottomBanner();
  SetHeight(node(), inset);
  PushSiblings(node(), above, inset, +1);
}

void ExpansionTopBanner::Awake() { SetHeight(node(), node().Size().y + UiUtil::GetScreenTopBanner()); }

}  // namespace solvane
