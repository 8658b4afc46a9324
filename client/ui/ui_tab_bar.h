#pragma once
// A reusable bar of tabs: one item cloned from the content's "TabItem" template per tab
// definition. Selecting a tab focuses its item, which runs the tab's event; selecting the
// current tab again runs FocusOut then FocusOn, so its event runs again. Clicking the
// selected tab does nothing.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace solvane {

class UiTabBar;

enum class TabBarItems { MatchCard = 0, Message = 1, Shop = 2, Setting = 3 };

struct UiTabData {
  std::string TabText;
  std::string IconMainName;
  std::function<void()> TabEvent;
};

class TabItem : public engine::Clonable<TabItem> {
 public:
  std::string TypeName() const override { return "TabItem"; }
  void Init(UiTabBar* tabBar, UiTabData tabData, int index);
  void FocusOn();
  void FocusOut();
  void SetText();
  void SetIcon(bool on);
  void OnClickTab();
  bool IsOn() const { return _on; }
  int Index() const { return _tabIndex; }

 private:
  UiTabData _data;
  engine::Handle<engine::Image> _tabIcon;
  engine::Handle<engine::Text> _tabText;
  bool _on = false;
  int _tabIndex = 0;
  engine::Handle<UiTabBar> _tabBar;
};

class UiTabBar : public engine::Clonable<UiTabBar> {
 public:
  std::string TypeName() const override { return "UiTabBar"; }
  void Init(std::vector<UiTabData> tabs);
  void SelectTab(int index);
  TabItem* CreateItem();
  std::vector<TabItem*> Tabs() const;
  int SelectedIndex() const { return _tabSelectedIndex; }

 private:
  engine::NodeHandle _tabTemplate;
  int _tabSelectedIndex = 0;
  std::vector<UiTabData> _tabs;
  std::vector<engine::Handle<TabItem>> _tabItems;
  engine::Handle<TabItem> _currentTabItem;
};

}  // namespace solvane
