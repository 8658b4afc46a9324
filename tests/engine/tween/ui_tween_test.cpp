// Tweens of UI component properties: each drives its property and dies with its component.
#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/scene.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

using namespace engine;

namespace {
// TweenManager is one instance shared by the whole test program, so it is reset on both sides of a
// test. TearDown runs before the members are destroyed, so leftover tweens are dropped while the
// scene still exists.
struct UiTweens : ::testing::Test {
  void SetUp() override { TweenManager::Instance().Reset(); }
  void TearDown() override { TweenManager::Instance().Reset(); }
  static void Frame(double dt) { TweenManager::Instance().Update(dt, dt); }

  Scene scene{"UiTweens"};
  // Created through scene, so it must stay declared after it.
  Node* node = scene.CreateRoot("Panel");
};
}  // namespace

TEST_F(UiTweens, DriveTheirPropertyToTheEnd) {
  auto* group = node->AddComponent<CanvasGroup>();
  auto* image = node->AddComponent<Image>();
  auto* text = node->AddComponent<Text>();
  auto* slider = node->AddChild("Slider")->AddComponent<Slider>();
  slider->maxValue = 10;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<TweenHandle()> start;
    std::function<float()> read;
    float halfway, end;
  };
  // Each tween lasts 1 second and the halfway values assume even progress: the slider goes from 2
  // to 8, so 2 + 6 * 0.5 = 5. ColorTo is read as the sum of its four channels, 1 for black and 2
  // at the end.
  const Case cases[] = {
      {"FadeTo(group)", [&] { group->alpha = 1; }, [&] { return FadeTo(group, 0, 1); }, [&] { return group->alpha; },
       0.5f, 0},
      {"FillTo", [&] { image->fillAmount = 0; }, [&] { return FillTo(image, 0.8f, 1); },
       [&] { return image->fillAmount; }, 0.4f, 0.8f},
      {"FadeTo(text)", [&] { text->color = {0.2f, 0.4f, 0.6f, 0}; }, [&] { return FadeTo(text, 1, 1); },
       [&] { return text->color.a; }, 0.5f, 1},
      {"ColorTo(image)", [&] { image->color = Color::Black(); }, [&] { return ColorTo(image, {1, 0.5f, 0, 0.5f}, 1); },
       [&] { return image->color.r + image->color.g + image->color.b + image->color.a; }, 0.5f + 0.25f + 0 + 0.75f, 2},
      {"SliderTo", [&] { slider->SetValue(2); }, [&] { return SliderTo(slider, 8, 1); }, [&] { return slider->value(); },
       5, 8},
  };
  for (const Case& c : cases) {
    // The tween is given only a target, so the property must hold its start value first.
    c.prepare();
    TweenHandle t = c.start();
    Frame(0.5);
    EXPECT_NEAR(c.read(), c.halfway, 1e-5) << c.name;
    Frame(0.5);
    EXPECT_EQ(c.read(), c.end) << c.name;
    EXPECT_EQ(t.Result(), TweenEnd::Completed) << c.name;
  }
  EXPECT_EQ(text->color.r, 0.2f) << "a fade leaves the colour itself alone";
  // The cast picks the overload, which a bare nullptr would leave ambiguous. A null target gives a
  // handle that tests false.
  EXPECT_FALSE(FadeTo(static_cast<CanvasGroup*>(nullptr), 0, 1));
}

TEST_F(UiTweens, EndWithTheirComponent) {
  auto* group = node->AddComponent<CanvasGroup>();
  int calls = 0;
  TweenHandle t = FadeTo(group, 0, 1).OnComplete([&] { ++calls; });
  Frame(0.5);
  group->Destroy();
  FlushDestroyed();
  // Brings the total to 1.1 seconds, past the tween's length, so one that outlived its group would
  // have completed and raised calls.
  Frame(0.6);
  EXPECT_EQ(t.Result(), TweenEnd::TargetDestroyed);
  EXPECT_EQ(calls, 0);
}
