#pragma once
// The window root: the persistent node named "RootCanvas" (it carries the root canvas) under
// which every window is instantiated. Creates windows from their layouts and gives each new
// window's canvases a rising sorting offset (+10, +20, …) so a later window sorts above an
// earlier one.
#include <string>

#include "client/core/singleton.h"
#include "client/ui/ui_base.h"
#include "engine/core/math.h"

namespace engine {
class Canvas;
}

namespace solvane {

class UiRoot : public SingletonComponent<UiRoot> {
 public:
  void Init() override;

  // Instantiates the layout `windowName` under the root and attaches its controller
  // ("<last segment>Ctl"); nullptr with an error line when either is missing.
  UiBase* CreateWindow(const std::string& windowName, EUiType type, EUiLayer layer);
  void SetCanvasOrder(engine::Node& obj);
  // (screen width ÷ root width, screen height ÷ root height).
  engine::Vec2 GetScreenCanvasScale() const;
  float GetCanvasHeight() const;
  // A world point → a canvas position relative to the canvas centre.
  engine::Vec2 UIWorldToCanvasPos(engine::Vec2 worldPos) const;

  engine::Node* Root() const { return _root.get(); }
  int mCanvasOrder = 10;

 private:
  engine::Node* FindRootCanvas();
  engine::NodeHandle _root;
};

}  // namespace solvane
