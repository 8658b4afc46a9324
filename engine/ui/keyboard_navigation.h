#pragma once
// Internal to the UI system: keyboard navigation helpers shared by its implementation files.
#include <algorithm>
#include <vector>

#include "engine/core/input.h"
#include "engine/render/draw_list.h"
#include "engine/ui/pixel_bounds.h"
#include "engine/ui/ui_system.h"

namespace engine::ui_detail {

// Items in reading order: rows top to bottom (an item whose centre lies within half a row's
// height of the row's first item joins the row), each row left to right.
template <typename T, typename BoundsOf>
std::vector<T> ReadingOrder(std::vector<T> items, BoundsOf boundsOf) {
  struct Entry {
    T item;
    PixelBounds b;
  };
  std::vector<Entry> e;
  for (auto& i : items) e.push_back({i, boundsOf(i)});
  std::stable_sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.b.center().y < b.b.center().y; });
  std::vector<T> out;
  for (size_t start = 0; start < e.size();) {
    float rowY = e[start].b.center().y, tolerance = e[start].b.height() / 2;
    size_t end = start + 1;
    while (end < e.size() && e[end].b.center().y - rowY <= tolerance) ++end;
    std::stable_sort(e.begin() + static_cast<long>(start), e.begin() + static_cast<long>(end),
                     [](const Entry& a, const Entry& b) { return a.b.x0 < b.b.x0; });
    for (size_t i = start; i < end; ++i) out.push_back(e[i].item);
    start = end;
  }
  return out;
}

// The ring around the component that has the keyboard focus, when it is visible.
void DrawFocusRing(UiSystem& ui, DrawList& out);

// Page Up / Page Down / Home / End on a list: the one under the mouse, else the one holding
// the focus, else the largest one shown. False when the key is none of those or no list is.
bool ScrollByKey(UiSystem& ui, UiSystem::State& s, const InputEvent& e);

}  // namespace engine::ui_detail
