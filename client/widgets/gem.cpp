/*
 * Shows the player's gem balance, animates changes to it and slides the widget's content in and
 * out. Awake binds the children and subscribes to RefreshGem; such a message either writes the
 * balance at once or starts a pulse and a count roll side by side. Every figure goes through
 * SetCountText, which also fits the widget's width. Pulse and slide each keep a task handle, so a
 * new one replaces the old, and the tasks are bound to the widget's lifetime.
 */
#include "client/widgets/gem.h"

#include <algorithm>
#include <string>

#include "client/economy/gem_count_roll.h"
#include "client/services/user_info_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/task/awaitables.h"
#include "engine/tween/node_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace solvane {

namespace {
int Balance() { return UserInfoManager::Instance().Gem(); }
}  // namespace

Gem::Gem(const Gem& other) : engine::Clonable<Gem>(other), _autoHide(other._autoHide) {}

void Gem::Awake() {
  engine::Node& root = node();
  _content = root.Find("Content");
  if (engine::Node* t = root.Find("CountText")) _countText = t->GetComponent<engine::Text>();
  _add = root.Find("Add");
  if (auto* button = root.GetComponentInChildren<engine::Button>(true)) {
    _buttonNode = &button->node();
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this] { OnShopButton(); }, this);
  }
  // Taken before the first SetCountText, which needs the laid-out width as its base and may change
  // the root's size.
  _layoutWidth = root.Size().x;
  _shownGem = Balance();
  SetCountText(_shownGem);
  _subs.Add(EMessageSubject::RefreshGem, this, &Gem::RefreshGemResponse);
}

void Gem::OnDestroy() {
  _subs.RemoveAll();
  _pulse.Stop();
  _slide.Stop();
}

void Gem::OnShopButton() {
  auto& ui = UiManager::Instance();
  if (UiBase* chat = ui.Find("AIChatUi"); chat && chat->mIsOpen) ui.CloseWindow("AIChatUi", true);
  ui.SelectMainTab(kShopTab);
}

void Gem::RefreshGemResponse(const MsgParams& param) {
  bool animate = Param<bool>(param, 0).value_or(false);
  if (!animate) {
    SetCountText(Balance());
    return;
  }
  StartPulse();
  engine::SpawnBound(Lifetime(), Roll(_shownGem, Balance()), "gem count roll");
}

void Gem::SetCountText(int value) {
  if (!_countText) return;
  _countText->SetText(std::to_string(value));
  // The figure's box stretches with the widget: widen the widget by what the figure lacks.
  engine::Node& root = node();
  engine::Node& text = _countText->node();
  // The inner bracket is the widening already applied, so the result does not depend on earlier
  // figures and the widget can shrink again. Laid out at 200 and now 230 wide, with a text box of
  // 110, the box was 80 to begin with; a figure of 95 lacks 15, and the widget becomes 215 wide.
  const float lacking = _countText->PreferredWidth() - (text.Size().x - (root.Size().x - _layoutWidth));
  root.SetSize({_layoutWidth + std::max(0.f, lacking), root.Size().y});
}

void Gem::StartPulse() {
  _pulse.Stop();
  // Ends a scale tween left on the root, so it cannot pull against the new pulse.
  engine::KillTweens(&node());
  _pulse = engine::SpawnBound(Lifetime(), Pulse(), "gem pulse");
}

engine::Task<void> Gem::Pulse() {
  static constexpr struct {
    float scale, seconds;
  } kSteps[] = {{1.2f, 0.3f}, {0.8f, 0.2f}, {1.0f, 0.2f}};
  for (const auto& step : kSteps) {
    engine::TweenHandle tween = engine::ScaleTo(&node(), step.scale, step.seconds);
    engine::TweenEnd how = co_await tween;
    if (how != engine::TweenEnd::Completed) co_return;
  }
  if (!_autoHide) co_return;
  if (_add) _add->SetActive(false);
  if (_buttonNode)
    if (auto* button = _buttonNode->GetComponent<engine::Button>()) button->SetInteractable(false);
}

engine::Task<void> Gem::Roll(int from, int to) {
  std::vector<int> figures = GemCountRoll(from, to);
  for (int figure : figures) {
    co_await engine::Delay(kGemCountRollStepSeconds);
    SetCountText(figure);
  }
  // Reached only after the last figure, so a refresh during the roll still starts from the old
  // figure.
  _shownGem = to;
}

void Gem::Show(float time, std::function<void()> callback, float delay) {
  _slide.Stop();
  _slide = engine::SpawnBound(Lifetime(), Slide(ShowX, time, 0.0f, std::move(callback), delay), "gem show");
}

void Gem::Hide(float time, std::function<void()> callback, float delay) {
  _slide.Stop();
  _slide = engine::SpawnBound(Lifetime(), Slide(HideX, time, 1.0f, std::move(callback), delay), "gem hide");
}

void Gem::AutoShowAni() {
  // The waits add up: slide in from 0 to 1 s, Show's delay to 2 s, Hide's own pause to 3 s, slide
  // out until 4 s.
  Show(1.0f, [this] { Hide(1.0f); }, 1.0f);
}

engine::Task<void> Gem::Slide(float x, float time, float pause, std::function<void()> callback, float delay) {
  if (pause > 0) co_await engine::Delay(pause);
  engine::Node* content = _content;
  if (!content) co_return;
  Moving = true;
  engine::KillTweens(content);
  // Offsets from the laid-out place (the anchored position), not from the parent's pivot:
  // a counter pinned by its right edge would otherwise rest half outside its parent.
  engine::TweenHandle tween = engine::DoFloat(
      content, [content] { return content->rect().anchoredPosition.x; },
      [content](float v) { content->rect().anchoredPosition.x = v; }, x, time);
  engine::TweenEnd how = co_await tween;
  Moving = false;
  if (how != engine::TweenEnd::Completed) co_return;
  if (delay > 0) co_await engine::Delay(delay);
  if (callback) callback();
}

}  // namespace solvane
