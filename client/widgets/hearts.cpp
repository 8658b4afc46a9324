/*
 * Scrolls two layers upwards in a loop after the first has grown in. InitHeartAni stops a running
 * start, resets both layers and spawns Ani, which sets the ani flag at its end; Update moves
 * nothing until then.
 */
#include "client/widgets/hearts.h"

#include "engine/core/time.h"
#include "engine/tween/node_tweens.h"
#include "engine/ui/ui_system.h"

namespace solvane {

void Hearts::ResetLayers() {
  ani = false;
  auto& ui = engine::UiSystem::Instance();
  // In canvas units: 1920 pixels at scale 1.5 give 1280, half is 640, and the margin makes it
  // 1280.
  _y = ui.ScreenHeight() / ui.ScaleFactor(node()) * 0.5f + kWrapMargin;
  if (engine::Node* h2 = Layer("Hearts2")) {
    engine::KillTweens(h2);
    h2->SetLocalPosition({0, -_y});
    h2->SetActive(false);
  }
  if (engine::Node* h1 = Layer("Hearts1")) {
    engine::KillTweens(h1);
    h1->SetLocalPosition({0, 0});
    h1->rect().localScale = {0, 0};
  }
}

void Hearts::InitHeartAni() {
  _running.Stop();
  ResetLayers();
  _running = engine::SpawnBound(Lifetime(), Ani(), "hearts");
}

engine::Task<void> Hearts::Ani() {
  engine::Node* h1 = Layer("Hearts1");
  if (!h1) co_return;
  engine::TweenHandle grow = engine::ScaleTo(h1, 1.f, kGrowSeconds);
  engine::TweenEnd how = co_await grow;
  if (how != engine::TweenEnd::Completed) co_return;
  if (engine::Node* h2 = Layer("Hearts2")) h2->SetActive(true);
  ani = true;
}

void Hearts::Update() {
  if (!ani) return;
  float dy = static_cast<float>(engine::Time().deltaTime) * kRiseSpeed;
  for (const char* name : {"Hearts1", "Hearts2"}) {
    engine::Node* layer = Layer(name);
    if (!layer) continue;
    engine::Vec2 p = layer->LocalPosition();
    p.y += dy;
    // The layers start _y apart and loop over 2 * _y, so one is about at the middle as the other
    // wraps.
    if (p.y >= _y) p.y = -_y;
    layer->SetLocalPosition(p);
  }
}

}  // namespace solvane
