/*
 * Pointer events set a pressed flag or run the click, and ApplyTint derives the tint from that
 * flag and the interactable state.
 */
#include "engine/ui/button.h"

#include "engine/scene/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {

bool Button::IsInteractable() const { return interactable && owner() && CanvasGroup::InteractableAt(node()); }

void Button::SetInteractable(bool on) {
  interactable = on;
  ApplyTint();
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

Graphic* Button::TargetGraphic() const {
  if (!owner()) return nullptr;
  Node* target = targetGraphic.Get(node(), owner());
  return target ? target->GetComponent<Graphic>() : nullptr;
}

// A press on an inert button is not recorded, so enabling it before the release does not make it
// look pressed.
void Button::OnPointerDown(PointerEvent&) {
  _pressed = IsInteractable();
  ApplyTint();
}

void Button::OnPointerUp(PointerEvent&) {
  _pressed = false;
  ApplyTint();
}

void Button::OnPointerClick(PointerEvent&) { Click(); }

void Button::OnDisable() {
  _pressed = false;
  ApplyTint();
}

void Button::ApplyTint() {
  if (transition != ButtonTransition::ColorTint) return;
  Graphic* g = TargetGraphic();
  if (!g) return;
  // Disabled wins over pressed: a button turned inert during a press shows disabledColor although
  // _pressed is still true.
  Color c = !IsInteractable() ? disabledColor : (_pressed ? pressedColor : normalColor);
  if (g->tint() != c) g->SetTint(c);
}

}  // namespace engine
