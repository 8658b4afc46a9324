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
// The voice control is hidden 0.1 s after the slot is filled, unless the app configuration
// turns voice on ("voice"."enabled") and the slot shows a finished reply of a character with
// a voice: then its play button reads the spoken part aloud (see VoiceLine). Disabling any
// slot (scrolled out, recycled, closed) stops the shared player.
#include <memory>
#include <string>

#include "client/aichat/voice_line.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/task/scheduler.h"

namespace solvane {

class AIMessageSlotView : public engine::Clonable<AIMessageSlotView> {
 public:
  static constexpr float kHideVoiceAfter = 0.1f;
  static constexpr float kThoughtDelay = 0.1f;

  AIMessageSlotView() = default;
  AIMessageSlotView(const AIMessageSlotView& o) : Clonable(o) {}
  std::string TypeName() const override { return "AIMessageSlotView"; }

  // `index` is the entry's place in the displayed history and `historyCount` its length, so
  // index + 1 == historyCount marks the newest entry.
  void InitMessage(const std::string& roleName, const std::string& message, const std::string& thoughts, bool isWaiting,
                   int index, int historyCount, const std::string& speaker);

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

  VoiceLine _voice;
  bool _wasWaiting = false;
  bool _voiceShown = false;
  int _index = -1;
  float _typingClock = 0;
  engine::TaskHandle _delayed;
};

}  // namespace solvane
