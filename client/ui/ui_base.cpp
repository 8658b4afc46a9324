/*
 * Provides what the windows share: one-time creation, showing and hiding, looking up and binding
 * child nodes, and pressing a button by its name. Closing has two levels: CloseWindowWithinUIMgr
 * asks the manager by window name, while CloseWindow does the work on this window. Names matter,
 * because PressControl finds its buttons purely by how their nodes are called.
 */
#include "client/ui/ui_base.h"

#include "client/core/debug_util.h"
#include "client/ui/ui_manager.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

namespace solvane {

void UiBase::Awake() {
  // The flag is set before OnCreateWindow, so a repeated or nested call can't bind and subscribe
  // twice.
  if (_created) return;
  _created = true;
  OnCreateWindow();
}

bool UiBase::OnBack() { return false; }

std::vector<std::string> UiBase::BackControlNames() const {
  return {"BackBtn", "BackButton", "CloseBtn", "CloseButton", "CancelBtn", "CancelButton"};
}

std::vector<std::string> UiBase::ConfirmControlNames() const {
  return {"ConfirmBtn", "ConfirmButton", "OkBtn", "OKBtn", "YesBtn", "ContinueButton", "ApplyBtn", "ClaimBtn",
          "CollectBtn"};
}

namespace {

bool NameMatches(const std::string& name, const std::vector<std::string>& names) {
  // A name matches when it equals an entry or ends with one, case included: "ShopCloseBtn" matches
  // "CloseBtn", "CloseBtn2" does not.
  for (auto& n : names)
    if (name == n || (name.size() > n.size() && name.ends_with(n))) return true;
  return false;
}

// Depth first, so a later match is drawn above an earlier one.
void CollectControls(engine::Node& n, const std::vector<std::string>& names, std::vector<engine::Button*>& out) {
  // An inactive or dying node drops its whole subtree, so buttons on hidden panels are not
  // collected.
  if (!n.activeSelf() || n.IsDestroying()) return;
  if (NameMatches(n.name(), names))
    if (auto* b = n.GetComponent<engine::Button>(); b && b->IsActiveAndEnabled() && b->IsInteractable()) out.push_back(b);
  for (auto& child : n.children()) CollectControls(*child, names, out);
}

}  // namespace

bool UiBase::PressControl(const std::vector<std::string>& names) {
  if (names.empty() || !node().activeInHierarchy()) return false;
  std::vector<engine::Button*> found;
  CollectControls(node(), names, found);
  auto& ui = engine::UiSystem::Instance();
  // Walks backwards to try the topmost button first. The position in the tree decides, not the
  // order of the names. The first reachable button ends the search, whatever its Click returns.
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    if (ui.IsReachable((*it)->node())) return (*it)->Click();
  return false;
}

void UiBase::CloseWindowWithinUIMgr(bool destroy) { UiManager::Instance().CloseWindow(_uiName, destroy); }

void UiBase::CloseWindow(bool destroy) {
  // Runs while the node is still in place, so an override can use its children before they are
  // hidden or destroyed.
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
    // Binding replaces: a second bind on the same button drops the earlier action, along with
    // listeners added elsewhere.
    button->onClick.RemoveAllListeners();
    // The listener keeps a handle instead of the raw pointer, so a click after the node is gone
    // finds null and does nothing.
    engine::NodeHandle h = found->handle();
    button->onClick.AddListener([h, action] {
      if (engine::Node* n = h.get(); n && action) action(n);
    });
  }
  // A node without a Button is still returned, but its action is never attached.
  return found;
}

}  // namespace solvane
