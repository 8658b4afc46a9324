#pragma once
// The base of every window controller: a component on the window's root node. The window
// manager creates it, sets its name, type and layer, and calls the overridable hooks:
// OnCreateWindow when the controller is attached (look children up, bind buttons, register
// listeners), OnOpenWindow on every open with the opener's arguments, OnCloseWindow on every
// close, OnReloadWindow when the window becomes the top of the stack again, OnBack for the
// back action, OnWindowKey for keys nobody else took.
//
// The back action (Escape, the system back key, the browser's Back) presses the window's own
// back control — the top-most reachable button named in BackControlNames() — so it does
// exactly what that button does; a window without one is asked OnBack(). Enter presses the
// top-most reachable button named in ConfirmControlNames() (a dialog's confirm).
#include <functional>
#include <string>
#include <vector>

#include "client/ui/ui_types.h"
#include "engine/core/input.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace solvane {

class UiBase : public engine::Component {
 public:
  const std::string& UiName() const { return _uiName; }
  void SetUiName(std::string n) { _uiName = std::move(n); }

  bool isPlayDefaultOpenAudio = true;
  bool isPlayDefaultCloseAudio = true;
  EUiType uiType = EUiType::Normal;
  EUiLayer uiLayer = EUiLayer::Normal;
  bool mIsOpen = false;
  std::function<void()> closed;  // run once when the window is destroyed by a close

  // The back action when the window shows no back control: true when it handled it. By
  // default nothing (a main screen, or a pop-up that wants an answer).
  virtual bool OnBack();
  // A key no input field, focused button or list took, while the window is at the top (or
  // above it is nothing that covers the screen): true when it handled it.
  virtual bool OnWindowKey(const engine::InputEvent& e) {
    (void)e;
    return false;
  }
  // Names of the buttons that go back / close this window, and of those that confirm it.
  virtual std::vector<std::string> BackControlNames() const;
  virtual std::vector<std::string> ConfirmControlNames() const;
  // Presses the top-most reachable, interactable button of the window with one of these
  // names (also names ending in one of them: "NameConfirmBtn"); false when none is.
  bool PressControl(const std::vector<std::string>& names);
  virtual void OnOpenWindow(const UiArgs& objs) { (void)objs; }
  virtual void OnCloseWindow(bool destroy) { (void)destroy; }
  virtual void OnReloadWindow() {}
  virtual void OnCreateWindow() {}

  void Close() { CloseWindowWithinUIMgr(true); }
  void CloseWindowWithinUIMgr(bool destroy);
  // The window-side close: runs OnCloseWindow and hides or destroys the object, without
  // touching the manager's bookkeeping (the main tab bar is hidden this way).
  void CloseWindow(bool destroy);
  void ShowUI();
  void HideUI();
  void DestroyUI();
  void ReloadWindow() {
    ShowUI();
    OnReloadWindow();
  }

  // Finds the child at `target` under `par` (the window when null) and makes its button's
  // only click handler call `action` with the found node. Logs "未找到　…" when missing.
  engine::Node* BindEvent(const std::string& target, engine::Node* par, std::function<void(engine::Node*)> action);
  engine::Node* FindObj(const std::string& path, engine::Node* par = nullptr);

 protected:
  void Awake() override;

 private:
  std::string _uiName;
  bool _created = false;
};

// Every window controller derives from UiController.
class UiController : public UiBase {};

}  // namespace solvane
