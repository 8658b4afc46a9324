// Tweens: timing, easing, endings, binding to nodes and components, awaiting.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/task/tasks.h"
#include "engine/tween/node_tweens.h"

using namespace engine;

namespace {

// Tweens and tasks are held by process-wide managers that outlast a test, so both are reset before
// and after it. TearDown runs before the fixture's members are destroyed, so the reset comes while
// `scene` and its nodes still exist.
class Tweens : public ::testing::Test {
 protected:
  void SetUp() override {
    TweenManager::Instance().Reset();
    TaskScheduler::Reset();
  }
  void TearDown() override {
    TweenManager::Instance().Reset();
    TaskScheduler::Reset();
  }
  // One frame: tweens first, then tasks, as the loop runs them.
  static void Frame(double dt, double unscaled = -1) {
    // A negative `unscaled` means no separate clock was given, and `dt` serves for both. With the
    // tasks ticking after the tweens, a task awaiting a tween can resume in the very frame that
    // ended it.
    TweenManager::Instance().Update(dt, unscaled < 0 ? dt : unscaled);
    TaskScheduler::Tick();
  }
  static void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  Scene scene{"Tweens"};
  Node* root = scene.CreateRoot("Root");
  Node* node = root->AddChild("Box");
  float X() const { return node->rect().anchoredPosition.x; }
};

// A component with a tweenable property, to check tweens bound to components.
struct Dial : Component {
  float value = 0;
};

}  // namespace

TEST(Easing, CurvesHitKnownValuesAndEndExactly) {
  struct Case {
    const char* name;
    float t, expected;
  };
  // The Back curves leave the 0 to 1 range: OutBack is at 1.0876975 half way, and InBack mirrors
  // it with 1 - 1.0876975 = -0.0876975. Code that takes an eased value must not assume it lies
  // between 0 and 1.
  const Case cases[] = {
      {"Linear", 0.3f, 0.3f},      {"InQuad", 0.5f, 0.25f},      {"OutQuad", 0.5f, 0.75f},
      {"InOutQuad", 0.25f, 0.125f}, {"InOutQuad", 0.75f, 0.875f}, {"InCubic", 0.5f, 0.125f},
      {"OutCubic", 0.5f, 0.875f},   {"InOutCubic", 0.25f, 0.0625f}, {"InSine", 0.5f, 0.29289322f},
      {"OutSine", 0.5f, 0.70710677f}, {"InOutSine", 0.25f, 0.14644662f}, {"OutBack", 0.5f, 1.0876975f},
      {"InBack", 0.5f, -0.0876975f}, {"OutBounce", 0.5f, 0.765625f}, {"OutExpo", 0.5f, 0.96875f},
  };
  for (const Case& c : cases) {
    auto ease = ParseEase(c.name);
    ASSERT_TRUE(ease) << c.name;
    EXPECT_NEAR(Evaluate(*ease, c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
  }
  // Walks the enum by number, so it relies on values without gaps from 0 and on InOutBounce being
  // the last; a curve added after that would go untested until this bound moves.
  for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
    Ease e = static_cast<Ease>(i);
    EXPECT_EQ(Evaluate(e, 0.f), 0.f) << EaseName(e);
    EXPECT_EQ(Evaluate(e, 1.f), 1.f) << EaseName(e);
    EXPECT_EQ(ParseEase(EaseName(e)), e) << EaseName(e);
    // No curve jumps: a small step in time gives a small step in value.
    for (float t = 0; t < 1; t += 0.01f)
      EXPECT_LT(std::fabs(Evaluate(e, t + 0.01f) - Evaluate(e, t)), 0.2f) << EaseName(e) << " at " << t;
  }
  // Lower case with dashes or underscores parses too, and an unknown name gives nullopt, not a
  // default curve.
  EXPECT_EQ(ParseEase("out-cubic"), Ease::OutCubic);
  EXPECT_EQ(ParseEase("in_out_sine"), Ease::InOutSine);
  EXPECT_EQ(ParseEase("wobbly"), std::nullopt);
}

TEST_F(Tweens, ValueFollowsTheEasingAtGivenTimes) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic, Ease::OutBack,
                 Ease::OutSine, Ease::InOutSine}) {
    SCOPED_TRACE(std::string(EaseName(e)));
    TweenManager::Instance().Reset();
    node->rect().anchoredPosition = {20, 7};
    MoveAnchoredX(node, 120, 2.0f).SetEase(e);
    double t = 0;
    // Uneven steps show that the value depends on elapsed time alone. Linear after 0.25 s of 2 s
    // gives 20 + 100 * 0.125 = 32.5. The steps add up to 1.9 s, so the tween is still running at
    // the last check.
    for (double step : {0.25, 0.5, 0.25, 0.6, 0.3}) {
      Frame(step);
      t += step;
      EXPECT_NEAR(X(), 20 + 100 * Evaluate(e, static_cast<float>(t / 2.0)), 1e-3) << "t=" << t;
      EXPECT_EQ(node->rect().anchoredPosition.y, 7) << "the other axis is left alone";
    }
  }
}

