/*
 * Checks the message bus with small listener objects: which registration a Remove takes away, how
 * far an exception inside a listener reaches, and when a registration made during a send starts to
 * count. A last test covers a singleton component across scene loads. The bus tests all use one
 * process-wide bus, so the fixture resets the singleton registry after each of them.
 */
#include <gtest/gtest.h>

#include "client/core/msg_event_center.h"
#include "engine/scene/scene.h"

using namespace solvane;

namespace {
struct Window {
  std::vector<int> seen;
  // Records parameter 1, so MsgParams{true, 40} adds 40; -1 appears when Param yields no int
  // there.
  void OnFavor(const MsgParams& p) { seen.push_back(Param<int>(p, 1).value_or(-1)); }
  // 1000 lies outside the values sent here, so a call of the wrong handler shows up.
  void OnOther(const MsgParams&) { seen.push_back(1000); }
};

class EventBus : public ::testing::Test {
 protected:
  void TearDown() override { SingletonRegistry::ResetAll(); }
  // gtest builds a new fixture for each test, so the bus is fetched again after the previous
  // ResetAll.
  MsgEventCenter& bus = MsgEventCenter::Instance();
};
}  // namespace

TEST_F(EventBus, DoubleRegisterRunsTwiceAndRemoveDropsTheLastEqualOne) {
  Window w;
  auto l = MsgListener::Bind(&w, &Window::OnFavor);
  bus.Register(EMessageSubject::FavorUp, l);
  bus.Register(EMessageSubject::FavorUp, l);
  bus.Send(EMessageSubject::FavorUp, MsgParams{true, 40});
  EXPECT_EQ(w.seen, (std::vector<int>{40, 40}));
  // One Remove takes one registration, although two equal ones exist; the send of 41 then arrives
  // once.
  bus.Remove(EMessageSubject::FavorUp, l);
  // A different handler of the same owner is a different listener.
  bus.Remove(EMessageSubject::FavorUp, MsgListener::Bind(&w, &Window::OnOther));
  w.seen.clear();
  bus.Send(EMessageSubject::FavorUp, MsgParams{true, 41});
  EXPECT_EQ(w.seen, (std::vector<int>{41}));
  bus.Remove(EMessageSubject::FavorUp, l);
  EXPECT_TRUE(bus.HasEntry(EMessageSubject::FavorUp)) << "the entry stays, empty";
  bus.Register(EMessageSubject::FavorUp, l);
  // nullopt in place of a listener drops the whole subject entry, which removing the listeners one
  // by one does not.
  bus.Remove(EMessageSubject::FavorUp, std::nullopt);
  EXPECT_FALSE(bus.HasEntry(EMessageSubject::FavorUp));
  w.seen.clear();
  bus.Send(EMessageSubject::FavorUp, MsgParams{true, 42});
  bus.Send(EMessageSubject::RefreshMatchingRoles);  // never registered: no effect
  EXPECT_TRUE(w.seen.empty());
}

TEST_F(EventBus, AThrowingListenerStopsThatSendOnly) {
  Window w;
  int thrown = 0;
  bus.Register(EMessageSubject::FavorUp, MsgListener::Make(&thrown, nullptr, [&](const MsgParams&) {
    ++thrown;
    throw std::runtime_error("listener failed");
  }));
  bus.Register(EMessageSubject::FavorUp, MsgListener::Bind(&w, &Window::OnFavor));
  // The throwing listener is registered first, so Window behind it gets nothing, and the exception
  // must not leave Send.
  bus.Send(EMessageSubject::FavorUp, MsgParams{false, 1});
  EXPECT_TRUE(w.seen.empty());
  // The callable is null here, yet the listener is found: owner and second argument decide
  // equality.
  bus.Remove(EMessageSubject::FavorUp, MsgListener::Make(&thrown, nullptr, nullptr));
  bus.Send(EMessageSubject::FavorUp, MsgParams{false, 2});
  EXPECT_EQ(w.seen, (std::vector<int>{2}));
  EXPECT_EQ(thrown, 1);
}

TEST_F(EventBus, ChangesDuringASendApplyFromTheNextSend) {
  Window w;
  auto late = MsgListener::Bind(&w, &Window::OnOther);
  bus.Register(EMessageSubject::Hint, MsgListener::Make(this, nullptr, [&](const MsgParams&) {
    // Each send registers `late` once more. The second send runs only the copy added by the first,
    // hence a size of 1.
    bus.Register(EMessageSubject::Hint, late);
  }));
  bus.Send(EMessageSubject::Hint);
  EXPECT_TRUE(w.seen.empty());
  bus.Send(EMessageSubject::Hint);
  EXPECT_EQ(w.seen.size(), 1u);
}

TEST(Singletons, ComponentSingletonSurvivesSceneLoadsAndDuplicatesDestroyThemselves) {
  struct Counter : SingletonComponent<Counter> {
    int inits = 0;
    void Init() override { ++inits; }
  };
  auto& sm = engine::SceneManager::Instance();
  sm.Reset();
  sm.Register("A", [](engine::Scene&) {});
  sm.LoadSceneImmediate("A");
  Counter& c = Counter::Instance();
  EXPECT_EQ(&Counter::Instance(), &c);
  EXPECT_EQ(c.inits, 1);
  EXPECT_EQ(c.node().name(), "Counter");
  engine::Node* extra = sm.ActiveScene()->CreateRoot("Extra");
  extra->AddComponent<Counter>();
  // Destruction is deferred; the extra node can still be found until this flush.
  engine::FlushDestroyed();
  EXPECT_EQ(sm.Find("Extra"), nullptr) << "a second instance destroys its own node";
  sm.LoadSceneImmediate("A");
  EXPECT_EQ(&Counter::Instance(), &c);
  SingletonRegistry::ResetAll();
  // Instance() created the component on first use, so Exists() is the way to ask without creating
  // one.
  EXPECT_FALSE(Counter::Exists());
  sm.Reset();
}
