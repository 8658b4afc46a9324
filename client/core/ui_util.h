#pragma once
// Small setters windows use everywhere, screen metrics and the safe-area insets.
#include <functional>
#include <string>

#include "engine/platform/screen.h"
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

  // The safe-area insets in canvas units of the primary canvas, computed once each. When the
  // platform reports any cut-out, they are its top and bottom insets divided by the canvas
  // scale factor (screen pixels per canvas unit); when it reports none, a tall phone (width ÷
  // height within 0.1 of 0.4618) still gets 35 at the top and 50 at the bottom for its rounded
  // corners, and any other screen gets 0.
  static float GetScreenTopBanner();
  static float GetScreenBottomBanner();
  struct Insets {
    float top = 0, bottom = 0;
  };
  // The rule above for a screen of this size, its safe area (bottom-left origin) and scale.
  static Insets SafeInsetsFor(int screenWidth, int screenHeight, engine::ScreenRect safeArea, float pixelsPerUnit);
  // Forgets the cached insets (tests; a real device never changes them).
  static void ResetSafeAreaCache();

 private:
  static float safeHeight;
  static float safeBottom;
};

}  // namespace solvane