TEST_F(Tweens, EndsExactlyOnTargetAndStopsWriting) {
  // 1e8 → 0.3: start + (end - start) * 1 in floats gives 0, not 0.3.
  struct Case {
    float from, to, duration;
    double step;
    int framesToEnd;
  };
  // Added up as doubles, ten steps of 0.1 come to just under 1, yet the tween must end on the
  // tenth. A zero duration still waits for its first update: the tween is playing before that
  // frame and ended after it.
  for (Case c : {Case{1e8f, 0.3f, 1.0f, 0.1, 10}, Case{0, 1, 0.35f, 1.0 / 60, 21}, Case{5, -3, 0, 0.02, 1}}) {
    SCOPED_TRACE(c.duration);
    node->rect().anchoredPosition.x = c.from;
    TweenHandle t = MoveAnchoredX(node, c.to, c.duration).SetEase(Ease::OutBack);
    Frames(c.framesToEnd - 1, c.step);
    EXPECT_TRUE(t.IsPlaying());
    Frame(c.step);
    EXPECT_EQ(X(), c.to);
    EXPECT_EQ(t.Result(), TweenEnd::Completed);
    node->rect().anchoredPosition.x = 42;
    Frame(c.step);
    EXPECT_EQ(X(), 42) << "an ended tween writes nothing";
  }
}

TEST_F(Tweens, ReadyMadeTweensDriveTheirProperty) {
  node->rect().anchorMin = node->rect().anchorMax = {0, 0};  // parent is 100 × 100, pivot centred
  struct Case {
    const char* name;
    std::function<TweenHandle()> start;
    std::function<bool()> atEnd;
  };
  const Case cases[] = {
      {"MoveAnchored", [&] { return MoveAnchored(node, {30, -40}, 1); },
       [&] { return node->rect().anchoredPosition == Vec2{30, -40}; }},
      {"MoveAnchoredY", [&] { return MoveAnchoredY(node, 9, 1); },
       [&] { return node->rect().anchoredPosition.y == 9; }},
      // Local position is relative to the parent's pivot: anchors at its corner sit at -50.
      {"MoveLocal", [&] { return MoveLocal(node, {10, 10}, 1); },
       [&] { return node->rect().anchoredPosition == Vec2{60, 60}; }},
      {"ScaleTo", [&] { return ScaleTo(node, 0.5f, 1); }, [&] { return node->rect().localScale == Vec2{0.5f, 0.5f}; }},
      {"RotateTo", [&] { return RotateTo(node, 90, 1); }, [&] { return node->rect().rotation == 90; }},
      {"ResizeTo", [&] { return ResizeTo(node, {300, 20}, 1); }, [&] { return node->Size() == Vec2{300, 20}; }},
  };
  // The tweens run one after another on the same node, so each starts from what the earlier ones
  // left: MoveAnchoredY goes from -40 to 9. A row's target must differ from that state, or the
  // halfway check fails.
  for (const Case& c : cases) {
    TweenHandle t = c.start();
    Frame(0.5);
    EXPECT_FALSE(c.atEnd()) << c.name << " halfway";
    Frame(0.5);
    EXPECT_TRUE(c.atEnd()) << c.name;
  }
  EXPECT_FALSE(MoveAnchored(nullptr, {1, 1}, 1)) << "no node, no tween";
}

