// The recycling list and grid views: only visible items exist, variable heights, moves to an
// item, template names and recycling.
#include <set>

#include "ui_fixture.h"

using namespace ui_test;

namespace {

// Scroll / Viewport / Content with two templates ("RowA" 100 tall, "RowB" 160 tall).
class ListViewTest : public UiFixture {
 protected:
  Node* scroll = nullptr;
  Node* viewport = nullptr;
  Node* content = nullptr;
  ListView* list = nullptr;
  int calls = 0;

  void SetUp() override {
    scroll = Box(canvas, "List", {0, 0}, {800, 1000}, Color{0, 0, 0, 0.1f});
    viewport = scroll->AddChild("Viewport");
    viewport->rect().Stretch();
    content = viewport->AddChild("Content");
    for (auto [name, h] : {std::pair{"RowA", 100.f}, std::pair{"RowB", 160.f}}) {
      Node* t = content->AddChild(name);
      t->rect().anchorMin = {0, 1};
      t->rect().anchorMax = {1, 1};
      t->rect().sizeDelta = {0, h};
      t->AddComponent<Image>();
      t->AddChild("Label")->AddComponent<Text>();
    }
    list = scroll->AddComponent<ListView>();
  }

  // Items alternate templates; heights vary by index when `vary` is set.
  void Init(int count, bool vary) {
    list->InitListView(count, [this, vary](ListView& lv, int i) -> Node* {
      ++calls;
      Node* item = lv.NewListItem(i % 2 ? "RowB" : "RowA");
      if (vary) item->rect().sizeDelta.y = 50 + (i % 7) * 20;
      item->Find("Label")->GetComponent<Text>()->text = std::to_string(i);
      return item;
    });
  }

