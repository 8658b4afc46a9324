#pragma once
// Rising hearts behind a celebration: two layers ("Hearts1", "Hearts2") that scroll upwards
// one behind the other, endlessly. The owning window starts them when it opens
// (InitHeartAni): the first layer grows from nothing in 1 s, then the second appears and both
// rise at 200 canvas units a second, each jumping back to the bottom once it passes the wrap
// height (half the canvas height + 640).
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/task/tasks.h"

namespace solvane {

class Hearts : public engine::Clonable<Hearts> {
 public:
  std::string TypeName() const override { return "Hearts"; }

  static constexpr float kRiseSpeed = 200;  // canvas units a second
  static constexpr float kWrapMargin = 640;
  static constexpr float kGrowSeconds = 1;

  // Back to the starting state, then runs Ani().
  void InitHeartAni();
  // Grows "Hearts1" to full size, then shows "Hearts2" and starts the rise.
  engine::Task<void> Ani();

  bool ani = false;
  float _y = 0;  // wrap height

 protected:
  void Awake() override { ResetLayers(); }
  void Update() override;

 private:
  void ResetLayers();
  engine::Node* Layer(const char* name) const { return node().Find(name); }
  engine::TaskHandle _running;
};

}  // namespace solvane
