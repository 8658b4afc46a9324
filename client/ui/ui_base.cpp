/*
 * Gives windows their shared show, close and button-binding behaviour. Closing takes one of two
 * routes: Close, OnBack and CloseWindowWithinUIMgr go through the manager, which also updates its
 * records, while CloseWindow acts on the window alone. The manager finds the window by its name,
 * so the first route depends on SetUiName having been called.
 */
#include "client/ui/ui_base.h"

#include "client/core/debug_util.h"
#include "client/ui/ui_manager.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"

namespace solvane {

void UiBase::Awake() {
  // A second Awake must not run OnCreateWindow again, or bindings and subscriptions would be made
  // twice.
  if (_created) return;
  _created = true;
  OnCreateWindow();
}

bool UiBase::OnBack() { return UiManager::Instance().CloseWindow(_uiName, true); }

void UiBase::CloseWindowWithinUIMgr(bool destroy) { UiManager::Instance().CloseWindow(_uiName, destroy); }

void UiBase::CloseWindow(bool destroy) {
  OnCloseWindow(destroy);
  if (destroy) DestroyUI();
  else HideUI();
}

void UiBase::ShowUI() {
  mIsOpen = true;
  if (node().IsDestroying()) {
    engine::Log::Error("UI已被销毁:{}", _uiName);
    return;
  }
  node().SetActive(true);
}

void UiBase::HideUI() {
  mIsOpen = false;
  node().SetActive(false);
}

void UiBase::DestroyUI() {
  mIsOpen = false;
  node().Destroy();
}

engine::Node* UiBase::FindObj(const std::string& path, engine::Node* par) {
  engine::Node* from = par ? par : &node();
  return from->Find(path);
}

engine::Node* UiBase::BindEvent(const std::string& target, engine::Node* par, std::function<void(engine::Node*)> action) {
  engine::Node* found = FindObj(target, par);
  if (!found) {
    DebugUtil::LogError("未找到\u3000" + node().name() + "/" + target);
    return nullptr;
  }
  if (auto* button = found->GetComponent<engine::Button>()) {
    // Old listeners go first, so binding the same button again replaces the action instead of
    // running both. The captured handle turns a click into a no-op once the node is gone.
    button->onClick.RemoveAllListeners();
    engine::NodeHandle h = found->handle();
    button->onClick.AddListener([h, action] {
      if (engine::Node* n = h.get(); n && action) action(n);
    });
  }
  return found;
}

}  // namespace solvane
