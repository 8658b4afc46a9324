#pragma once
// The loading window's progress bar: "Front" grows over "Background" with a 0.5 s ease-out
// animation; a new value starts a new animation from the current size. The bar never shows
// less than 10 %.
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace solvane {

class ProgressViewController : public engine::Clonable<ProgressViewController> {
 public:
  std::string TypeName() const override { return "ProgressViewController"; }
  void SetProgress(float value, float total);
  // The width "Front" is animating towards.
  float TargetWidth() const { return _targetWidth; }

 private:
  float _targetWidth = 0;
};

}  // namespace solvane
