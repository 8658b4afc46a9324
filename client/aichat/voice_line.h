#pragma once
// What one message's voice control does when tapped (the play button of a message slot).
//
//   OnClickPlayBtn: the first tap ever (preference "ISSHOW" not 1) stores "ISSHOW" = 1 and
//     asks for the first-use dialog, whose continue button then calls OnClickContinue; every
//     later tap calls OnClickContinue directly.
//   OnClickContinue (one player for every slot; the decision uses the player's state):
//     playing → button 3 (play picture) and pause; otherwise button 1 (loading), then paused →
//     button 2 and resume; ended → button 2 and play again from the start; otherwise
//     OnContinue.
//   OnContinue: no voice (empty Speaker) → "没有音色配置" in the debug log and nothing plays
//     (the button keeps spinning); a stored address with a file → button 2 and play it;
//     otherwise fetch the speech, store its address under the spoken text, button 2, play.
// Button states: 1 loading, 2 pause picture, 0/3/4 play picture. Main thread.
#include <functional>
#include <memory>
#include <string>

#include "engine/task/scheduler.h"

namespace solvane {

class VoiceLine {
 public:
  std::string Spoken;   // the message without its action part
  std::string Speaker;  // the character's voice; empty: none
  std::function<void(int)> SetButtonState;
  // Shows the first-use dialog with a continuation (false: there is no dialog; nothing runs).
  std::function<bool(std::function<void()> onContinue)> ShowFirstUseDialog;

  // `owner` bounds the fetch's life (the slot's lifetime).
  void OnClickPlayBtn(std::weak_ptr<void> owner);
  void OnClickContinue(std::weak_ptr<void> owner);
  // The running fetch-and-play, if any.
  const engine::TaskHandle& Running() const { return _running; }

 private:
  void Button(int state) {
    if (SetButtonState) SetButtonState(state);
  }
  engine::TaskHandle _running;
};

}  // namespace solvane