  int ActiveItems() const {
    int n = 0;
    for (auto& c : content->children()) n += c->activeSelf();
    return n;
  }
  static float Height(int i) { return 50 + (i % 7) * 20.f; }
  // The screen y of an item's top edge.
  float TopPx(const Node* item) const { return UiSystem::Instance().ScreenBounds(*item).y0; }
  float ViewportTopPx() const { return UiSystem::Instance().ScreenBounds(*viewport).y0; }
};

TEST_F(ListViewTest, TenThousandItemsOnlyTheVisibleOnesExist) {
  Init(10000, false);
  // Heights 100 / 160 alternating: 1000 units of viewport plus the margins hold about 9 items.
  EXPECT_EQ(list->ItemCount(), 10000);
  // Items never shown count as the first template's height until measured.
  double sum = 0;
  for (int i = 0; i < 10000; ++i) sum += list->ItemHeight(i);
  EXPECT_NEAR(list->ContentHeight(), sum, 0.5);
  EXPECT_NEAR(list->ItemHeight(1), 160, 0.01);
  EXPECT_NEAR(list->ItemHeight(9001), 100, 0.01);
  EXPECT_EQ(content->Size().y, list->ContentHeight());
  int shown = list->ShownItemCount();
  EXPECT_GE(shown, 8);
  EXPECT_LE(shown, 12);
  EXPECT_EQ(ActiveItems(), shown);
  EXPECT_EQ(list->ShownItemIndices().front(), 0);
  // The provider ran for the shown items, and a few more while heights settled.
  EXPECT_LE(calls, shown + 4);

  list->MovePanelToItemIndex(7777, 0);
  Node* item = list->GetShownItemByIndex(7777);
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(TopPx(item), ViewportTopPx(), 0.5);
  EXPECT_EQ(item->Find("Label")->GetComponent<Text>()->text, "7777");
  EXPECT_EQ(ActiveItems(), list->ShownItemCount());
  EXPECT_LE(list->ShownItemCount(), 12);
  // Every instance ever made stays pooled: jumping around makes no more than a screenful.
  for (int target : {100, 5000, 9990, 0, 3333}) list->MovePanelToItemIndex(target, 0);
  EXPECT_LE(list->pool().InstanceCount(), 30u);

  // The end: moving past the last item shows the bottom of the list.
  list->MovePanelToItemIndex(10000, 10);
  EXPECT_NE(list->GetShownItemByIndex(9999), nullptr);
  EXPECT_NEAR(list->ScrollOffset(), list->ContentHeight() - 1000, 0.5);
}

TEST_F(ListViewTest, ItemsAreNamedLikeTheirTemplateAndRecycled) {
  Init(300, false);
  std::set<const Node*> seen;
  for (int step = 0; step < 200 && list->ShownItemIndices().back() < 295; ++step) {
    list->SetContentPosition({0, list->ScrollOffset() + 300});
    for (int i : list->ShownItemIndices()) {
      Node* n = list->GetShownItemByIndex(i);
      EXPECT_EQ(n->name(), i % 2 ? "RowB" : "RowA");
      EXPECT_EQ(n->parent(), content);
      seen.insert(n);
    }
  }
  EXPECT_GE(list->ShownItemIndices().back(), 295);  // scrolled through the whole list
  EXPECT_LE(seen.size(), 24u);                       // yet reused the same few nodes
  // Templates stay inactive and are never handed out.
  EXPECT_FALSE(content->children()[0]->activeSelf());
  EXPECT_FALSE(content->children()[1]->activeSelf());
  EXPECT_EQ(seen.count(content->children()[0].get()), 0u);
  EXPECT_EQ(seen.count(content->children()[1].get()), 0u);
}

TEST_F(ListViewTest, VariableHeightsGiveExactPositionsOnceMeasured) {
  const int n = 200;
  Init(n, true);
  // Walk the whole list so every item is measured.
  for (int i = 0; i < n; i += 5) list->MovePanelToItemIndex(i, 0);
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += Height(i);
  EXPECT_NEAR(list->ContentHeight(), sum, 0.5);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(list->ItemHeight(i), Height(i), 0.01) << i;

  list->MovePanelToItemIndex(120, 35);
  auto shown = list->ShownItemIndices();
  ASSERT_GE(shown.size(), 2u);
  Node* target = list->GetShownItemByIndex(120);
  ASSERT_NE(target, nullptr);
  float sf = UiSystem::Instance().ScaleFactor();
  EXPECT_NEAR(TopPx(target) - ViewportTopPx(), 35 * sf, 0.5);
  // Shown items touch: each starts where the one above ends.
  for (size_t k = 0; k + 1 < shown.size(); ++k) {
    auto a = UiSystem::Instance().ScreenBounds(*list->GetShownItemByIndex(shown[k]));
    auto b = UiSystem::Instance().ScreenBounds(*list->GetShownItemByIndex(shown[k + 1]));
    EXPECT_NEAR(a.y1, b.y0, 0.05) << shown[k];
  }
}

TEST_F(ListViewTest, ItemsGrowingAboveTheViewportDoNotMoveWhatIsShown) {
  list->defaultItemHeight = 60;  // estimates below the real heights
  Init(1000, true);
  list->MovePanelToItemIndex(500, 0);
  Node* anchor = list->GetShownItemByIndex(503);
  ASSERT_NE(anchor, nullptr);
  float before = TopPx(anchor);
  // Scroll up a little: items above come in with their real height.
  list->SetContentPosition({0, list->ScrollOffset() - 150});
  Frame();
  float moved = before - TopPx(list->GetShownItemByIndex(503));
  EXPECT_NEAR(moved, -150, 0.5);  // moved by the scroll alone
}

TEST_F(ListViewTest, CountChangesRefreshesAndProviderMistakes) {
  Init(50, false);
  list->MovePanelToItemIndex(10, 0);
  float offset = list->ScrollOffset();
  float height = list->ContentHeight();
  list->SetListItemCount(60, false);  // appended items: the view stays where it was
  EXPECT_NEAR(list->ScrollOffset(), offset, 0.01);
  EXPECT_NEAR(list->ContentHeight(), height + 10 * 100, 0.5);
  list->SetListItemCount(12, false);
  for (int i : list->ShownItemIndices()) EXPECT_LT(i, 12);
  list->SetListItemCount(0, true);
  EXPECT_EQ(list->ShownItemCount(), 0);
  EXPECT_EQ(ActiveItems(), 0);

  list->SetListItemCount(20, true);
  int before = calls;
  list->RefreshItemByIndex(1);
  EXPECT_EQ(calls, before + 1);
  list->RefreshAllShownItem();
  EXPECT_EQ(calls, before + 1 + list->ShownItemCount());

  // A provider returning a node the list did not make is refused with a log line, and an
  // instance it took but did not return goes back to the pool.
  LogCapture logs;
  Node* stranger = canvas->AddChild("Stranger");
  list->InitListView(3, [&](ListView& lv, int) -> Node* {
    lv.NewListItem("RowA");
    return stranger;
  });
  EXPECT_EQ(list->ShownItemIndices().size(), 0u);
  EXPECT_EQ(ActiveItems(), 0);
  EXPECT_TRUE(logs.Contains("NewListItem did not make"));
  EXPECT_EQ(list->NewListItem("NoSuchTemplate"), nullptr);
  EXPECT_TRUE(logs.Contains("NoSuchTemplate"));
}

TEST_F(ListViewTest, DraggingTheListBringsInNewItems) {
  Init(100, false);
  list->inertia = false;
  Vec2 c = Center(scroll);
  Drag(c, c - Vec2{0, 600}, 6);  // finger up by 600 px
  Frame();
  EXPECT_NEAR(list->ScrollOffset(), 600 / UiSystem::Instance().ScaleFactor(), 0.5);
  EXPECT_EQ(list->GetShownItemByIndex(0), nullptr);
  EXPECT_NE(list->GetShownItemByIndex(8), nullptr);
}

TEST_F(ListViewTest, ACloneStartsEmptyWithItsOwnTemplatesAndPool) {
  Init(100, false);
  ASSERT_GT(list->ShownItemCount(), 0);
  Node* copy = canvas->AdoptChild(scroll->Clone());
  FlushDestroyed();  // the copies of the original's items are dropped at the end of the frame
  auto* copyList = copy->GetComponent<ListView>();
  ASSERT_NE(copyList, nullptr);
  Node* copyContent = copy->Find("Viewport/Content");
  ASSERT_EQ(copyContent->ChildCount(), 2u);  // just the two templates
  EXPECT_EQ(copyList->ShownItemCount(), 0);
  copyList->InitListView(5, [](ListView& lv, int) { return lv.NewListItem("RowA"); });
  EXPECT_EQ(copyList->ShownItemCount(), 5);
  for (int i : copyList->ShownItemIndices()) EXPECT_EQ(copyList->GetShownItemByIndex(i)->parent(), copyContent);
  // The original is untouched.
  EXPECT_EQ(list->ItemCount(), 100);
  EXPECT_EQ(list->GetShownItemByIndex(0)->parent(), content);
}

TEST_F(ListViewTest, GridShowsOnlyVisibleRows) {
  Node* gscroll = Box(canvas, "Grid", {0, 0}, {1000, 1000});
  Node* gview = gscroll->AddChild("Viewport");
  gview->rect().Stretch();
  Node* gcontent = gview->AddChild("Content");
  gcontent->AddChild("Cell")->AddComponent<Image>();
  auto* grid = gscroll->AddComponent<GridView>();
  grid->cellSize = {190, 190};
  grid->spacing = {10, 10};
  grid->InitGridView(1000, [](GridView& g, int) { return g.NewListItem("Cell"); });
  EXPECT_EQ(grid->ColumnCount(), 5);  // (1000 + 10) / 200
  EXPECT_EQ(grid->RowCount(), 200);
  EXPECT_NEAR(grid->ContentHeight(), 200 * 190 + 199 * 10, 0.5);
  EXPECT_LE(grid->ShownItemCount(), 7 * 5);
  EXPECT_GE(grid->ShownItemCount(), 5 * 5);
  grid->MovePanelToItemIndex(503, 0);  // row 100
  Node* cell = grid->GetShownItemByIndex(503);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->name(), "Cell");
  auto b = UiSystem::Instance().ScreenBounds(*cell);
  auto vb = UiSystem::Instance().ScreenBounds(*gview);
  EXPECT_NEAR(b.y0, vb.y0, 0.5);
  EXPECT_NEAR(b.x0, vb.x0 + 3 * 200, 0.5);
  EXPECT_EQ(grid->GetShownItemByIndex(0), nullptr);
}

}  // namespace