TEST_F(Tweens, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
  node->rect().anchoredPosition.x = 0;
  MoveAnchoredX(node, 100, 1).SetDelay(0.5);
  Frame(0.3);
  EXPECT_EQ(X(), 0);
  node->rect().anchoredPosition.x = 50;  // moved by someone else during the delay
  Frame(0.3);                            // 0.1 s into the tween
  // Of the 0.6 s passed, 0.5 s was delay, and the surplus counts towards the tween: 50 + (100 -
  // 50) * 0.1 = 55. A start value read at creation would give 10.
  EXPECT_NEAR(X(), 55, 1e-3);
  Frame(0.9);
  EXPECT_EQ(X(), 100);
}

TEST_F(Tweens, CompletionCallbackRunsOnceHoweverTheTweenIsEnded) {
  struct Case {
    const char* how;
    std::function<void(TweenHandle&)> end;
    int calls;
    float x;
    TweenEnd result;
  };
  // A row's `end` is called with the tween half way. Killing without completing leaves x at 5 and
  // drops the callback; completing moves x to 10 and runs it. The repeated calls check that an
  // ended tween cannot end again, neither repeating the callback nor turning Killed into
  // Completed.
  const Case cases[] = {
      {"runs out", [](TweenHandle&) { Frames(5, 0.3); }, 1, 10, TweenEnd::Completed},
      {"Kill(true)", [](TweenHandle& t) { t.Kill(true); t.Kill(true); Frames(5, 0.3); }, 1, 10, TweenEnd::Completed},
      {"Kill(false)", [](TweenHandle& t) { t.Kill(); t.Kill(true); Frames(5, 0.3); }, 0, 5, TweenEnd::Killed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    node->rect().anchoredPosition.x = 0;
    int calls = 0;
    TweenHandle t = MoveAnchoredX(node, 10, 1).OnComplete([&] { ++calls; });
    Frame(0.5);
    c.end(t);
    EXPECT_EQ(calls, c.calls);
    EXPECT_FLOAT_EQ(X(), c.x);
    EXPECT_EQ(t.Result(), c.result);
    EXPECT_FALSE(t.IsActive());
  }
}

TEST_F(Tweens, ATweenStartedFromOnCompleteChains) {
  std::vector<float> seen;
  MoveAnchoredX(node, 10, 0.5).OnComplete([&] {
    seen.push_back(X());
    // Adds a tween while the manager is still inside Update. It must not be advanced in that same
    // pass, or x would already be 0 after the third frame instead of 5.
    MoveAnchoredX(node, 0, 0.5).OnComplete([&] { seen.push_back(X()); });
  });
  Frames(2, 0.25);
  EXPECT_EQ(seen, std::vector<float>{10});
  Frame(0.25);
  EXPECT_FLOAT_EQ(X(), 5) << "the second tween starts on the frame after the first ended";
  Frame(0.25);
  EXPECT_EQ(seen, (std::vector<float>{10, 0}));
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0u);
}

TEST_F(Tweens, DiesSilentlyWithItsNode) {
  int calls = 0;
  TweenHandle t = MoveAnchored(node, {100, 100}, 1).OnComplete([&] { ++calls; });
  TweenHandle onChild = ScaleTo(node->AddChild("Child"), 2, 1);
  Frame(0.5);
  node->Destroy();
  Frame(0.25);  // still in the tree until the end of the frame: the tween may write
  EXPECT_TRUE(t.IsPlaying());
  FlushDestroyed();
  // These two frames go past the 1 s duration, so a tween that missed the loss of its node would
  // complete here and raise `calls`. The child's tween ends as well, though Destroy was called on
  // the parent alone.
  Frame(0.25);
  Frame(0.25);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(t.Result(), TweenEnd::TargetDestroyed);
  EXPECT_EQ(onChild.Result(), TweenEnd::TargetDestroyed);
  t.Kill(true);
  EXPECT_EQ(calls, 0) << "completing a dead tween runs nothing";
  EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0u);
}

TEST_F(Tweens, ComponentTweenDiesWithTheComponentAlone) {
  auto* dial = node->AddComponent<Dial>();
  int calls = 0;
  // The getter and setter hold a raw pointer to `dial`, so they must not run once the component is
  // gone. Binding the tween to `dial` ensures that; the node lives on and would not end it.
  TweenHandle t = DoFloat(dial, [dial] { return dial->value; }, [dial](float v) { dial->value = v; }, 1, 1)
                      .OnComplete([&] { ++calls; });
  Frame(0.5);
  EXPECT_FLOAT_EQ(dial->value, 0.5f);
  dial->Destroy();
  FlushDestroyed();
  Frame(0.6);
  EXPECT_EQ(t.Result(), TweenEnd::TargetDestroyed);
  EXPECT_EQ(calls, 0);
}

