/*
 * Finds the root of a canvas tree and works out how many screen pixels one canvas unit takes.
 * Canvases register with the UI system while enabled, and scale queries on a nested canvas are
 * answered from its root. The scaler's setters and lifecycle hooks ask the UI system to refresh
 * the canvases.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"
#include "engine/ui/ui_system.h"

namespace engine {

bool Canvas::IsRootCanvas() const {
  for (const Node* n = owner() ? owner()->parent() : nullptr; n; n = n->parent())
    if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

// The walk does not stop at the first canvas found: each enabled one higher up replaces the last,
// so the topmost wins and disabled ones are skipped.
Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  for (const Node* n = owner() ? owner()->parent() : nullptr; n; n = n->parent())
    if (auto* c = n->GetComponent<Canvas>(); c && c->enabled()) root = c;
  return root;
}

float Canvas::ScaleFactor() { return RootCanvas()->_scaleFactor; }

void Canvas::OnEnable() { UiSystem::Instance().RegisterCanvas(this); }
void Canvas::OnDisable() { UiSystem::Instance().UnregisterCanvas(this); }

float CanvasScaler::ComputeScaleFactor(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match) {
  // An empty screen or reference would divide by zero or take the logarithm of zero below.
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  float sx = screen.x / reference.x, sy = screen.y / reference.y;
  // For a 1080x960 screen and a 1080x1920 reference the ratios are 1 and 0.5. Expand takes 0.5, a
  // 2160x1920 canvas that holds the whole reference; Shrink takes 1, a 1080x960 canvas that cuts
  // its height.
  switch (mode) {
    case ScreenMatchMode::Expand:
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  float m = std::clamp(match, 0.f, 1.f);
  // Blend in log space so that 0.5 treats a screen twice as wide and half as tall as neutral.
  float logAvg = std::lerp(std::log2(sx), std::log2(sy), m);
  // Ratios 2 and 0.5 at match 0.5 have logarithms 1 and -1, which blend to 0 and give 1; a plain
  // average would give 1.25.
  return std::exp2(logAvg);
}

float CanvasScaler::ScaleFactorFor(float w, float h) const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  return ComputeScaleFactor({w, h}, referenceResolution, screenMatchMode, matchWidthOrHeight);
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
  matchWidthOrHeight = std::clamp(match, 0.f, 1.f);
  UiSystem::Instance().RefreshCanvases();
}

void CanvasScaler::SetScreenMatchMode(ScreenMatchMode mode) {
  screenMatchMode = mode;
  UiSystem::Instance().RefreshCanvases();
}

void CanvasScaler::SetReferenceResolution(Vec2 reference) {
  referenceResolution = reference;
  UiSystem::Instance().RefreshCanvases();
}

void CanvasScaler::OnEnable() { UiSystem::Instance().RefreshCanvases(); }
void CanvasScaler::OnDisable() { UiSystem::Instance().RefreshCanvases(); }
void CanvasScaler::Update() { UiSystem::Instance().RefreshCanvases(); }

}  // namespace engine
