/*
 * Builds a row of tabs by cloning a template and tracks which one is selected. A click goes from
 * the item to UiTabBar::SelectTab, which takes focus from the current item and gives it to the new
 * one; gaining focus swaps the icon and runs the tab's action. Init has to come first, since it
 * creates the items that SelectTab and Tabs work on.
 */
#include "client/ui/ui_tab_bar.h"

#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace solvane {

void TabItem::Init(UiTabBar* tabBar, UiTabData tabData, int index) {
  _tabBar = tabBar->HandleAs<UiTabBar>();
  _data = std::move(tabData);
  _tabIndex = index;
  if (engine::Node* icon = node().Find("TabIcon"))
    if (auto* img = icon->GetComponent<engine::Image>()) _tabIcon = img->HandleAs<engine::Image>();
  if (engine::Node* text = node().Find("TabText"))
    if (auto* t = text->GetComponent<engine::Text>()) _tabText = t->HandleAs<engine::Text>();
  SetText();
  SetIcon(false);
  UiUtil::AddButtonListener(&node(), "", [h = HandleAs<TabItem>()] {
    if (TabItem* t = h.get()) t->OnClickTab();
  });
}

void TabItem::SetText() {
  if (auto* t = _tabText.get()) t->SetText(_data.TabText);
}

void TabItem::SetIcon(bool on) {
  auto* img = _tabIcon.get();
  if (!img) return;
  // For "chat" this yields icon_tabbar_chat_selected or icon_tabbar_chat_unselected.
  std::string name = "icon_tabbar_" + _data.IconMainName + "_" + (on ? "selected" : "unselected");
  img->sprite = ResourceManager::Instance().LoadSprite(name);
}

void TabItem::FocusOn() {
  if (_on) return;
  _on = true;
  SetIcon(true);
  if (_data.TabEvent) _data.TabEvent();
}

void TabItem::FocusOut() {
  if (!_on) return;
  _on = false;
  SetIcon(false);
}

void TabItem::OnClickTab() {
  // Stops a click on the selected tab here, because SelectTab would take its focus away and return
  // it, running the action again.
  if (_on) return;
  if (UiTabBar* bar = _tabBar.get()) bar->SelectTab(_tabIndex);
}

void UiTabBar::Init(std::vector<UiTabData> tabs) {
  if (engine::Node* t = node().Find("TabItem")) {
    _tabTemplate = t->handle();
    t->SetActive(false);
  }
  _tabs = std::move(tabs);
  for (size_t i = 0; i < _tabs.size(); ++i) {
    TabItem* item = CreateItem();
    // Without a template no items exist, and the layout loop below, with its division by n, does
    // not run.
    if (!item) break;
    item->Init(this, _tabs[i], static_cast<int>(i));
    _tabItems.push_back(item->HandleAs<TabItem>());
  }
  // The items share the bar's width evenly, in bar order.
  float n = static_cast<float>(_tabItems.size());
  for (size_t i = 0; i < _tabItems.size(); ++i) {
    engine::RectTransform& r = _tabItems[i]->node().rect();
    float x0 = static_cast<float>(i) / n, x1 = static_cast<float>(i + 1) / n;
    // With four tabs, item 1 spans 0.25 to 0.5 of the width; a zero sizeDelta.x makes it exactly
    // that wide.
    r.anchorMin = {x0, r.anchorMin.y};
    r.anchorMax = {x1, r.anchorMax.y};
    r.sizeDelta.x = 0;
    r.anchoredPosition.x = 0;
  }
  // This runs the selected tab's action before Init returns.
  SelectTab(_tabSelectedIndex);
}

void UiTabBar::SelectTab(int index) {
  if (index < 0 || index >= static_cast<int>(_tabItems.size())) return;
  if (TabItem* cur = _currentTabItem.get()) cur->FocusOut();
  // The new selection is stored before FocusOn, whose action may call back into the bar.
  _currentTabItem = _tabItems[index];
  _tabSelectedIndex = index;
  if (TabItem* next = _currentTabItem.get()) next->FocusOn();
}

TabItem* UiTabBar::CreateItem() {
  engine::Node* tmpl = _tabTemplate.get();
  if (!tmpl) return nullptr;
  auto copy = tmpl->Clone();
  engine::Node* n = node().AdoptChild(std::move(copy));
  // Init deactivated the template, so its copy has to be switched on.
  n->SetActive(true);
  return n->GetOrAddComponent<TabItem>();
}

std::vector<TabItem*> UiTabBar::Tabs() const {
  std::vector<TabItem*> out;
  for (auto& h : _tabItems)
    if (TabItem* t = h.get()) out.push_back(t);
  return out;
}

}  // namespace solvane