TEST_F(Tweens, KillByTargetEndsOnlyThatNodesTweens) {
  Node* other = root->AddChild("Other");
  int completions = 0;
  auto count = [&] { ++completions; };
  TweenHandle a = MoveAnchoredX(node, 10, 1).OnComplete(count);
  TweenHandle b = RotateTo(node, 90, 1).OnComplete(count);
  TweenHandle c = MoveAnchoredX(other, 10, 1).OnComplete(count);
  Frame(0.5);
  EXPECT_EQ(KillTweens(node), 2);
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(b.IsActive());
  EXPECT_TRUE(c.IsPlaying());
  EXPECT_FLOAT_EQ(X(), 5) << "killed where it stood";
  EXPECT_EQ(completions, 0);

  // Completing a tween that was never updated still writes its end value, so x jumps from 5 to 30.
  // The tweens killed above no longer count, hence 1.
  TweenHandle d = MoveAnchoredX(node, 30, 1).OnComplete(count);  // not yet updated once
  EXPECT_EQ(KillTweens(node, true), 1);
  EXPECT_EQ(X(), 30);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(d.Result(), TweenEnd::Completed);
  EXPECT_EQ(KillTweens(node), 0);
}

TEST_F(Tweens, LoopsRestartOrYoyo) {
  struct Case {
    LoopType type;
    int loops;
    std::vector<float> xs;  // after each 0.25 s frame, duration 0.5 s, 0 → 10
    bool active;
  };
  // At 0.5 s one play ends as the next begins. Restart is back at 0 there, and only the end of its
  // last play holds 10. Yoyo turns round at 10, so an even number of plays finishes at the start
  // value and an odd number at the target. A count of -1 never ends.
  const Case cases[] = {
      {LoopType::Restart, 2, {5, 0, 5, 10, 10}, false},
      {LoopType::Yoyo, 2, {5, 10, 5, 0, 0}, false},
      {LoopType::Yoyo, 3, {5, 10, 5, 0, 5, 10}, false},
      {LoopType::Yoyo, -1, {5, 10, 5, 0, 5, 10, 5, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.type) << " loops " << c.loops);
    TweenManager::Instance().Reset();
    node->rect().anchoredPosition.x = 0;
    TweenHandle t = MoveAnchoredX(node, 10, 0.5).SetLoops(c.loops, c.type);
    std::vector<float> xs;
    for (size_t i = 0; i < c.xs.size(); ++i) {
      Frame(0.25);
      xs.push_back(X());
    }
    for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.xs[i], 1e-4) << "frame " << i;
    EXPECT_EQ(t.IsActive(), c.active);
  }
  // One long frame spanning many loops lands where the loops would have taken it.
  TweenManager::Instance().Reset();
  node->rect().anchoredPosition.x = 0;
  TweenHandle forever = MoveAnchoredX(node, 10, 0.5).SetLoops(-1, LoopType::Yoyo);
  Frame(1000.75);  // 2001.5 plays: an odd number of whole plays, so going backwards
  EXPECT_NEAR(X(), 5, 1e-2);
  Frame(0.125);
  // Half way is 5 in both directions, so this step tells them apart: a quarter of a play takes x
  // to about 2.5 going back, but to 7.5 going forwards.
  EXPECT_LT(X(), 5);
}

TEST_F(Tweens, IgnoringTheTimeScaleUsesUnscaledTime) {
  Node* other = root->AddChild("Other");
  TweenHandle scaled = MoveAnchoredX(node, 10, 1);
  TweenHandle real = MoveAnchoredX(other, 10, 1).SetIgnoreTimeScale();
  Frame(0.0, 0.5);  // time scale 0: paused game, pop-up animating
  EXPECT_EQ(X(), 0);
  EXPECT_FLOAT_EQ(other->rect().anchoredPosition.x, 5);
}

TEST_F(Tweens, PauseHoldsTheValue) {
  TweenHandle t = MoveAnchoredX(node, 10, 1);
  Frame(0.5);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  // A paused tween is still active and can be resumed. The 0.5 s that passes meanwhile is not
  // counted, so half of the duration is left at Resume.
  EXPECT_TRUE(t.IsActive());
  Frame(0.5);
  EXPECT_FLOAT_EQ(X(), 5);
  t.Resume();
  Frame(0.5);
  EXPECT_EQ(X(), 10);
}

