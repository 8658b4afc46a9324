/*
 * Keeps nodes just for the items near the viewport and recycles the rest through a pool. Changes
 * of count, position or content lead to UpdateShown, which derives an index range from the scroll
 * offset, asks the provider for missing items through CreateItem, measures them and places them.
 * Measured heights go into _heights, which holds estimates for items not yet seen and drives
 * offsets, content size and scroll limits. _updating is set while provider and item callbacks may
 * run, so that they cannot change the list under the loop.
 */
#include "engine/ui/list_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace engine {

// The refused call is dropped, not queued, so the caller has to repeat it once the update is over.
void ListView::Busy(const char* what) const {
  Log::Warning("list '{}': {} called from inside the item provider or an item's enable/disable; ignored",
               owner() ? node().Path() : std::string("?"), what);
}

void ListView::Awake() {
  ScrollView::Awake();
  EnsureInit();
}

// Runs lazily because the app may call the list before Awake. Without an owner or a content node
// it returns false and the next call tries again.
bool ListView::EnsureInit() {
  if (_initialized) return true;
  if (!owner()) return false;
  Node* c = PrepareVerticalContent("list", _warnedNoContent);
  if (!c) return false;
  _pool.CollectTemplates(*c, node(), templates, node().Path());
  // Each slot holds an item's height plus itemSpacing, so the total has one spacing too many,
  // which ItemTop and ContentHeight subtract. Three items of 100 with spacing 10 total 330 but end
  // at 320.
  _heights.Reset(static_cast<size_t>(_count), DefaultHeight() + itemSpacing);
  _initialized = true;
  return true;
}

float ListView::DefaultHeight() const {
  if (defaultItemHeight > 0) return defaultItemHeight;
  if (Node* t = _pool.FirstTemplate()) {
    float h = t->Size().y;
    if (h > 0) return h;
  }
  return 100;
}

void ListView::Start() {
  if (previewCount <= 0 || *_provider || !EnsureInit()) return;
  auto names = _pool.TemplateNames();
  if (names.empty()) return;
  InitListView(previewCount, [names](ListView& lv, int i) { return lv.NewListItem(names[static_cast<size_t>(i) % names.size()]); });
}

void ListView::InitListView(int count, ItemProvider provider) {
  if (_updating) return Busy("InitListView");
  *_provider = std::move(provider);
  if (!EnsureInit()) {
    // Remembered so that a later EnsureInit sizes _heights for this count.
    _count = std::max(0, count);
    return;
  }
  RecycleAll();
  SetListItemCount(count, true);
}

void ListView::SetItemProvider(ItemProvider provider) { *_provider = std::move(provider); }

void ListView::SetListItemCount(int count, bool resetPosition) {
  if (_updating) return Busy("SetListItemCount");
  count = std::max(0, count);
  _count = count;
  if (!EnsureInit()) return;
  _heights.Resize(static_cast<size_t>(count), DefaultHeight() + itemSpacing);
  // Goes backwards because Recycle erases entry k, which shifts the entries after it.
  for (size_t k = _shown.size(); k-- > 0;)
    if (_shown[k].index >= count) Recycle(k);
  if (resetPosition)
    MovePanelToItemIndex(0, 0);
  else
    UpdateShown();
}

Node* ListView::NewListItem(std::string_view templateName) {
  if (!EnsureInit()) return nullptr;
  Node* c = Content();
  Node* n = c ? _pool.Take(templateName, *c) : nullptr;
  if (!n) {
    Log::Error("list '{}': no item template named '{}'", node().Path(), templateName);
    return nullptr;
  }
  _taken->push_back(n->handle());
  return n;
}

// Adds an entry to _shown even when there is no item: its `none` mark stops UpdateShown from
// asking the provider again every frame.
Node* ListView::CreateItem(int index) {
  Node* item = nullptr;
  if (*_provider) {
    _taken->clear();
    try {
      item = (*_provider)(*this, index);
    } catch (const std::exception& e) {
      Log::Error("list '{}': the item provider threw for index {}: {}", node().Path(), index, e.what());
      item = nullptr;
    }
    // Instances the provider took but did not return go back to the pool; after an exception that
    // means all of them.
    for (auto& h : *_taken)
      if (Node* n = h.get(); n && n != item) _pool.Recycle(n);
    _taken->clear();
    if (item && !_pool.Owns(item)) {
      Log::Error("list '{}': the item provider returned '{}' for index {}, which NewListItem did not make", node().Path(),
                 item->name(), index);
      item = nullptr;
    }
  }
  if (item) {
    RectTransform& rt = item->rect();
    if (rt.anchorMin.y != 1 || rt.anchorMax.y != 1) {
      // The height is read before the anchors change, because under stretched anchors it depends
      // on the parent. With both anchors at the top edge, sizeDelta.y is the height itself.
      float h = item->Size().y;
      rt.anchorMin.y = rt.anchorMax.y = 1;
      rt.sizeDelta.y = h;
    }
  }
  Shown s{index, item ? item->handle() : NodeHandle{}, item == nullptr};
  auto it = std::lower_bound(_shown.begin(), _shown.end(), index, [](const Shown& a, int i) { return a.index < i; });
  _shown.insert(it, s);
  return item;
}

