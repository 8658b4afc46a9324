#pragma once
// The first-use notice of voice playback: a group with opacity holding
// "ContentImage/CloseButton" and "ContentImage/ContinueButton". One instance registers itself
// when it wakes. show() fades it in within 0.2 s and makes it block touches; close() fades it
// out and lets touches through. Continue closes it and then runs the continuation.
#include <functional>

#include "engine/scene/component.h"

namespace solvane {

class PlayAudioDialog : public engine::Clonable<PlayAudioDialog> {
 public:
  static constexpr float kFadeSeconds = 0.2f;

  std::string TypeName() const override { return "PlayAudioDialog"; }

  // Shows the notice with `onContinue` as its continuation; false (nothing happens) when no
  // dialog exists.
  static bool showDialog(std::function<void()> onContinue);
  static void dissDialog();
  static PlayAudioDialog* Instance();

  void show();
  void close();
  bool IsShown() const { return _shown; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::function<void()> _callBack;
  bool _shown = false;
};

}  // namespace solvane
