#pragma once
// Small setters windows use everywhere, screen metrics and the safe-area insets.
#include <functional>
#include <string>

#include "engine/scene/node.h"

namespace engine {
class Image;
}

namespace solvane {

class UiUtil {
 public:
  // Makes `callBack` the only click handler of the button at `childName` under `root`
  // (`root`'s own button for an empty name). Nothing happens without a button.
  static void AddButtonListener(engine::Node* root, const std::string& childName, std::function<void()> callBack);
  static void SetTextPro(engine::Node* parent, const std::string& path, const std::string& text);
  static void SetText(engine::Node* parent, const std::string& path, const std::string& text);
  static void SetText(engine::Node* parent, const std::string& path, int value);
  static void SetActive(engine::Node* parent, const std::string& path, bool on);
  static void SetActive(engine::Node* node, bool on);
  static int GetScreenWidth();
  // The height of the screen's safe area in pixels.
  static int GetScreenHeight();
  static void SetImageGrey(engine::Image* image, bool grey);

  // Top inset in design units (computed once): the reported notch inset × 1280 ÷ screen
  // height, or 35 on tall phones (width ÷ height within 0.1 of 0.4618).
  static float GetScreenTopBanner();
  // Bottom inset in pixels (computed once): the safe area's y, or 50 on tall phones.
  static float GetScreenBottomBanner();
  // Forgets the cached insets (tests; a real device never changes them).
  static void ResetSafeAreaCache();

 private:
  static float safeHeight;
  static float safeBottom;
};

}  // namespace solvane