namespace {

TEST_F(ListViewTest, KeysPageThroughARecyclingListAndJumpToItsEnds) {
  Init(500, true);
  Frame();
  auto shown = [&] {
    auto v = list->ShownItemIndices();
    return v.empty() ? std::pair{-1, -1} : std::pair{v.front(), v.back()};
  };
  auto press = [](const char* key) {
    InputEvent e;
    e.type = InputType::KeyDown;
    e.key = key;
    UiSystem::Instance().Dispatch({e});
  };
  EXPECT_EQ(shown().first, 0);
  press("End");
  Frame();
  EXPECT_EQ(shown().second, 499);
  EXPECT_NEAR(list->ScrollOffset(), list->ContentHeight() - viewport->Size().y, 1);
  float atEnd = list->ScrollOffset();
  press("PageUp");
  Frame();
  // About a page of the 1000-unit viewport less a tenth (items measured on the way shift it).
  EXPECT_NEAR(list->ScrollOffset(), atEnd - 900, 200);
  EXPECT_LT(shown().second, 499);
  press("Home");
  Frame();
  EXPECT_EQ(shown().first, 0);
  EXPECT_NEAR(list->ScrollOffset(), 0, 1);
  press("PageDown");
  Frame();
  EXPECT_NEAR(list->ScrollOffset(), 900, 200);
  EXPECT_GT(shown().first, 0);
}

}  // namespace
