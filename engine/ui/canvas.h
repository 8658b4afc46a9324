#pragma once
// Canvases and the canvas scaler.
//
// A root canvas (a Canvas with no enabled Canvas above it) covers the whole screen: its node
// is sized to screen ÷ scale factor in canvas units, and canvas space is that node's own space
// (y up, origin at its pivot). The scale factor (screen pixels per canvas unit) comes from a
// CanvasScaler on the same node, or is 1 without one. Root canvases draw by sorting order,
// ties in tree order. A nested canvas draws inside its parent canvas unless it overrides
// sorting, in which case it draws at its own sorting order (still in its root canvas's space).
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Canvas : public Clonable<Canvas> {
 public:
  int sortingOrder = 0;
  bool overrideSorting = false;  // nested canvases only

  std::string TypeName() const override { return "Canvas"; }

  // No enabled canvas above this one.
  bool IsRootCanvas() const;
  // The root canvas this canvas belongs to (itself for a root canvas).
  Canvas* RootCanvas();
  // Screen pixels per canvas unit (the root canvas's, kept up to date by the UI system).
  float ScaleFactor();
  // Draws at its own sorting order: a root canvas, or a nested one that overrides sorting.
  bool DrawsSeparately() const { return IsRootCanvas() || overrideSorting; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UiSystem;
  float _scaleFactor = 1;
};

enum class CanvasScaleMode : uint8_t { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode : uint8_t { MatchWidthOrHeight, Expand, Shrink };

// Scales a root canvas with the screen. With ScaleWithScreenSize the canvas keeps the
// reference resolution along the matched axis: matchWidthOrHeight 0 keeps the width, 1 the
// height, values between blend the two logarithmically; Expand keeps the whole reference
// area visible, Shrink fills the screen with it. Changes apply at once through the setters,
// and at the next frame when fields are written directly.
class CanvasScaler : public Clonable<CanvasScaler> {
 public:
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // 0 = match width, 1 = match height
  float scaleFactor = 1;         // ConstantPixelSize

  std::string TypeName() const override { return "CanvasScaler"; }

  // Screen pixels per canvas unit for a screen of this size.
  float ScaleFactorFor(float screenWidth, float screenHeight) const;
  // The scale factor of these settings (pure; tests and tools).
  static float ComputeScaleFactor(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match);

  void SetMatchWidthOrHeight(float match);
  void SetScreenMatchMode(ScreenMatchMode mode);
  void SetReferenceResolution(Vec2 reference);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

}  // namespace engine