void ListView::Recycle(size_t k) {
  if (k >= _shown.size()) return;
  NodeHandle h = _shown[k].node;
  // The entry leaves _shown before the pool disables the node, so callbacks no longer find the
  // item here.
  _shown.erase(_shown.begin() + static_cast<long>(k));
  // Restored rather than cleared, since UpdateShown also recycles while the flag is already set.
  bool was = _updating;
  _updating = true;  // the item's OnDisable runs now: no re-entrant list changes
  if (Node* n = h.get()) _pool.Recycle(n);
  _updating = was;
}

void ListView::RecycleAll() {
  while (!_shown.empty()) Recycle(_shown.size() - 1);
}

Node* ListView::GetShownItemByIndex(int index) const {
  auto it = std::lower_bound(_shown.begin(), _shown.end(), index, [](const Shown& a, int i) { return a.index < i; });
  return it != _shown.end() && it->index == index ? it->node.get() : nullptr;
}

std::vector<int> ListView::ShownItemIndices() const {
  std::vector<int> out;
  for (auto& s : _shown)
    if (s.node) out.push_back(s.index);
  return out;
}

// With paddingTop 20 and three items of 100 spaced by 10, item 1 starts at 130 and index 3 gives
// the end, 20 + 330 - 10 = 340.
float ListView::ItemTop(int index) const {
  if (index <= 0 || _count == 0) return paddingTop;
  if (index >= _count) return paddingTop + static_cast<float>(_heights.Total()) - itemSpacing;
  return paddingTop + static_cast<float>(_heights.Prefix(static_cast<size_t>(index)));
}

float ListView::ItemHeight(int index) const {
  // _count can be set before _heights is sized, hence the second bound.
  if (index < 0 || index >= _count || static_cast<size_t>(index) >= _heights.count()) return 0;
  return static_cast<float>(_heights.SizeAt(static_cast<size_t>(index))) - itemSpacing;
}

float ListView::ContentHeight() const {
  float items = _count > 0 ? static_cast<float>(_heights.Total()) - itemSpacing : 0;
  return paddingTop + items + paddingBottom;
}

float ListView::MaxScroll() const {
  Node* v = Viewport();
  float view = v ? v->Size().y : 0;
  return std::max(0.f, ContentHeight() - view);
}

void ListView::ApplyContentSize() {
  Node* c = Content();
  if (!c) return;
  float want = ContentHeight();
  if (c->rect().sizeDelta.y != want) c->rect().sizeDelta.y = want;
}

void ListView::Place(Node& item, int index) const {
  const RectTransform& cur = item.rect();
  float h = item.Size().y;
  // Positions count upwards from the content's top edge, so offsets are negative, and the pivot
  // lies below the item's top by (1 - pivot.y) of its height. Top 130, height 100 and pivot 0.5
  // give -180.
  float y = -ItemTop(index) - (1 - cur.pivot.y) * h;
  if (cur.anchorMin.y != 1 || cur.anchorMax.y != 1 || cur.anchoredPosition.y != y) {
    RectTransform& rt = item.rect();
    rt.anchorMin.y = rt.anchorMax.y = 1;
    rt.anchoredPosition.y = y;
  }
}

