// The draw-list builder: canvas and hierarchy order, clipping, group alpha, culling, geometry.
#include <map>

#include "ui_fixture.h"

using namespace ui_test;

namespace {

// Quads in the order they were added, told apart by their vertex colour.
struct Quad {
  Color color;
  Vec2 tl, br;
  Vec2 uv0, uv1;
  std::optional<PixelRect> clip;
};

std::vector<Quad> Quads(const DrawList& list) {
  std::vector<Quad> out;
  for (auto& cmd : list.commands()) {
    for (uint32_t i = 0; i + 3 < cmd.vertexCount; i += 4) {
      const Vertex* v = &list.vertices()[cmd.firstVertex + i];
      out.push_back({v[0].color, v[0].pos, v[2].pos, v[0].uv, v[2].uv, cmd.clip});
    }
  }
  return out;
}

std::vector<float> Reds(const DrawList& list) {
  std::vector<float> out;
  for (auto& q : Quads(list)) out.push_back(std::round(q.color.r * 100) / 100);
  return out;
}

Color Tag(float r) { return {r, 0, 0, 1}; }

class DrawListBuild : public UiFixture {};

TEST_F(DrawListBuild, CanvasesBySortingOrderThenTreeOrderEachParentsFirst) {
  // Main canvas (order 0): parent 0.1 with children 0.2, 0.3; a nested canvas without its own
  // order (0.4, drawn in place); a nested canvas overriding to order 10 (0.5).
  Node* parent = Box(canvas, "Parent", {0, 0}, {500, 500}, Tag(0.1f));
  Box(parent, "C1", {0, 0}, {100, 100}, Tag(0.2f));
  Box(parent, "C2", {0, 0}, {100, 100}, Tag(0.3f));
  Node* nestedInPlace = Box(canvas, "NestedInPlace", {0, 0}, {50, 50}, Tag(0.4f));
  nestedInPlace->AddComponent<Canvas>()->sortingOrder = 99;  // ignored without overrideSorting
  Node* nestedOwn = Box(canvas, "NestedOwn", {0, 0}, {50, 50}, Tag(0.5f));
  auto* own = nestedOwn->AddComponent<Canvas>();
  own->overrideSorting = true;
  own->sortingOrder = 10;
  Box(canvas, "After", {0, 0}, {50, 50}, Tag(0.6f));

  // Other root canvases: one earlier in order, two tied at 10 (tree order decides).
  Node* under = scene.CreateRoot("Under");
  under->AddComponent<Canvas>()->sortingOrder = -5;
  Box(under, "U", {0, 0}, {50, 50}, Tag(0.7f));
  Node* tied = scene.CreateRoot("Tied");
  tied->AddComponent<Canvas>()->sortingOrder = 10;
  Box(tied, "T", {0, 0}, {50, 50}, Tag(0.8f));
  Node* off = scene.CreateRoot("Off");
  off->AddComponent<Canvas>()->sortingOrder = 50;
  Box(off, "O", {0, 0}, {50, 50}, Tag(0.9f));
  off->SetActive(false);

  DrawList list;
  UiSystem::Instance().BuildDrawList(list);
  EXPECT_EQ(Reds(list), (std::vector<float>{0.7f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.5f, 0.8f}));

  // Changing the sorting order at run time reorders at the next build.
  under->GetComponent<Canvas>()->sortingOrder = 20;
  list.Clear();
  UiSystem::Instance().BuildDrawList(list);
  EXPECT_EQ(Reds(list).back(), 0.7f);
}

TEST_F(DrawListBuild, ScrollContentIsClippedToTheViewportAndCulledOutsideIt) {
  Node* scroll = Box(canvas, "Scroll", {0, 0}, {400, 400}, Tag(0.1f));
  Node* viewport = scroll->AddChild("Viewport");
  viewport->rect().Stretch();
  Node* content = viewport->AddChild("Content");
  content->rect().Stretch();
  scroll->AddComponent<ScrollView>();  // puts a rect mask on the viewport
  ASSERT_NE(viewport->GetComponent<RectMask>(), nullptr);
  Box(content, "Inside", {0, 0}, {100, 100}, Tag(0.2f));
  Box(content, "Straddling", {0, 200}, {100, 100}, Tag(0.3f));  // half above the viewport
  Box(content, "Outside", {0, 600}, {100, 100}, Tag(0.4f));
  Box(canvas, "Sibling", {0, 600}, {100, 100}, Tag(0.5f));  // not under the viewport: not clipped

  DrawList list;
  UiSystem::Instance().BuildDrawList(list);
  auto quads = Quads(list);
  ASSERT_EQ(Reds(list), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}));
  PixelBounds vb = UiSystem::Instance().ScreenBounds(*viewport);
  PixelRect expected = vb.ToPixelRect();
  EXPECT_FALSE(quads[0].clip.has_value());
  EXPECT_EQ(quads[1].clip, expected);
  EXPECT_EQ(quads[2].clip, expected);
  EXPECT_FALSE(quads[3].clip.has_value());
  EXPECT_EQ(expected.x, 340);
  EXPECT_EQ(expected.y, 760);
  EXPECT_EQ(expected.w, 400);
  EXPECT_EQ(expected.h, 400);

  // Scrolling the content brings the outside item in and pushes the inside one out.
  content->rect().anchoredPosition = {0, -600};
  list.Clear();
  UiSystem::Instance().BuildDrawList(list);
  EXPECT_EQ(Reds(list), (std::vector<float>{0.1f, 0.4f, 0.5f}));
}

