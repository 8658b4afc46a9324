#pragma once
// A button: runs its click listeners when a press and release land on it without a drag in
// between, while it is interactable (its own flag and every canvas group above it). With the
// colour-tint transition it tints its target graphic (its own node's Image or Text unless
// targetGraphic names another node) while pressed or disabled.
#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/node_ref.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Graphic;

enum class ButtonTransition : uint8_t { None, ColorTint };

class Button : public Clonable<Button>, public IPointerHandler {
 public:
  bool interactable = true;
  ButtonTransition transition = ButtonTransition::ColorTint;
  NodeRef targetGraphic;  // empty: the graphic on the button's own node
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  UiEvent<> onClick;

  std::string TypeName() const override { return "Button"; }

  // Interactable itself and not inside a non-interactable canvas group.
  bool IsInteractable() const;
  bool IsPressed() const { return _pressed; }
  void SetInteractable(bool on);
  // Runs the click listeners as a click would (nothing when not interactable).
  // Returns whether they ran.
  bool Click();
  Graphic* TargetGraphic() const;

  void OnPointerDown(PointerEvent&) override;
  void OnPointerUp(PointerEvent&) override;
  void OnPointerClick(PointerEvent&) override;
  void RemapAfterClone(const CloneMap& map) override { targetGraphic.Remap(map); }

 protected:
  void OnEnable() override { ApplyTint(); }
  void OnDisable() override;
  void LateUpdate() override { ApplyTint(); }

 private:
  void ApplyTint();
  bool _pressed = false;
};

}  // namespace engine
