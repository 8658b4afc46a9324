#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scene.h"

using namespace engine;

namespace {
// Records lifecycle calls into a shared journal.
struct Probe : Component {
  // Borrowed, not owned: the vector must outlive the component.
  std::vector<std::string>* journal;
  std::string tag;
  Probe(std::vector<std::string>* j, std::string t) : journal(j), tag(std::move(t)) {}
  void Awake() override { journal->push_back(tag + ":awake"); }
  void OnEnable() override { journal->push_back(tag + ":enable"); }
  void Start() override { journal->push_back(tag + ":start"); }
  void Update() override { journal->push_back(tag + ":update"); }
  void OnDisable() override { journal->push_back(tag + ":disable"); }
  void OnDestroy() override { journal->push_back(tag + ":destroy"); }
};

// Builds: Root/{Panel/{Title, Button/{Title}}, Title}
struct Tree {
  // Members are initialised in declaration order and each pointer is made from an earlier one, so
  // the order of these lines matters. It also fixes the order of siblings, which the lookup cases
  // rely on.
  Scene scene{"Test"};
  Node* root = scene.CreateRoot("Root");
  Node* panel = root->AddChild("Panel");
  Node* panelTitle = panel->AddChild("Title");
  Node* button = panel->AddChild("Button");
  Node* buttonTitle = button->AddChild("Title");
  Node* rootTitle = root->AddChild("Title");
};
}  // namespace

TEST(SceneTree, LookupTriesRelativePathThenDepthFirstByName) {
  Tree t;
  struct Case { const char* path; Node* expected; };
  // In pre-order the nodes named Title are the panel's, the button's and the root's, numbered from
  // 0. So index 1 is the button's and index 2 the root's, although plain "Title" finds the root's
  // own child first.
  std::vector<Case> cases = {
      {"Title", t.rootTitle},                 // direct child wins over the earlier deep match
      {"Panel/Title", t.panelTitle},
      {"Button", t.button},                   // not a child: found depth-first
      {"Button/Title", t.buttonTitle},        // relative path fails, depth-first resolves the rest
      {"Title[1]", t.buttonTitle},            // N-th depth-first match (pre-order)
      {"Title[2]", t.rootTitle},
      {"Missing", nullptr},
      {"Panel/Missing", nullptr},
  };
  for (auto& c : cases) EXPECT_EQ(t.root->Find(c.path), c.expected) << c.path;
  // From the scene, the path starts with the name of a root node; from a node, it starts with a
  // child.
  EXPECT_EQ(t.scene.Find("Root/Button/Title"), t.buttonTitle);
}

// A pooled list: the inactive template first, then instances of the same name, some of them
// pushed back (inactive). `[active:N]` and `[active:last]` count only the active ones.
TEST(SceneTree, ActiveSelectorsCountOnlyActiveMatches) {
  Scene scene{"Test"};
  Node* root = scene.CreateRoot("Root");
  Node* list = root->AddChild("List");
  std::vector<Node*> rows;
  for (bool active : {false, true, false, true, true}) {
    Node* row = list->AddChild("Row");
    row->AddChild("Name");
    row->SetActive(active);
    rows.push_back(row);
  }
  struct Case { const char* path; Node* expected; };
  for (const Case& c : std::vector<Case>{
           {"Row[active:0]", rows[1]},
           {"Row[active:1]", rows[3]},
           {"Row[active:2]", rows[4]},
           {"Row[active:3]", nullptr},
           {"Row[active:last]", rows[4]},
           {"List/Row[active:last]", rows[4]},
           {"Row[active:1]/Name", rows[3]->FindChild("Name")},
           {"List/Row[active:0]/Name", rows[1]->FindChild("Name")},
           {"Row[2]", rows[2]},  // plain [N] still counts every match
           {"Row[active:x]", nullptr},
           {"Row[active:-1]", nullptr},
       })
    EXPECT_EQ(root->Find(c.path), c.expected) << c.path;
  list->SetActive(false);
  EXPECT_EQ(root->Find("Row[active:last]"), nullptr) << "rows under a hidden list are not active";
  Node* empty = root->AddChild("Empty");
  EXPECT_EQ(empty->Find("Row[active:last]"), nullptr);
}

