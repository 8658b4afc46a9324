// The shipped Gallery layout: it loads cleanly, shows every component, and draws.
#include <set>

#include "ui_fixture.h"

using namespace ui_test;

namespace {

class Gallery : public UiFixture {};

TEST_F(Gallery, LoadsWithoutComplaintAndHoldsEveryComponent) {
  // Declared before anything loads, so it gathers messages from loading, the frames and the
  // drawing for the check near the end.
  LogCapture logs;
  std::string root = std::string(SOLVANE_SOURCE_ROOT) + "/content/resources";
  LayoutLibrary::Instance().SetRoot(root);
  SpriteLibrary::Instance().SetRoot(root);
  SpriteLibrary::Instance().InstallTextResolver();
  Node* gallery = LayoutLibrary::Instance().Instantiate("Gallery", canvas);
  ASSERT_NE(gallery, nullptr);
  std::set<std::string> types;
  // The set merges repeats, so one use of a type anywhere in the tree is enough.
  gallery->VisitDepthFirst([&](const Node& n) {
    for (auto& c : n.components()) types.insert(c->TypeName());
    return true;
  });
  for (const char* t : {"Image", "Text", "Button", "InputField", "Slider", "CanvasGroup", "ScrollView", "ListView",
                        "GridView", "RectMask"})
    EXPECT_TRUE(types.count(t)) << t;
  for (int i = 0; i < 3; ++i) Frame();
  DrawList list;
  UiSystem::Instance().BuildDrawList(list);
  EXPECT_GT(list.commands().size(), 10u);
  // front() is evaluated only when the check fails, and then there is a line to show.
  EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
  // Both libraries outlive the test, so the usual root is put back for later ones.
  LayoutLibrary::Instance().SetRoot("content/resources");
  SpriteLibrary::Instance().SetRoot("content/resources");
}

}  // namespace
