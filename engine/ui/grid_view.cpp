/*
 * Creates nodes only for the rows near the viewport and returns them to a pool as they scroll
 * away. Count changes, jumps, refreshes, content moves and LateUpdate all lead to UpdateShown,
 * which sizes the content, works out the index range, recycles what lies outside it, asks the
 * provider for what is missing and places the result. NewListItem records each node it hands out
 * in _taken, so those the provider does not return can go back to the pool.
 */
#include "engine/ui/grid_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace engine {

void GridView::Awake() {
  ScrollView::Awake();
  EnsureInit();
}

// Also called by methods that may run before Awake. A failed attempt leaves _initialized false, so
// the next call tries again.
bool GridView::EnsureInit() {
  if (_initialized) return true;
  if (!owner()) return false;
  Node* c = PrepareVerticalContent("grid", _warnedNoContent);
  if (!c) return false;
  _pool.CollectTemplates(*c, node(), templates, node().Path());
  _initialized = true;
  return true;
}

int GridView::ColumnCount() const {
  if (columns > 0) return columns;
  Node* v = Viewport();
  float width = (v ? v->Size().x : 0) - paddingLeft - paddingRight;
  float step = cellSize.x + spacing.x;
  if (step <= 0) return 1;
  // The last column has no gap after it, hence the added spacing: width 640, cells of 200 and
  // spacing 20 give 660 / 220 = 3. The minimum of 1 also keeps divisions by the column count
  // valid.
  return std::max(1, static_cast<int>(std::floor((width + spacing.x) / step)));
}

int GridView::RowCount() const {
  int cols = ColumnCount();
  // Rounds up to include a partly filled row: 7 items in 3 columns give (7 + 2) / 3 = 3.
  return _count <= 0 ? 0 : (_count + cols - 1) / cols;
}

float GridView::ContentHeight() const {
  int rows = RowCount();
  float body = rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0;
  return paddingTop + body + paddingBottom;
}

void GridView::Start() {
  // The preview yields to a provider that was set before Start.
  if (previewCount <= 0 || *_provider || !EnsureInit()) return;
  auto names = _pool.TemplateNames();
  if (names.empty()) return;
  InitGridView(previewCount, [names](GridView& g, int i) { return g.NewListItem(names[static_cast<size_t>(i) % names.size()]); });
}

void GridView::InitGridView(int count, ItemProvider provider) {
  *_provider = std::move(provider);
  SetListItemCount(count, true);
}

// Items already shown stay as they are; the new provider is used for indices that need a node
// later.
void GridView::SetItemProvider(ItemProvider provider) { *_provider = std::move(provider); }

void GridView::SetListItemCount(int count, bool resetPosition) {
  _count = std::max(0, count);
  if (!EnsureInit()) return;
  // Runs backwards so that erasing an entry does not shift those still to be checked.
  for (size_t k = _shown.size(); k-- > 0;)
    if (_shown[k].index >= _count) {
      _pool.Recycle(_shown[k].node.get());
      _shown.erase(_shown.begin() + static_cast<long>(k));
    }
  if (resetPosition) {
    MovePanelToItemIndex(0, 0);
  } else {
    UpdateShown();
  }
}

Node* GridView::NewListItem(std::string_view templateName) {
  if (!EnsureInit()) return nullptr;
  Node* c = Content();
  Node* n = c ? _pool.Take(templateName, *c) : nullptr;
  if (!n) {
    Log::Error("grid '{}': no item template named '{}'", node().Path(), templateName);
    return nullptr;
  }
  _taken->push_back(n->handle());
  return n;
}

void GridView::RecycleAll() {
  for (auto& s : _shown) _pool.Recycle(s.node.get());
  _shown.clear();
}

Node* GridView::GetShownItemByIndex(int index) const {
  for (auto& s : _shown)
    if (s.index == index) return s.node.get();
  return nullptr;
}

void GridView::Place(Node& item, int index) const {
  int cols = ColumnCount();
  int row = index / cols, col = index % cols;
  const RectTransform& cur = item.rect();
  // Measured from the content's top-left with y up, so rows go negative, then shifted to the
  // pivot. Index 4 in 3 columns is row 1, column 1; with 200-unit cells, no spacing or padding and
  // a centred pivot it lands at (300, -300).
  Vec2 pos{paddingLeft + col * (cellSize.x + spacing.x) + cur.pivot.x * cellSize.x,
           -(paddingTop + row * (cellSize.y + spacing.y)) - (1 - cur.pivot.y) * cellSize.y};
  if (cur.anchorMin != Vec2{0, 1} || cur.anchorMax != Vec2{0, 1} || cur.anchoredPosition != pos || cur.sizeDelta != cellSize) {
    RectTransform& rt = item.rect();
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.anchoredPosition = pos;
    rt.sizeDelta = cellSize;
  }
}

