/*
 * Turns a window name into a live window for UiManager::OpenWindow: the layout is instantiated
 * under the root, its controller is found or attached, and its canvases get their sorting offset.
 * Type and layer play no part here; the manager applies them afterwards. The remaining methods
 * relate screen, root and canvas coordinates, with neutral results when there is no root.
 */
#include "client/ui/ui_root.h"

#include "client/core/debug_util.h"
#include "client/core/resource_manager.h"
#include "client/ui/ui_controller_registry.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace solvane {

engine::Node* UiRoot::FindRootCanvas() {
  return engine::SceneManager::Instance().Find("RootCanvas");
}

void UiRoot::Init() {
  if (engine::Node* rc = FindRootCanvas()) {
    engine::Node* top = rc;
    while (top->parent()) top = top->parent();
    engine::SceneManager::Instance().DontDestroyOnLoad(top);
    _root = rc->handle();
  } else {
    engine::Log::Error("the window root \"RootCanvas\" is missing from the boot scene");
  }
}

UiBase* UiRoot::CreateWindow(const std::string& windowName, EUiType type, EUiLayer layer) {
  (void)type;
  (void)layer;
  engine::Node* root = _root.get();
  if (!root) {
    if (engine::Node* rc = FindRootCanvas()) _root = rc->handle();
    root = _root.get();
  }
  if (!root) {
    engine::Log::Error("no window root to create {} under", windowName);
    return nullptr;
  }
  engine::Node* obj = ResourceManager::Instance().InstantiateUi(windowName, root);
  if (!obj) {
    engine::Log::Error("window layout {} not found", windowName);
    return nullptr;
  }
  // "Popups/HintUi" gives "HintUiCtl". Without a slash, npos + 1 wraps to 0, so the whole name is
  // used.
  std::string className = windowName.substr(windowName.find_last_of('/') + 1) + "Ctl";
  const UiControllerRegistry::Entry* entry = UiControllerRegistry::Find(className);
  if (!entry) {
    DebugUtil::LogError("Cant find UIWindow: " + className + ", check the name or remove any outer namespace.");
    return nullptr;
  }
  UiBase* ctl = entry->find(*obj);
  // A controller already in the layout is reused, so the window does not end up with two.
  if (!ctl) ctl = entry->attach(*obj);
  SetCanvasOrder(*obj);
  return ctl;
}

void UiRoot::SetCanvasOrder(engine::Node& obj) {
  // The offset is added to the layout's own orders, which keeps the canvases of one window in
  // their relation: orders 0 and 3 become 10 and 13 in the first window, 20 and 23 in the second.
  // A layout whose orders span 10 or more would reach into the next window's range.
  for (engine::Canvas* c : obj.GetComponentsInChildren<engine::Canvas>(true)) c->sortingOrder += mCanvasOrder;
  mCanvasOrder += 10;
}

engine::Vec2 UiRoot::GetScreenCanvasScale() const {
  engine::Node* root = _root.get();
  auto& ui = engine::UiSystem::Instance();
  if (!root) return {1, 1};
  engine::Vec2 s = root->Size();
  return {s.x > 0 ? ui.ScreenWidth() / s.x : 1.f, s.y > 0 ? ui.ScreenHeight() / s.y : 1.f};
}

float UiRoot::GetCanvasHeight() const {
  engine::Node* root = _root.get();
  return root ? root->Size().y : 0.f;
}

engine::Vec2 UiRoot::UIWorldToCanvasPos(engine::Vec2 worldPos) const {
  engine::Node* root = _root.get();
  if (!root) return {};
  engine::Vec2 vp = engine::UiSystem::Instance().WorldToViewport(worldPos);
  engine::Vec2 size = root->Size();
  // The viewport centre (0.5, 0.5) maps to (0, 0); x = 1 on a 720-wide root maps to 360.
  return {(vp.x - 0.5f) * size.x, (vp.y - 0.5f) * size.y};
}

}  // namespace solvane
