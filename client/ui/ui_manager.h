#pragma once
// The window manager: opens windows by name in layers, keeps a stack of windows in opening
// order, and closes them by hiding (kept for the next open) or destroying.
//
// Keys: Escape and the system back key run Back(); other keys nobody else took go to the
// shown windows from the top down (UiBase::OnWindowKey) until one takes it or one covers the
// screen; an Enter none took presses the top dialog's confirm control.
//
// Callbacks run synchronously inside the calls: OnOpenWindow inside OpenWindow;
// OnCloseWindow, the window's `closed` callback and the next window's OnReloadWindow inside
// CloseWindow. A window may open or close others from them.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "client/ui/ui_base.h"
#include "client/ui/ui_types.h"
#include "engine/scene/handle.h"

namespace solvane {

enum class TabBarItems;

class UiManager : public SingletonComponent<UiManager> {
 public:
  using EUiType = ::solvane::EUiType;
  using EUiLayer = ::solvane::EUiLayer;

  void Init() override;

  UiBase* OpenWindow(const std::string& uipath, EUiType type, EUiLayer layer, std::function<void()> closeCallBack = {},
                     const UiArgs& objs = {});
  UiBase* OpenNormalWindow(const std::string& uiName, std::function<void()> closeCallBack = {}, const UiArgs& objs = {}) {
    return OpenWindow(uiName, EUiType::Normal, EUiLayer::Normal, std::move(closeCallBack), objs);
  }
  UiBase* OpenPopWindow(const std::string& uiName, std::function<void()> closeCallBack = {}, const UiArgs& objs = {}) {
    return OpenWindow(uiName, EUiType::PopupTip, EUiLayer::Tips, std::move(closeCallBack), objs);
  }
  UiBase* OpenWaitingWindow(std::function<void()> closeCallBack = {}, const UiArgs& objs = {}) {
    return OpenWindow("WaitingUi", EUiType::PopupTip, EUiLayer::Waiting, std::move(closeCallBack), objs);
  }
  // False when no window of that name exists.
  bool CloseWindow(const std::string& windowName, bool destroy);
  // The one back action (Escape, the system back key, the browser's Back): closes the
  // message menu if open, else presses the back control of the top-most shown window that
  // has a reachable one (UiBase::PressControl), else asks it OnBack(), going down the windows
  // until one covers the screen. On a main screen (no back control) nothing happens. True
  // when something was done.
  bool Back();
  // Enter: the top dialog's confirm control, if reachable (false when none).
  bool Confirm();
  // What the manager does with a key nobody else took (see above); true when used.
  bool HandleKey(const engine::InputEvent& e);
  // The shown windows, the one drawn on top first.
  std::vector<UiBase*> ShownWindowsTopFirst() const;
  ~UiManager() override;
  void ClearAllWindows();

  // The registered window of T's name ("MySettingUICtl" → "MySettingUI"), shown or hidden.
  template <typename T>
  T* GetOpenedWindow() {
    std::string name = ShortTypeName(typeid(T));
    if (name.size() > 3 && name.ends_with("Ctl")) name.resize(name.size() - 3);
    return dynamic_cast<T*>(Find(name));
  }
  // The registered window of that name, or nullptr.
  UiBase* Find(std::string_view name) const;

  // Shows the main tab bar if it exists (reloading it), then sends SetMainBottomTab.
  void SelectMainTab(int item);

  Size CanvasSize() const;
  float CanvasScale() const;

  void LayerListInsertWindow(UiBase* window, bool isNew);
  void LayerListRemoveWindow(UiBase* window);

  // The stack as names, bottom first (tests and diagnostics).
  std::vector<std::string> StackNames() const;
  // Registered names in creation order.
  std::vector<std::string> RegisteredNames() const;

 private:
  struct Registered {
    std::string name;
    engine::Handle<UiBase> window;
  };
  Registered* Lookup(std::string_view name);
  void Unregister(std::string_view name);

  // True when a press at the screen's centre lands in the window (a full-screen window or
  // pop-up backdrop): windows below it do not get keys.
  static bool CoversScreen(UiBase& window);

  engine::NodeHandle _rootCanvas;
  int _keyListener = 0;
  std::vector<Registered> _allUiDic;  // creation order, like the map's iteration order
  struct StackEntry {
    std::string name;
    engine::Handle<UiBase> window;
  };
  std::vector<StackEntry> _usingUiStack;
  std::map<int, std::vector<engine::Handle<UiBase>>> _layerList;
};

}  // namespace solvane
