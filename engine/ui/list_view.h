#pragma once
// A vertical recycling list: `count` items laid out top to bottom inside a scroll view's
// content, of which only those intersecting the viewport (plus cacheMargin) exist as nodes.
//
// Items come from the app's provider: called with an index, it calls NewListItem(template)
// for a pooled instance named like its template, fills it, and returns it (nullptr: no item
// at that index). An item's height is its rectangle's height after the provider ran, and is
// measured again every frame while it is shown, so items may grow later (a picture loaded);
// items never shown count as defaultItemHeight (0: the first template's height). Offsets are
// kept as cumulative heights, so 10,000 items cost no more per frame than ten.
//
// The list owns the content node's vertical layout: the content is anchored to the top of
// the viewport, stretched across it, and as tall as the items; each shown item is anchored
// at the content's top edge at its offset (its horizontal placement stays as designed).
// When items before the first shown one get measured (scrolling up into items never shown),
// the content moves with them so the shown items stay put.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/height_index.h"
#include "engine/ui/item_pool.h"
#include "engine/ui/scroll_view.h"

namespace engine {

class ListView : public Clonable<ListView, ScrollView> {
 public:
  using ItemProvider = std::function<Node*(ListView&, int index)>;

  std::vector<std::string> templates;  // empty: every direct child of the content
  float itemSpacing = 0;
  float paddingTop = 0;
  float paddingBottom = 0;
  float defaultItemHeight = 0;
  float cacheMargin = 50;
  // Sample items for designers: when no provider has been set by the time the list starts,
  // it shows this many items as designed, cycling through the templates in order.
  int previewCount = 0;

  std::string TypeName() const override { return "ListView"; }

  // Sets the provider and the item count and shows the first items.
  void InitListView(int count, ItemProvider provider);
  void SetItemProvider(ItemProvider provider);
  // Changes the item count. With resetPosition the list moves to its first item; otherwise it
  // stays where it is (items past the new end go away, shown ones are kept as they are).
  void SetListItemCount(int count, bool resetPosition = true);
  int ItemCount() const { return _count; }

  // For the provider: a pooled instance of the template, active, under the content node.
  // nullptr (logged) for an unknown template.
  Node* NewListItem(std::string_view templateName);
  // Asks the provider again for every shown item / for one item.
  void RefreshAllShownItem();
  void RefreshItemByIndex(int index);
  // Scrolls so that item `index` starts `offset` units below the viewport's top (clamped to
  // the list's ends; an index at or past the end shows the end) and rebuilds the shown items.
  void MovePanelToItemIndex(int index, float offset);
  // Home / End: the first item at the top, or the last one's end at the bottom (measured,
  // not estimated).
  void ScrollToEnd(bool top) override;
  // Re-measures one item (after the app changed its height outside the provider).
  void OnItemSizeChanged(int index);

  // The shown item at an index, or nullptr when it is not shown.
  Node* GetShownItemByIndex(int index) const;
  int ShownItemCount() const { return static_cast<int>(_shown.size()); }
  // Indices of the shown items, ascending.
  std::vector<int> ShownItemIndices() const;
  // Distance from the content's top to the item's top edge (index == count: the end).
  float ItemTop(int index) const;
  float ItemHeight(int index) const;
  float ContentHeight() const;
  // The scroll offset: how far the content's top lies above the viewport's top.
  float ScrollOffset() const { return contentPosition().y; }
  const ItemPool& pool() const { return _pool; }

  void RemapAfterClone(const CloneMap& map) override;

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnContentMoved() override;

 private:
  struct Shown {
    int index;
    NodeHandle node;
    bool none = false;  // the provider gave no item for this index
  };
  bool EnsureInit();
  // Logs a re-entrant call (the list is in the middle of updating its items).
  void Busy(const char* what) const;
  // Brings the shown items in line with the scroll position: recycles, creates, measures and
  // places them. `keepAnchor` moves the content when items above the viewport change height.
  void UpdateShown(bool keepAnchor = true);
  void RecycleAll();
  void Recycle(size_t shownIndex);
  Node* CreateItem(int index);
  void Place(Node& item, int index) const;
  void ApplyContentSize();
  float MaxScroll() const;
  float DefaultHeight() const;

  ItemPool _pool;
  HeightIndex _heights;
  std::vector<Shown> _shown;  // ascending by index
  RuntimeOnly<ItemProvider> _provider;
  RuntimeOnly<std::vector<NodeHandle>> _taken;  // instances handed out during one provider call
  int _count = 0;
  bool _initialized = false;
  bool _updating = false;
  bool _warnedNoContent = false;
};

}  // namespace engine
