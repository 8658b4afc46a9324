/*
 * Fits canvases to the screen shape and sizes the spacer strips for the insets. SafeCanvas
 * recomputes when it wakes and again when the screen size changes, while the strips and the banner
 * set their height once, in Awake. Without a scaler on the node, Adapt updates nothing but
 * `scale`.
 */
#include "client/ui/safe_area.h"

#include "client/core/ui_util.h"
#include "engine/platform/screen.h"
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
}  // namespace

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

void SafeTop::Awake() { SetHeight(node(), UiUtil::GetScreenTopBanner()); }
void SafeBottom::Awake() { SetHeight(node(), UiUtil::GetScreenBottomBanner()); }
void ExpansionTopBanner::Awake() {
  // Adds to the height from the layout, where the two strips above replace theirs.
  SetHeight(node(), node().Size().y + static_cast<float>(engine::Screen::SafeArea().y));
}

}  // namespace solvane
