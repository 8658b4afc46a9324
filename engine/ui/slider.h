#pragma once
// A slider: a value between minValue and maxValue shown by a fill and a handle, set by
// pressing or dragging along the slider. The fill is the node `fill` names (default "Fill"):
// a Filled Image gets its fillAmount set, any other node its anchors stretched to the value.
// The handle (default "Handle") is anchored at the value. The track the pointer is measured
// against is the handle's parent, else the fill's parent, else the slider itself.
#include <string>

#include "engine/scene/component.h"
#include "engine/ui/node_ref.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

namespace engine {

enum class SliderDirection : uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Clonable<Slider>, public IPointerHandler, public IDragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  bool interactable = true;
  NodeRef fill{"Fill"};
  NodeRef handle{"Handle"};

  UiEvent<float> onValueChanged;

  std::string TypeName() const override { return "Slider"; }

  float value() const { return _value; }
  // Clamps (and rounds with wholeNumbers), updates the visuals and tells the listeners when
  // the value changed.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n);
  bool IsInteractable() const;
  // Re-applies the value to the fill and handle.
  void UpdateVisuals();

  void OnPointerDown(PointerEvent& e) override;
  void OnInitializeDrag(PointerEvent&) override {}
  void OnDrag(PointerEvent& e) override;
  void RemapAfterClone(const CloneMap& map) override {
    fill.Remap(map);
    handle.Remap(map);
  }

 protected:
  void OnEnable() override { UpdateVisuals(); }

 private:
  float Clamp(float v) const;
  void SetFromPointer(const PointerEvent& e);
  float _value = 0;
};

}  // namespace engine
