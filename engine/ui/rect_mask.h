#pragma once
// Clips everything drawn below its node to the axis-aligned screen bounds of the node's
// rectangle, and hides what lies outside from hit tests. A scroll view's viewport has one.
#include <string>

#include "engine/scene/component.h"

namespace engine {

class RectMask : public Clonable<RectMask> {
 public:
  std::string TypeName() const override { return "RectMask"; }
};

}  // namespace engine