TEST_F(DrawListBuild, GroupAlphaMultipliesDownTheTreeAndOffscreenNodesAreSkipped) {
  Node* outer = canvas->AddChild("Outer");
  outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Node* inner = Box(outer, "Inner", {0, 0}, {100, 100}, Color{1, 1, 1, 0.8f});
  inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Box(inner, "Leaf", {0, 0}, {10, 10});
  Box(canvas, "FarAway", {5000, 0}, {100, 100});
  Node* clear = Box(canvas, "Transparent", {0, 0}, {100, 100});
  clear->GetComponent<Image>()->color.a = 0;

  DrawList list;
  UiSystem::Instance().BuildDrawList(list);
  auto quads = Quads(list);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_NEAR(quads[0].color.a, 0.8f * 0.25f, 1e-5);
  EXPECT_NEAR(quads[1].color.a, 0.25f, 1e-5);
}

TEST_F(DrawListBuild, TransformsMapCanvasUnitsToScreenPixels) {
  UiSystem::Instance().SetScreen(540, 960);  // half-size screen: 0.5 px per unit
  Node* corner = Box(canvas, "Corner", {0, 0}, {200, 100});
  corner->rect().anchorMin = corner->rect().anchorMax = {0, 1};
  corner->rect().pivot = {0, 1};
  Node* turned = Box(canvas, "Turned", {0, 0}, {200, 100});
  turned->rect().rotation = 90;
  turned->rect().localScale = {2, 1};

  DrawList list;
  UiSystem::Instance().BuildDrawList(list);
  auto quads = Quads(list);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].tl, (Vec2{0, 0}));    // top-left corner of the screen
  EXPECT_EQ(quads[0].br, (Vec2{100, 50}));
  // 400 x 100 units turned a quarter counter-clockwise: its top-left corner goes to the
  // bottom-left on screen.
  const Vertex* v = &list.vertices()[4];
  EXPECT_NEAR(v[0].pos.x, 270 - 25, 1e-3);
  EXPECT_NEAR(v[0].pos.y, 480 + 100, 1e-3);
}

TEST_F(DrawListBuild, ImageModesProduceTheirGeometry) {
  auto tex = MakeSolidTexture(100, 100, Color::White(), "sliceable");
  tex->border = {20, 20, 20, 20};
  struct Case {
    const char* what;
    ImageType type;
    FillMethod method;
    int origin;
    float amount;
    size_t vertices;
    Vec2 size;  // of the first quad, in pixels (0: not checked)
    Vec2 uv1;
  };
  std::vector<Case> cases = {
      {"simple", ImageType::Simple, FillMethod::Horizontal, 0, 1, 4, {400, 200}, {1, 1}},
      {"sliced: nine pieces", ImageType::Sliced, FillMethod::Horizontal, 0, 1, 36, {20, 20}, {0.2f, 1}},
      {"half from the left", ImageType::Filled, FillMethod::Horizontal, 0, 0.5f, 4, {200, 200}, {0.5f, 1}},
      {"a quarter from the bottom", ImageType::Filled, FillMethod::Vertical, 0, 0.25f, 4, {400, 50}, {1, 1}},
      {"empty fill", ImageType::Filled, FillMethod::Horizontal, 0, 0, 0, {}, {}},
      // Radial: centre plus the boundary points the sweep passes (start, corners, end).
      {"radial quarter from the top", ImageType::Filled, FillMethod::Radial360, 2, 0.25f, 4, {}, {}},
      {"radial half from the bottom", ImageType::Filled, FillMethod::Radial360, 0, 0.5f, 5, {}, {}},
  };
  Node* n = Box(canvas, "Img", {0, 0}, {400, 200});
  auto* img = n->GetComponent<Image>();
  img->sprite = tex;
  for (auto& k : cases) {
    img->type = k.type;
    img->fillMethod = k.method;
    img->fillOrigin = k.origin;
    img->fillAmount = k.amount;
    DrawList list;
    UiSystem::Instance().BuildDrawList(list);
    EXPECT_EQ(list.vertices().size(), k.vertices) << k.what;
    if (k.size.x > 0 && !list.vertices().empty()) {
      auto q = Quads(list)[0];
      EXPECT_NEAR(q.br.x - q.tl.x, k.size.x, 1e-3) << k.what;
      EXPECT_NEAR(q.br.y - q.tl.y, k.size.y, 1e-3) << k.what;
      EXPECT_NEAR(q.uv1.x, k.uv1.x, 1e-5) << k.what;
      EXPECT_NEAR(q.uv1.y, k.uv1.y, 1e-5) << k.what;
    }
  }
  // preserveAspect fits the square picture inside the 400 x 200 rectangle.
  img->type = ImageType::Simple;
  img->preserveAspect = true;
  DrawList list;
  UiSystem::Instance().BuildDrawList(list);
  auto q = Quads(list)[0];
  EXPECT_NEAR(q.br.x - q.tl.x, 200, 1e-3);
  EXPECT_NEAR(q.tl.x, 540 - 100, 1e-3);
}

}  // namespace