namespace {
// `frame` is a reference read on resumption, so it gives the caller's frame at that moment, not at
// Spawn. `out` stays empty until then, which separates "not resumed" from every way of ending.
Task<void> AwaitTween(TweenHandle t, std::optional<TweenEnd>& out, int& resumedAtFrame, const int& frame) {
  out = co_await t;
  resumedAtFrame = frame;
}
Task<void> AwaitBoth(TweenHandle a, TweenHandle b, int& done) {
  co_await WhenAll(a.AsTask(), b.AsTask());
  ++done;
}
}  // namespace

TEST_F(Tweens, AwaitingResumesAfterTheTweenEndsWithHowItEnded) {
  struct Case {
    const char* how;
    std::function<void(TweenHandle&)> end;  // called at frame 2
    TweenEnd result;
  };
  const Case cases[] = {
      {"runs out", [](TweenHandle&) {}, TweenEnd::Completed},
      {"killed", [](TweenHandle& t) { t.Kill(); }, TweenEnd::Killed},
      {"completed early", [](TweenHandle& t) { t.Kill(true); }, TweenEnd::Completed},
      {"node destroyed", [this](TweenHandle&) { node->Destroy(); FlushDestroyed(); }, TweenEnd::TargetDestroyed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A row that destroys the node leaves `node` null, so a row placed after it needs a new Box.
    if (!node) node = root->AddChild("Box");
    TweenHandle t = MoveAnchoredX(node, 10, 0.5);  // ends during frame 2 (0.3 s frames)
    std::optional<TweenEnd> out;
    int frame = 0, resumedAt = -1;
    Spawn(AwaitTween(t, out, resumedAt, frame));
    EXPECT_FALSE(out);
    // The task reads this same counter through its reference. Running out also falls in frame 2,
    // at 0.6 s of a 0.5 s tween, so the rows share one expected frame. The cap of 4 ends the loop
    // if the task is never resumed.
    for (frame = 1; frame <= 4 && !out; ++frame) {
      if (frame == 2) c.end(t);
      Frame(0.3);
    }
    EXPECT_EQ(out, c.result);
    EXPECT_EQ(resumedAt, 2) << "resumed by the task tick of the frame the tween ended in";
    if (c.result == TweenEnd::TargetDestroyed) node = nullptr;
  }
}

TEST_F(Tweens, AwaitingAnEndedTweenContinuesAtOnce) {
  TweenHandle t = MoveAnchoredX(node, 10, 0.1);
  Frame(0.2);
  std::optional<TweenEnd> out;
  int frame = 7, resumedAt = -1;
  Spawn(AwaitTween(t, out, resumedAt, frame));
  EXPECT_EQ(out, TweenEnd::Completed);
  // `out` still holds Completed, so Killed has to come from this second task. No Tick runs in
  // between, so both awaits went through inside Spawn.
  Spawn(AwaitTween(TweenHandle(), out, resumedAt, frame));
  EXPECT_EQ(out, TweenEnd::Killed) << "an empty handle reads as killed";
}

TEST_F(Tweens, AStoppedTaskIsNotResumedByItsTween) {
  TweenHandle t = MoveAnchoredX(node, 10, 0.5);
  std::optional<TweenEnd> out;
  int frame = 0, resumedAt = -1;
  TaskHandle task = Spawn(AwaitTween(t, out, resumedAt, frame));
  Frame(0.3);
  task.Stop();
  // Carries the tween past its 0.5 s end with the awaiter gone. Stopping the task does not stop
  // the tween, which still completes.
  Frames(3, 0.3);
  EXPECT_FALSE(out);
  EXPECT_EQ(t.Result(), TweenEnd::Completed);
}

TEST_F(Tweens, WhenAllWaitsForEveryTween) {
  int done = 0;
  Spawn(AwaitBoth(MoveAnchoredX(node, 10, 0.5), RotateTo(node, 45, 1.0), done));
  // At 0.6 s only the 0.5 s move has ended; at 1.2 s the 1 s rotation has too.
  Frames(2, 0.3);
  EXPECT_EQ(done, 0);
  Frames(2, 0.3);
  EXPECT_EQ(done, 1);
}