void GridView::UpdateShown() {
  // _updating stops a nested call, for instance from a provider that refreshes the grid, from
  // changing _shown in the middle of this pass.
  if (_updating || !EnsureInit()) return;
  Node* c = Content();
  Node* v = Viewport();
  if (!c || !v) return;
  _updating = true;
  float want = ContentHeight();
  if (c->rect().sizeDelta.y != want) c->rect().sizeDelta.y = want;
  int cols = ColumnCount();
  float rowStep = cellSize.y + spacing.y;
  float scroll = contentPosition().y;
  // Measured from the top of the first row. Scroll 500, margin 50, no padding, a 600-unit viewport
  // and a row step of 200 give 450 to 1150, so rows 2 to 5. A step of zero or less selects all
  // rows.
  float lo = scroll - cacheMargin - paddingTop, hi = scroll + v->Size().y + cacheMargin - paddingTop;
  int firstRow = rowStep > 0 ? std::max(0, static_cast<int>(std::floor(lo / rowStep))) : 0;
  int lastRow = rowStep > 0 ? std::min(RowCount() - 1, static_cast<int>(std::floor(hi / rowStep))) : RowCount() - 1;
  int first = firstRow * cols, last = std::min(_count - 1, (lastRow + 1) * cols - 1);
  for (size_t k = _shown.size(); k-- > 0;) {
    auto& s = _shown[k];
    if (s.index < first || s.index > last || !s.node) {
      _pool.Recycle(s.node.get());
      _shown.erase(_shown.begin() + static_cast<long>(k));
    }
  }
  for (int i = first; i <= last; ++i) {
    if (GetShownItemByIndex(i)) continue;
    Node* item = nullptr;
    if (*_provider) {
      // Cleared first so it lists only this call's nodes. Afterwards all but the returned one are
      // recycled, even when the provider threw.
      _taken->clear();
      try {
        item = (*_provider)(*this, i);
      } catch (const std::exception& e) {
        Log::Error("grid '{}': the item provider threw for index {}: {}", node().Path(), i, e.what());
      }
      for (auto& h : *_taken)
        if (Node* n = h.get(); n && n != item) _pool.Recycle(n);
      _taken->clear();
      if (item && !_pool.Owns(item)) {
        Log::Error("grid '{}': the item provider returned '{}' for index {}, which NewListItem did not make",
                   node().Path(), item->name(), i);
        // The index stays without a node, so the provider is asked for it again on the next update
        // while it is in range.
        item = nullptr;
      }
    }
    if (item) _shown.push_back({i, item->handle()});
  }
  // Places the kept items too, since the column count or cell size may have changed since the last
  // pass.
  for (auto& s : _shown)
    if (Node* n = s.node.get()) Place(*n, s.index);
  _updating = false;
}

void GridView::MovePanelToItemIndex(int index, float offset) {
  if (!EnsureInit()) return;
  Node* c = Content();
  Node* v = Viewport();
  if (!c || !v) return;
  StopMovement();
  CancelDrag();
  // Drops every shown item, so the provider fills the target rows afresh, even those already
  // visible.
  RecycleAll();
  int cols = ColumnCount();
  int row = std::clamp(index, 0, std::max(0, _count)) / cols;
  float top = paddingTop + row * (cellSize.y + spacing.y);
  float maxScroll = std::max(0.f, ContentHeight() - v->Size().y);
  // Keeps the jump inside the content: top 1000 and offset 50 ask for 950, but content of 1200 in
  // a 600-unit viewport stops at 600.
  float target = std::clamp(top - offset, 0.f, maxScroll);
  if (c->rect().anchoredPosition.y != target) c->rect().anchoredPosition.y = target;
  UpdateShown();
}

void GridView::RefreshAllShownItem() {
  RecycleAll();
  UpdateShown();
}

void GridView::RefreshItemByIndex(int index) {
  for (size_t k = 0; k < _shown.size(); ++k)
    if (_shown[k].index == index) {
      _pool.Recycle(_shown[k].node.get());
      _shown.erase(_shown.begin() + static_cast<long>(k));
      break;
    }
  // The removed index now counts as missing, so the provider is asked for it again if it is still
  // in range.
  UpdateShown();
}

void GridView::LateUpdate() {
  ScrollView::LateUpdate();
  UpdateShown();
}

void GridView::OnContentMoved() { UpdateShown(); }

void GridView::RemapAfterClone(const CloneMap& map) {
  ScrollView::RemapAfterClone(map);
  _pool.RemapAfterClone(map);
  // The clone starts with no items and shows none until it is given a count of its own.
  _shown.clear();
  _count = 0;
}

}  // namespace engine