TEST(SceneTree, DestroyIsDeferredAndHandlesReadEmptyAfterwards) {
  std::vector<std::string> j;  // outlives the tree: teardown still reports into it
  Tree t;
  t.button->AddComponent<Probe>(&j, "b");
  t.buttonTitle->AddComponent<Probe>(&j, "t");
  NodeHandle h = t.button->handle();
  NodeHandle child = t.buttonTitle->handle();
  // Drops the entries written when the probes woke up, leaving just those caused by the
  // destruction.
  j.clear();
  t.button->Destroy();
  EXPECT_EQ(h.get(), t.button) << "still there until the end of the frame";
  // Destroy itself must not call any component; the callbacks wait for the flush.
  EXPECT_TRUE(j.empty());
  FlushDestroyed();
  EXPECT_FALSE(h);
  // The child was not destroyed directly, but it goes with its parent and its handle has to read
  // empty as well.
  EXPECT_FALSE(child);
  EXPECT_EQ(t.panel->ChildCount(), 1u);
  // Children are taken down before their parent, and each component is disabled before it is
  // destroyed.
  std::vector<std::string> expected = {"t:disable", "t:destroy", "b:disable", "b:destroy"};
  EXPECT_EQ(j, expected);
}

TEST(SceneTree, LifecycleOrderAndActivation) {
  std::vector<std::string> j;  // outlives the tree: teardown still reports into it
  Tree t;
  Node* n = t.root->AddChild("N");
  // Done before the probe is added, so that its Awake is put off until the node is activated.
  n->SetActive(false);
  n->AddComponent<Probe>(&j, "p");
  EXPECT_TRUE(j.empty()) << "inactive nodes do not wake their components";
  n->SetActive(true);
  // The first update calls Start just before Update; the second calls Update alone.
  t.scene.Update();
  t.scene.Update();
  // Switching the root off disables components further down, though their own nodes are still set
  // active.
  t.root->SetActive(false);
  t.scene.Update();  // nothing runs under an inactive parent
  t.root->SetActive(true);
  // Awake and Start appear once: activating the root again brings a second enable and nothing
  // else.
  std::vector<std::string> expected = {"p:awake", "p:enable", "p:start", "p:update", "p:update", "p:disable", "p:enable"};
  EXPECT_EQ(j, expected);
}

TEST(SceneTree, ChangesDuringAnUpdatePassAreSafe) {
  std::vector<std::string> j;  // outlives the tree: teardown still reports into it
  Tree t;
  // Changes the child list of its own parent while that list is being updated, which would break a
  // plain iteration over it.
  struct Spawner : Component {
    std::vector<std::string>* j;
    explicit Spawner(std::vector<std::string>* jj) : j(jj) {}
    void Update() override {
      // Adds a sibling with a probe and destroys another node mid-pass.
      Node* s = node().parent()->AddChild("Spawned");
      s->AddComponent<Probe>(j, "s");
      // The lookup may return null once the victim has been flushed, hence the check.
      if (Node* victim = node().parent()->FindChild("Victim")) victim->Destroy();
    }
  };
  // Added before the victim, so it runs earlier in the pass and the victim's Update comes after
  // its destruction was requested.
  t.root->AddChild("First")->AddComponent<Spawner>(&j);
  t.root->AddChild("Victim")->AddComponent<Probe>(&j, "v");
  // Removes the victim's own wake-up entries.
  j.clear();
  t.scene.Update();
  // The victim still updates this frame (deferred), the spawned probe only woke up.
  std::vector<std::string> expected = {"s:awake", "s:enable", "v:start", "v:update"};
  EXPECT_EQ(j, expected);
  FlushDestroyed();
  EXPECT_EQ(t.root->FindChild("Victim"), nullptr);
}

