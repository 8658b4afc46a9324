#pragma once
// One message of the AI chat's lists (templates "MessageSlotL"/"MessageSlotR" of the
// conversation, "HMessageSlotL"/"HMessageSlotR" of the history). Items are recycled:
// InitMessage sets everything each time.
//
// Children: "NameBG" with "RoleNameText", "MessageText", "TypingAnimate", and optionally
// "DurText", "ThoughtButton" (button in a group), "SoundBG" (group) with "PlayButton",
// "ThoughtBG" (tappable group) with "ThoughtText", "Regenerate". The slot's own group fades
// it by age: the newest fully opaque, the third-newest out, the others to 0.7.
//
// Versions: on the newest reply with several versions "VersionBar" shows "2/3" between the
// arrows "PrevVersion" and "NextVersion" (each unavailable at its end), and a horizontal
// swipe on the bubble moves too (to the left: the next version); any other drag goes on to
// the list the slot is in. The player's last message shows "MenuButton"; a long press on a
// message (kLongPressSeconds without moving) opens its menu as well. What they do is the
// screen's (SetActions); InitMessage hides the bar and the button, the screen shows them.
//
// The voice control is hidden 0.1 s after the slot is filled, unless the app configuration
// turns voice on ("voice"."enabled") and the slot shows a finished reply of a character with
// a voice: then its play button reads the spoken part aloud (see VoiceLine). Disabling any
// slot (scrolled out, recycled, closed) stops the shared player.
#include <functional>
#include <memory>
#include <string>

#include "client/aichat/voice_line.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/task/scheduler.h"
#include "engine/ui/pointer_events.h"

namespace solvane {

class AIMessageSlotView : public engine::Clonable<AIMessageSlotView>,
                          public engine::IPointerHandler,
                          public engine::IDragHandler {
 public:
  static constexpr float kHideVoiceAfter = 0.1f;
  static constexpr float kThoughtDelay = 0.1f;
  static constexpr float kLongPressSeconds = 0.5f;
  static constexpr float kSwipeDistance = 80;  // canvas units a horizontal swipe must cover

  // What the slot's controls ask the screen for.
  struct Actions {
    std::function<void(int step)> stepVersion;  // -1: the version before, +1: the one after
    std::function<void()> openMenu;             // the message's menu
  };

  AIMessageSlotView() = default;
  AIMessageSlotView(const AIMessageSlotView& o) : Clonable(o) {}
  std::string TypeName() const override { return "AIMessageSlotView"; }

  // `index` is the entry's place in the displayed history and `historyCount` its length, so
  // index + 1 == historyCount marks the newest entry.
  void InitMessage(const std::string& roleName, const std::string& message, const std::string& thoughts, bool isWaiting,
                   int index, int historyCount, const std::string& speaker);

  void SetActions(Actions actions) { _actions = std::move(actions); }
  // Shows the version bar for version `chosen` (0-based) of `count`; fewer than 2 hide it.
  void SetVersion(int chosen, int count);
  // Shows or hides the menu button (only the player's message slots have one).
  void SetMenuButton(bool shown);
  int VersionCount() const { return _versionCount; }
  // The version step of a horizontal swipe by `dx` canvas units (0: not a swipe).
  int SwipeStep(float dx) const;

  void OnPointerDown(engine::PointerEvent& e) override;
  void OnPointerUp(engine::PointerEvent& e) override;
  void OnInitializeDrag(engine::PointerEvent& e) override;
  void OnBeginDrag(engine::PointerEvent& e) override;
  void OnDrag(engine::PointerEvent& e) override;
  void OnEndDrag(engine::PointerEvent& e) override;

  // The voice control's operations (the play button calls the first).
  void OnClickPlayBtn();
  void onClickContinue();
  void updatePlayBtn(int state);

  const std::string& Spoken() const { return _voice.Spoken; }
  bool VoiceShown() const { return _voiceShown; }
  bool WasWaiting() const { return _wasWaiting; }
  int Index() const { return _index; }

 protected:
  void Awake() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ToggleThought();
  void SetVoiceVisible(bool visible);
  engine::Node* Child(const char* path) const { return node().Find(path); }
  // The drag handler of the list around the slot (nullptr: none).
  engine::IDragHandler* OuterDrag() const;

  VoiceLine _voice;
  bool _wasWaiting = false;
  bool _voiceShown = false;
  int _index = -1;
  float _typingClock = 0;
  engine::TaskHandle _delayed;
  Actions _actions;
  int _versionCount = 1;
  bool _pressed = false;  // held without moving: counts towards a long press
  float _pressClock = 0;
  bool _swiping = false;  // the drag under way is a version swipe (else it goes to the list)
  float _swipeX = 0;
};

}  // namespace solvane
