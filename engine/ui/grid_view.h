#pragma once
// A vertical recycling grid of equal cells: `count` items in rows of `columns` (0: as many as
// fit the viewport's width), left to right then top to bottom, of which only the rows
// intersecting the viewport (plus cacheMargin) exist as nodes. Items come from the app's
// provider exactly as in ListView (NewListItem for a pooled instance named like its
// template); every item is sized to cellSize and anchored at the content's top-left.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/item_pool.h"
#include "engine/ui/scroll_view.h"

namespace engine {

class GridView : public Clonable<GridView, ScrollView> {
 public:
  using ItemProvider = std::function<Node*(GridView&, int index)>;

  std::vector<std::string> templates;  // empty: every direct child of the content
  Vec2 cellSize{200, 200};
  Vec2 spacing{0, 0};
  int columns = 0;
  float paddingTop = 0, paddingBottom = 0, paddingLeft = 0, paddingRight = 0;
  float cacheMargin = 50;
  // Sample items for designers (see ListView::previewCount).
  int previewCount = 0;

  std::string TypeName() const override { return "GridView"; }

  void InitGridView(int count, ItemProvider provider);
  void SetItemProvider(ItemProvider provider);
  void SetListItemCount(int count, bool resetPosition = true);
  int ItemCount() const { return _count; }
  Node* NewListItem(std::string_view templateName);
  void RefreshAllShownItem();
  void RefreshItemByIndex(int index);
  // Scrolls so that the row holding `index` starts `offset` units below the viewport's top.
  void MovePanelToItemIndex(int index, float offset);

  Node* GetShownItemByIndex(int index) const;
  int ShownItemCount() const { return static_cast<int>(_shown.size()); }
  int ColumnCount() const;
  int RowCount() const;
  float ContentHeight() const;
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
  };
  bool EnsureInit();
  void UpdateShown();
  void RecycleAll();
  void Place(Node& item, int index) const;

  ItemPool _pool;
  std::vector<Shown> _shown;
  RuntimeOnly<ItemProvider> _provider;
  RuntimeOnly<std::vector<NodeHandle>> _taken;
  int _count = 0;
  bool _initialized = false;
  bool _updating = false;
  bool _warnedNoContent = false;
};

}  // namespace engine
