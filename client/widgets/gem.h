#pragma once
// The gem counter: the player's balance with a button that leads to the shop. Other
// screens nest the layout "Gem" (content/resources/layouts/Widgets/Gem.json; component
// "Gem", field "autoHide").
//
// Children looked up when the widget wakes: "Content" (the part that slides in and out),
// "CountText" (a Text, the figure), "Add" (the plus sign) and the first Button among the
// widget's descendants (inactive ones included). Any of them may be missing; what is missing
// is simply not animated or bound.
//
// Behaviour:
//  - on waking the widget shows the current balance, remembers it as the shown figure and
//    listens to RefreshGem until it is destroyed;
//  - RefreshGem [true]: a pulse (scale 1.2 in 0.3 s, 0.8 in 0.2 s, 1.0 in 0.2 s; with
//    autoHide set, "Add" is hidden and the button disabled afterwards) and, side by side, a
//    count roll from the shown figure to the balance (GemCountRoll: 20 steps of 0.015 s
//    engine time); the roll's last step remembers the balance as the shown figure. A roll
//    still running when the next one starts keeps running; the last to finish leaves its
//    figure. A new pulse replaces a running one (it starts from the current scale);
//  - RefreshGem [false]: the balance is shown at once (the shown figure is kept, so a roll
//    started by an earlier [true] still replays from the old figure);
//  - the button closes "AIChatUi" when it is open and selects the shop tab (SelectMainTab 2).
//
// Slides move "Content" between ShowX (0, where the layout puts it) and HideX (300 units to
// the right of that), whatever the widget's pivot; a callback runs only when its slide
// completed (not when the widget went away first). The widget widens (away from its pivot)
// when the figure needs more room than the layout gives it, so "+" never covers a digit.
// Main thread only.
#include <functional>

#include "client/core/msg_event_center.h"
#include "engine/scene/component.h"
#include "engine/task/scheduler.h"

namespace engine {
class Text;
}

namespace solvane {

class Gem : public engine::Clonable<Gem> {
 public:
  static constexpr float ShowX = 0.0f;
  static constexpr float HideX = 300.0f;
  static constexpr int kShopTab = 2;

  Gem() = default;
  // A copy (a cloned layout) keeps the layout settings only; it looks its children up and
  // subscribes by itself when it wakes.
  Gem(const Gem& other);

  std::string TypeName() const override { return "Gem"; }

  bool _autoHide = false;  // from the layout: hide "Add" and disable the button after a pulse
  bool Moving = false;     // a slide is running

  // Slides "Content" to ShowX in `time` seconds; then clears Moving, waits `delay` seconds
  // and calls `callback` (if any).
  void Show(float time, std::function<void()> callback = {}, float delay = 0.0f);
  // The same towards HideX, starting after a one-second pause.
  void Hide(float time, std::function<void()> callback = {}, float delay = 0.0f);
  void ShowAni() { Show(1.0f); }
  void HideAni() { Hide(1.0f); }
  // Slides in, waits a second, slides out again.
  void AutoShowAni();

  // The figure the widget last settled on (start, or the end of a count roll).
  int ShownGem() const { return _shownGem; }
  // The button's action (public so windows and tests can trigger it as a click would).
  void OnShopButton();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void RefreshGemResponse(const MsgParams& param);
  void SetCountText(int value);
  void StartPulse();
  engine::Task<void> Pulse();
  engine::Task<void> Roll(int from, int to);
  engine::Task<void> Slide(float x, float time, float pause, std::function<void()> callback, float delay);

  engine::Node* _content = nullptr;
  engine::Text* _countText = nullptr;
  engine::Node* _add = nullptr;
  engine::Node* _buttonNode = nullptr;
  int _shownGem = 0;
  float _layoutWidth = 0;  // the widget's width as laid out
  engine::TaskHandle _pulse;
  engine::TaskHandle _slide;
  MsgSubscriptions _subs;
};

}  // namespace solvane
