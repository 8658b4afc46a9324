// The world goes down in the order the app relies on: a task's frame is destroyed while the
// app's state it may touch still exists, and the scenes go after the app's state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/world_teardown.h"
#include "engine/core/input.h"
#include "engine/core/lifecycle.h"
#include "engine/scene/scene.h"
#include "engine/task/tasks.h"

using namespace engine;

namespace {

struct Journal {
  std::vector<std::string> lines;
};

// Notes its destruction (a task's local, or a component's end).
struct Note {
  Journal* journal;
  std::string line;
  ~Note() { journal->lines.push_back(line); }
};

Task<void> Waiting(Journal* journal) {
  Note note{journal, "task frame destroyed"};
  for (;;) co_await NextFrame();
}

class Ending : public Component {
 public:
  Journal* journal = nullptr;
  std::string TypeName() const override { return "Ending"; }

 protected:
  void OnDestroy() override { journal->lines.push_back("scene node destroyed"); }
};

TEST(TearDownWorld, TasksGoFirstThenTheAppsStateThenTheScenes) {
  SceneManager::Instance().Reset();
  Journal journal;
  SceneManager::Instance().Persistent().CreateRoot("Holder")->AddComponent<Ending>()->journal = &journal;
  Spawn(Waiting(&journal));
  TearDownWorld([&] { journal.lines.push_back("app state reset"); });
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"task frame destroyed", "app state reset", "scene node destroyed"}));
  // A second teardown finds nothing left.
  journal.lines.clear();
  TearDownWorld({});
  EXPECT_TRUE(journal.lines.empty());
}

// Nothing of the old world reaches the next one: its lifecycle listeners and its queued input
// go with it (a quit, a restart and a test's end alike).
TEST(TearDownWorld, LeavesNoListenerOrInputOfTheOldWorld) {
  int focusCalls = 0;
  Lifecycle::OnFocus([&](bool) { ++focusCalls; });
  InputQueue::Push(InputEvent{});
  TearDownWorld({});
  Lifecycle::NotifyFocus(false);
  EXPECT_EQ(focusCalls, 0) << "a focus listener of the old world ran";
  EXPECT_TRUE(InputQueue::TakeAll().empty()) << "input of the old world is still queued";
}

}  // namespace
