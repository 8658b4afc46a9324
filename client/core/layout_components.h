#pragma once
// Small components window layouts use: a spinner, press-to-hide, and a blur behind pop-ups.
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/ui/pointer_events.h"

namespace solvane {

// Spins its node at 100 degrees a second (engine time).
class Rotate : public engine::Clonable<Rotate> {
 public:
  std::string TypeName() const override { return "Rotate"; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float _start = 0;  // the rotation when it started
};

// Hides its node when pressed.
class ClickToHide : public engine::Clonable<ClickToHide>, public engine::IPointerHandler {
 public:
  std::string TypeName() const override { return "ClickToHide"; }
  void OnPointerDown(engine::PointerEvent&) override { node().SetActive(false); }
};

// Draws its node's picture blurred: the renderer's gaussian blur of the picture (iterations,
// spread and down-sampling shape how strong it is).
class GaussianBlur : public engine::Clonable<GaussianBlur> {
 public:
  std::string TypeName() const override { return "GaussianBlur"; }
  int iterations = 3;
  float blurSpread = 0.6f;
  int downSample = 2;

 protected:
  void Start() override;
};

// Registers the app's layout components (core and window folders) by type name.
void RegisterCoreLayoutComponents();

}  // namespace solvane