void ListView::UpdateShown(bool keepAnchor) {
  if (_updating || !EnsureInit()) return;
  Node* v = Viewport();
  if (!v) return;
  _updating = true;
  // The first item already on show stays where it is when items before it get measured.
  int anchor = std::numeric_limits<int>::max();
  for (auto& s : _shown)
    if (s.node) {
      anchor = s.index;
      break;
    }
  // Real heights change which indices fall in the range, so passes repeat until one changes no
  // height. With estimates of 100, a viewport of 300 and a margin of 50, the first pass makes
  // items 0 to 3; if they measure 50 each, the range then reaches item 5. The limit ends the loop
  // when heights keep changing.
  for (int pass = 0; pass < 8; ++pass) {
    ApplyContentSize();
    float scroll = ScrollOffset();
    float lo = scroll - cacheMargin, hi = scroll + v->Size().y + cacheMargin;
    int first = 0, last = -1;
    if (_count > 0) {
      first = static_cast<int>(_heights.IndexAt(lo - paddingTop));
      last = static_cast<int>(_heights.IndexAt(hi - paddingTop));
    }
    for (size_t k = _shown.size(); k-- > 0;)
      if (_shown[k].index < first || _shown[k].index > last) Recycle(k);

    bool changed = false;
    float anchorShift = 0;
    for (int i = first; i <= last; ++i) {
      Node* item = GetShownItemByIndex(i);
      if (!item) {
        // A null item means no entry, an entry marked `none`, or an entry whose node is gone. The
        // last must be erased before CreateItem inserts its own, or the index would appear twice.
        auto it = std::lower_bound(_shown.begin(), _shown.end(), i, [](const Shown& a, int x) { return a.index < x; });
        bool known = it != _shown.end() && it->index == i;
        bool none = known && it->none;  // asked before: the provider has no item here
        if (known && !none) _shown.erase(it);  // its node was destroyed meanwhile
        if (!none) item = CreateItem(i);
      }
      float h = item ? item->Size().y : 0;
      float old = ItemHeight(i);
      if (std::fabs(h - old) > 0.01f) {
        // If item 10 was the first shown and item 9 turns out 140 high instead of 100, the content
        // moves by 40 and item 10 keeps its place on screen.
        if (keepAnchor && i < anchor) anchorShift += h - old;
        _heights.Set(static_cast<size_t>(i), h + itemSpacing);
        changed = true;
      }
    }
    if (anchorShift != 0) ShiftContent({0, anchorShift});
    // Placed after the measuring loop, because one changed height moves every item after it.
    for (auto& s : _shown)
      if (Node* n = s.node.get()) Place(*n, s.index);
    if (!changed) break;
  }
  // Needed when the last permitted pass still changed a height.
  ApplyContentSize();
  _updating = false;
}

void ListView::ScrollToEnd(bool top) {
  StopMovement();
  MovePanelToItemIndex(top ? 0 : _count, 0);
}

// The target rests on estimates until the items there are measured, so it is recomputed after each
// update until it settles within half a unit. Ten items guessed at 100 in a viewport of 300 put
// the end at 700; if the last four measure 150, it becomes 900 and the next pass goes there.
void ListView::MovePanelToItemIndex(int index, float offset) {
  if (_updating) return Busy("MovePanelToItemIndex");
  if (!EnsureInit()) return;
  Node* c = Content();
  if (!c) return;
  StopMovement();
  CancelDrag();
  RecycleAll();
  int idx = std::clamp(index, 0, _count);
  for (int pass = 0; pass < 8; ++pass) {
    float target = std::clamp(ItemTop(idx) - offset, 0.f, MaxScroll());
    if (c->rect().anchoredPosition.y != target) c->rect().anchoredPosition.y = target;
    // No anchoring here: the loop corrects the position itself, and a content shift would work
    // against its target.
    UpdateShown(false);
    float again = std::clamp(ItemTop(idx) - offset, 0.f, MaxScroll());
    if (std::fabs(again - ScrollOffset()) < 0.5f) break;
  }
}

void ListView::RefreshAllShownItem() {
  if (_updating) return Busy("RefreshAllShownItem");
  if (!EnsureInit()) return;
  RecycleAll();
  UpdateShown();
}

void ListView::RefreshItemByIndex(int index) {
  if (_updating) return Busy("RefreshItemByIndex");
  if (!EnsureInit()) return;
  auto it = std::lower_bound(_shown.begin(), _shown.end(), index, [](const Shown& a, int i) { return a.index < i; });
  if (it == _shown.end() || it->index != index) return;
  // Removing the entry makes UpdateShown ask the provider again, also for an index it had no item
  // for.
  Recycle(static_cast<size_t>(it - _shown.begin()));
  UpdateShown();
}

void ListView::OnItemSizeChanged(int) { UpdateShown(); }

void ListView::LateUpdate() {
  // The base class goes first so that the items are matched to the position it leaves for this
  // frame.
  ScrollView::LateUpdate();
  UpdateShown();
}

void ListView::OnContentMoved() { UpdateShown(); }

// The copy starts empty, with count and heights reset together, and shows nothing until a count is
// set on it.
void ListView::RemapAfterClone(const CloneMap& map) {
  ScrollView::RemapAfterClone(map);
  _pool.RemapAfterClone(map);
  _shown.clear();
  _count = 0;
  _heights.Reset(0, 0);
}

}  // namespace engine
