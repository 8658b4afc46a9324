/*
 * Null-tolerant helpers that look up a child by name and change it, plus screen measurements. A
 * lookup that finds nothing leaves the scene as it was. The two insets are computed on first use
 * and then served from static fields until the cache is reset.
 */
#include "client/core/ui_util.h"

#include <cmath>

#include "client/core/engine_util.h"
#include "engine/platform/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace solvane {

// -1 means not computed yet, so an inset of 0 is still a valid cached value.
float UiUtil::safeHeight = -1;
float UiUtil::safeBottom = -1;

void UiUtil::AddButtonListener(engine::Node* root, const std::string& childName, std::function<void()> callBack) {
  auto* button = EngineUtil::GetTheChildComponent<engine::Button>(root, childName);
  if (!button) return;
  // Earlier handlers go first, so setting up the same button twice does not make one click act
  // twice.
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener([cb = std::move(callBack)] {
    if (cb) cb();
  });
}

void UiUtil::SetTextPro(engine::Node* parent, const std::string& path, const std::string& text) {
  if (auto* t = EngineUtil::GetTheChildComponent<engine::Text>(parent, path)) {
    // Unlike SetText, this also switches the component's rich text on, and nothing here switches
    // it off again.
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
  if (image) image->material = grey ? engine::Material::Grey : engine::Material::Normal;
}

namespace {
bool IsTallPhone() {
  float ratio = static_cast<float>(engine::Screen::Width()) / static_cast<float>(engine::Screen::Height());
  // A 1080 × 2400 screen gives 0.45 and counts as tall; 1080 × 1920 gives 0.5625, just over 0.1
  // away, and does not.
  return std::fabs(ratio - 0.46182266f) < 0.1f;
}
}  // namespace

float UiUtil::GetScreenTopBanner() {
  if (safeHeight >= 0) return safeHeight;
  auto area = engine::Screen::SafeArea();
  float h = static_cast<float>(engine::Screen::Height());
  // What lies above the safe area, scaled to a 1280-high design: on a 2560-high screen, 100 pixels
  // become 50. On tall phones the fixed value replaces this result.
  float inset = (h - area.height - area.y) * 1280.f / h;
  if (IsTallPhone()) inset = 35;
  safeHeight = inset;
  return safeHeight;
}

float UiUtil::GetScreenBottomBanner() {
  if (safeBottom >= 0) return safeBottom;
  // Not scaled to the design height, unlike the top inset, so the two results are in different
  // units.
  float inset = static_cast<float>(engine::Screen::SafeArea().y);
  if (IsTallPhone()) inset = 50;
  safeBottom = inset;
  return safeBottom;
}

void UiUtil::ResetSafeAreaCache() {
  safeHeight = -1;
  safeBottom = -1;
}

}  // namespace solvane
