/*
 * Finds named children of a window and sets their text, activity or click handler, doing nothing
 * when the target is absent. It also works out the screen's safe-area insets, which are computed
 * on first request and then kept in two static fields until reset.
 */
#include "client/core/ui_util.h"

#include <algorithm>
#include <cmath>

#include "client/core/engine_util.h"
#include "engine/platform/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace solvane {

// Negative means not computed yet; 0 cannot serve because it is a valid inset.
float UiUtil::safeHeight = -1;
float UiUtil::safeBottom = -1;

void UiUtil::AddButtonListener(engine::Node* root, const std::string& childName, std::function<void()> callBack) {
  auto* button = EngineUtil::GetTheChildComponent<engine::Button>(root, childName);
  if (!button) return;
  // Clearing first keeps a window that binds its buttons again from running the handler twice per
  // click.
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener([cb = std::move(callBack)] {
    if (cb) cb();
  });
}

void UiUtil::SetTextPro(engine::Node* parent, const std::string& path, const std::string& text) {
  if (auto* t = EngineUtil::GetTheChildComponent<engine::Text>(parent, path)) {
    t->richText = true;
    t->SetText(text);
  }
}

void UiUtil::SetText(engine::Node* parent, const std::string& path, const std::string& text) {
  if (auto* t = EngineUtil::GetTheChildComponent<engine::Text>(parent, path)) t->SetText(text);
}

void UiUtil::SetText(engine::Node* parent, const std::string& path, int value) { SetText(parent, path, std::to_string(value)); }

void UiUtil::SetActive(engine::Node* parent, const std::string& path, bool on) {
  if (engine::Node* n = EngineUtil::FindTheChild(parent, path)) n->SetActive(on);
}

void UiUtil::SetActive(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}

int UiUtil::GetScreenWidth() { return engine::Screen::Width(); }
int UiUtil::GetScreenHeight() { return engine::Screen::SafeArea().height; }

void UiUtil::SetImageGrey(engine::Image* image, bool grey) {
  // Ungreying sets the Normal material, not whichever one the image had before.
  if (image) image->material = grey ? engine::Material::Grey : engine::Material::Normal;
}

UiUtil::Insets UiUtil::SafeInsetsFor(int screenWidth, int screenHeight, engine::ScreenRect safeArea, float pixelsPerUnit) {
  if (screenWidth <= 0 || screenHeight <= 0) return {};
  // The origin is bottom-left, so the top inset is what remains above the safe area: height 2532
  // with a safe area of 2289 at y 102 leaves 141 px, or 47 units at scale 3.
  const float topPx = static_cast<float>(screenHeight - safeArea.height - safeArea.y);
  const float bottomPx = static_cast<float>(safeArea.y);
  // A cut-out at the side alone also counts, giving 0 and 0 instead of the 35 and 50 below.
  const bool reported = topPx > 0 || bottomPx > 0 || safeArea.x > 0 || safeArea.width < screenWidth;
  if (reported) {
    const float scale = pixelsPerUnit > 0 ? pixelsPerUnit : 1.f;
    return {std::max(0.f, topPx) / scale, std::max(0.f, bottomPx) / scale};
  }
  const float ratio = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
  // 1080×2400 gives 0.45 and matches; 1080×1920 gives 0.5625, just over 0.1 away, and does not.
  if (std::fabs(ratio - 0.46182266f) < 0.1f) return {35, 50};
  return {};
}

namespace {
UiUtil::Insets CurrentInsets() {
  return UiUtil::SafeInsetsFor(engine::Screen::Width(), engine::Screen::Height(), engine::Screen::SafeArea(),
                               engine::UiSystem::Instance().ScaleFactor());
}
}  // namespace

float UiUtil::GetScreenTopBanner() {
  if (safeHeight < 0) safeHeight = CurrentInsets().top;
  return safeHeight;
}

float UiUtil::GetScreenBottomBanner() {
  if (safeBottom < 0) safeBottom = CurrentInsets().bottom;
  return safeBottom;
}

void UiUtil::ResetSafeAreaCache() {
  safeHeight = -1;
  safeBottom = -1;
}

}  // namespace solvane