TEST(SceneTree, RectTransformAnchorsPivotAndRootSpace) {
  Scene s("T");
  Node* root = s.CreateRoot("Canvas");
  // Root space has its origin at the canvas centre with y pointing up, so the top edge lies at
  // 1920 / 2 = 960.
  root->rect().sizeDelta = {1080, 1920};
  Node* bar = root->AddChild("Bar");
  // Stretched across the top, 200 tall, pivot at its top edge.
  bar->rect().anchorMin = {0, 1};
  bar->rect().anchorMax = {1, 1};
  bar->rect().pivot = {0.5f, 1};
  bar->rect().sizeDelta = {0, 200};
  // sizeDelta is added to the span between the anchors: 1080 + 0 wide and 0 + 200 tall.
  EXPECT_EQ(bar->Size(), (Vec2{1080, 200}));
  EXPECT_EQ(bar->RootPosition(), (Vec2{0, 960}));
  // The pivot is on the top edge at 960, so the centre lies half the height lower, at 860.
  EXPECT_EQ(bar->RootCenter(), (Vec2{0, 860}));
  Node* icon = bar->AddChild("Icon");
  icon->rect().sizeDelta = {100, 100};
  icon->rect().rotation = 90;
  icon->rect().localScale = {2, 2};
  Vec2 c[4];
  // Scaling the corner (-50, -50) by 2 gives (-100, -100), and a quarter turn counter-clockwise
  // gives (100, -100). Added to the icon's centre at (0, 860), that is (100, 760).
  icon->RootCorners(c);
  EXPECT_NEAR(c[0].x, 100, 1e-3);  // bottom-left corner rotated a quarter turn and doubled
  EXPECT_NEAR(c[0].y, 760, 1e-3);
  icon->SetLocalPosition({10, -50});
  EXPECT_NEAR(icon->LocalPosition().x, 10, 1e-4);
  // The local position is measured from the parent's pivot, which is 100 above the bar's centre.
  // So -50 from the pivot is -50 + 100 = 50 from the anchor.
  EXPECT_NEAR(icon->rect().anchoredPosition.y, 50, 1e-4);  // anchor point is the bar's centre
}

TEST(SceneTree, CloneCopiesTreeAndSkipsUnclonableComponents) {
  // The default of 3 differs from the 7 set below, so a clone that merely built a new component
  // would be noticed.
  struct Tag : Clonable<Tag> { int value = 3; };
  Tree t;
  t.button->AddComponent<Tag>()->value = 7;
  t.button->rect().sizeDelta = {321, 12};
  auto copy = t.panel->Clone();
  Node* b = copy->Find("Button");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetComponent<Tag>()->value, 7);
  EXPECT_EQ(b->rect().sizeDelta, (Vec2{321, 12}));
  EXPECT_NE(b, t.button);
  EXPECT_FALSE(b->activeInHierarchy()) << "a detached copy is dormant until it joins a scene";
  // Ownership moves into the tree, so copy must not be used afterwards; the returned pointer is
  // the way to reach the node.
  Node* placed = t.root->AdoptChild(std::move(copy));
  EXPECT_TRUE(placed->Find("Button/Title")->activeInHierarchy());
}

TEST(SceneManager, LoadIsDeferredAndPersistentRootsSurvive) {
  auto& sm = SceneManager::Instance();
  sm.Reset();
  int built = 0;
  sm.Register("A", [&](Scene& s) { s.CreateRoot("ARoot"); ++built; });
  sm.Register("B", [&](Scene& s) { s.CreateRoot("BRoot"); ++built; });
  ASSERT_TRUE(sm.LoadSceneImmediate("A"));
  Node* keep = sm.ActiveScene()->CreateRoot("Keep");
  sm.DontDestroyOnLoad(keep);
  // A handle rather than a pointer, so that it can be asked after the load whether the node is
  // gone.
  NodeHandle aRoot = sm.Find("ARoot")->handle();
  EXPECT_TRUE(sm.LoadScene("B"));
  // An unknown name is refused and leaves the pending request for B in place, as the next load
  // shows.
  EXPECT_FALSE(sm.LoadScene("Nope"));
  EXPECT_EQ(sm.ActiveScene()->name(), "A");
  EXPECT_TRUE(sm.ProcessPendingLoad());
  EXPECT_EQ(sm.ActiveScene()->name(), "B");
  EXPECT_FALSE(aRoot);
  // The same node object survives the switch; it is not rebuilt or copied.
  EXPECT_EQ(sm.Find("Keep"), keep);
  EXPECT_TRUE(keep->activeInHierarchy());
  // Each builder ran once: A at the immediate load and B when the pending load was processed.
  EXPECT_EQ(built, 2);
  sm.Reset();
}
