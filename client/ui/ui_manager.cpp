/*
 * Opens, stacks, closes and sends keys to windows identified by name. An open finds or creates the
 * window, records it on the stack, places it among its siblings by layer, then shows it and runs
 * its open hook; a destroying close undoes this and reloads the window left on top. Three
 * collections share the state: the registry decides which names exist, the stack keeps opening
 * order, and the per-layer lists decide drawing order. Hooks and callbacks run in the middle of
 * these calls and may re-enter them, so handles are checked again afterwards.
 */
#include "client/ui/ui_manager.h"

#include <algorithm>

#include "client/core/debug_util.h"
#include "client/core/msg_event_center.h"
#include "client/ui/message_copy_menu.h"
#include "client/ui/ui_root.h"
#include "engine/core/log.h"
#include "engine/platform/clipboard.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui_clipboard.h"
#include "engine/ui/ui_system.h"

namespace solvane {

void UiManager::Init() {
  if (engine::Node* rc = engine::SceneManager::Instance().Find("RootCanvas")) _rootCanvas = rc->handle();
  // The fields and message menus copy and paste through the system clipboard.
  engine::UiClipboard::Connect([] { return engine::Clipboard::Text(); },
                               [](const std::string& text) { engine::Clipboard::SetText(text); });
  // The zero test keeps a repeated Init from adding a second listener. The listener holds a handle
  // instead of this, so a key arriving after the manager is gone does nothing.
  if (_keyListener == 0) {
    auto h = HandleAs<UiManager>();
    _keyListener = engine::UiSystem::Instance().AddKeyListener([h](const engine::InputEvent& e) {
      if (UiManager* self = h.get()) self->HandleKey(e);
    });
  }
}

UiManager::~UiManager() {
  if (_keyListener != 0) engine::UiSystem::Instance().RemoveKeyListener(_keyListener);
}

// The pointer goes into a vector, so any open or close that adds or erases an entry invalidates
// it; don't hold it across a hook.
UiManager::Registered* UiManager::Lookup(std::string_view name) {
  for (auto& r : _allUiDic)
    if (r.name == name) return &r;
  return nullptr;
}

// Null also when the name is still registered but its window has been destroyed, a case where
// Lookup still returns the entry.
UiBase* UiManager::Find(std::string_view name) const {
  for (auto& r : _allUiDic)
    if (r.name == name) return r.window.get();
  return nullptr;
}

void UiManager::Unregister(std::string_view name) {
  std::erase_if(_allUiDic, [&](const Registered& r) { return r.name == name; });
}

UiBase* UiManager::OpenWindow(const std::string& uipath, EUiType type, EUiLayer layer, std::function<void()> closeCallBack,
                              const UiArgs& objs) {
  bool isNew = false;
  Registered* reg = Lookup(uipath);
  if (reg && !reg->window) {
    // Destroyed behind the manager's back: forget it and create it again.
    Unregister(uipath);
    reg = nullptr;
  }
  if (!reg) {
    UiBase* created = UiRoot::Instance().CreateWindow(uipath, type, layer);
    if (!created) {
      DebugUtil::LogError("Create ui fail: " + uipath);
      return nullptr;
    }
    created->SetUiName(uipath);
    created->uiType = type;
    // Type and layer are set only on creation; reopening a hidden window with another layer keeps
    // the first one.
    created->uiLayer = layer;
    _allUiDic.push_back({uipath, created->HandleAs<UiBase>()});
    reg = &_allUiDic.back();
    isNew = true;
  }
  UiBase* window = reg->window.get();
  // Copied out of the entry because OnOpenWindow may open or close windows and leave reg dangling.
  engine::Handle<UiBase> keep = reg->window;
  // Every open pushes, so opening A, B, A leaves A twice on the stack.
  _usingUiStack.push_back({uipath, keep});
  LayerListInsertWindow(window, isNew);
  // Each open replaces the callback, even with an empty one; the earlier callback is dropped
  // without running.
  window->closed = std::move(closeCallBack);
  window->ShowUI();
  window->OnOpenWindow(objs);
  if (!keep) return nullptr;  // the window closed itself while opening
  if (engine::Node* title = window->node().Find("TitleText")) title->SetAsLastSibling();
  return window;
}

bool UiManager::CloseWindow(const std::string& windowName, bool destroy) {
  Registered* reg = Lookup(windowName);
  if (!reg) return false;
  engine::Handle<UiBase> handle = reg->window;
  UiBase* window = handle.get();
  if (window) {
    window->OnCloseWindow(destroy);
    if (!destroy) {
      window->HideUI();
    } else {
      window->DestroyUI();
      // Moved out before the call so a re-entrant close cannot run it twice.
      if (auto cb = std::move(window->closed)) {
        window->closed = nullptr;
        cb();
      }
    }
  }
  if (destroy) {
    if (window) LayerListRemoveWindow(window);
    Unregister(windowName);
  }
  // Closing a window below the top leaves its stack entry behind. With A, B, C open, destroying B
  // changes nothing here; destroying C then pops C, drops B as unregistered, and reloads A.
  if (_usingUiStack.empty() || _usingUiStack.back().name != windowName) return true;
  if (destroy) _usingUiStack.pop_back();
  while (!_usingUiStack.empty() && !Lookup(_usingUiStack.back().name)) _usingUiStack.pop_back();
  if (destroy && !_usingUiStack.empty()) {
    if (UiBase* top = Find(_usingUiStack.back().name)) {
      top->ShowUI();
      top->OnReloadWindow();
    }
  }
  return true;
}

std::vector<UiBase*> UiManager::ShownWindowsTopFirst() const {
  std::vector<UiBase*> shown;
  for (auto& r : _allUiDic)
    if (UiBase* w = r.window.get(); w && w->mIsOpen && w->node().activeInHierarchy() && !w->node().IsDestroying())
      shown.push_back(w);
  // Windows are siblings under the window root, drawn in sibling order (the layer list keeps
  // it by layer and opening order).
  std::stable_sort(shown.begin(), shown.end(), [](UiBase* a, UiBase* b) {
    return a->node().SiblingIndex() > b->node().SiblingIndex();
  });
  return shown;
}

bool UiManager::CoversScreen(UiBase& window) {
  auto& ui = engine::UiSystem::Instance();
  engine::Node* hit = ui.HitTest(ui.ScreenSize() * 0.5f);
  return hit && (hit == &window.node() || hit->IsDescendantOf(&window.node()));
}

bool UiManager::Back() {
  if (MessageCopyMenu::Close()) return true;
  for (UiBase* w : ShownWindowsTopFirst()) {
    // A press or OnBack may destroy the window, so w may be used again only after this handle is
    // checked.
    engine::Handle<UiBase> keep = w->HandleAs<UiBase>();
    if (w->PressControl(w->BackControlNames())) return true;
    // The window vanished during the press, which counts as handled.
    if (!keep) return true;
    if (w->OnBack()) return true;
    if (!keep || CoversScreen(*w)) return false;
  }
  return false;
}

bool UiManager::Confirm() {
  for (UiBase* w : ShownWindowsTopFirst()) {
    if (w->PressControl(w->ConfirmControlNames())) return true;
    if (CoversScreen(*w)) return false;
  }
  return false;
}

bool UiManager::HandleKey(const engine::InputEvent& e) {
  if (e.type != engine::InputType::KeyDown) return false;
  if (e.key == "Escape" || e.key == "Back" || e.key == "AC Back") return Back();
  bool enter = (e.key == "Return" || e.key == "Keypad Enter") && !e.ctrl && !e.alt;
  if (MessageCopyMenu::IsOpen()) return enter && MessageCopyMenu::CopyAndClose();  // the menu is modal
  for (UiBase* w : ShownWindowsTopFirst()) {
    engine::Handle<UiBase> keep = w->HandleAs<UiBase>();
    if (w->OnWindowKey(e)) return true;
    // Breaks instead of returning, so an Enter the covering window did not take still reaches
    // Confirm.
    if (!keep || CoversScreen(*w)) break;
  }
  if (enter) return Confirm();
  return false;
}

void UiManager::ClearAllWindows() {
  // A copy of the names, since each close erases from the registry being walked.
  auto names = RegisteredNames();
  for (auto& name : names)
    if (Find(name)) CloseWindow(name, true);
  _allUiDic.clear();
  _layerList.clear();
}

void UiManager::SelectMainTab(int item) {
  if (UiBase* tab = Find("MainTopTab")) {
    tab->ShowUI();
    tab->OnReloadWindow();
  }
  MsgEventCenter::Instance().Send(EMessageSubject::SetMainBottomTab, MsgParams{item});
}

Size UiManager::CanvasSize() const {
  engine::Node* rc = _rootCanvas.get();
  if (!rc) rc = engine::SceneManager::Instance().Find("RootCanvas");
  if (!rc) return {};
  engine::Vec2 s = rc->Size();
  return {static_cast<int>(s.x), static_cast<int>(s.y)};
}

float UiManager::CanvasScale() const {
  int h = engine::UiSystem::Instance().ScreenHeight();
  // Canvas units per screen pixel: a canvas 1280 high on a screen 2560 high gives 0.5.
  return h > 0 ? static_cast<float>(CanvasSize().Height) / static_cast<float>(h) : 1.f;
}

void UiManager::LayerListInsertWindow(UiBase* window, bool isNew) {
  if (!window) return;
  int layer = static_cast<int>(window->uiLayer);
  auto& list = _layerList[layer];
  // Dead handles go first because the last entry is dereferenced below.
  std::erase_if(list, [](const engine::Handle<UiBase>& h) { return !h; });
  engine::Node& node = window->node();
  if (!list.empty()) {
    UiBase* last = list.back().get();
    // A new window goes one past the layer's last. A reopened one takes the last one's own index:
    // with A at 3 and B at 4, A asks for 4, relying on B sliding down to 3 once A is taken out.
    node.SetSiblingIndex(last->node().SiblingIndex() + (isNew ? 1 : 0));
    std::erase_if(list, [&](const engine::Handle<UiBase>& h) { return h.get() == window; });
    list.push_back(window->HandleAs<UiBase>());
    return;
  }
  list.push_back(window->HandleAs<UiBase>());
  auto firstLive = [&](int l, bool lastOne) -> UiBase* {
    auto it = _layerList.find(l);
    if (it == _layerList.end()) return nullptr;
    std::erase_if(it->second, [](const engine::Handle<UiBase>& h) { return !h; });
    if (it->second.empty()) return nullptr;
    return lastOne ? it->second.back().get() : it->second.front().get();
  };
  // The layer was empty, so the window goes just above the top window of the nearest occupied
  // lower layer.
  for (int l = layer - 1; l >= 0; --l) {
    if (UiBase* below = firstLive(l, true)) {
      node.SetSiblingIndex(below->node().SiblingIndex() + 1);
      return;
    }
  }
  for (int l = layer + 1; l <= static_cast<int>(EUiLayer::Max); ++l) {
    if (UiBase* above = firstLive(l, false)) {
      // Nothing lies lower, so it goes beneath the nearest higher layer; the max turns -1 into 0
      // when that window is the first child.
      node.SetSiblingIndex(std::max(above->node().SiblingIndex() - 1, 0));
      DebugUtil::LogError(above->UiName());
      return;
    }
  }
  DebugUtil::Log(fmt::format("{} sibling index is {}", node.name(), node.SiblingIndex()));
}

void UiManager::LayerListRemoveWindow(UiBase* window) {
  if (!window) return;
  auto it = _layerList.find(static_cast<int>(window->uiLayer));
  if (it == _layerList.end()) return;
  // The list is found by uiLayer, so that field must not change while the window is listed.
  std::erase_if(it->second, [&](const engine::Handle<UiBase>& h) { return !h || h.get() == window; });
}

std::vector<std::string> UiManager::StackNames() const {
  std::vector<std::string> out;
  for (auto& e : _usingUiStack) out.push_back(e.name);
  return out;
}

std::vector<std::string> UiManager::RegisteredNames() const {
  std::vector<std::string> out;
  for (auto& r : _allUiDic) out.push_back(r.name);
  return out;
}

}  // namespace solvane
