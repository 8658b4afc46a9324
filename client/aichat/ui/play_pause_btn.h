#pragma once
// The voice control's button picture: state 1 loading (the button spins, −10° a frame), 2 the
// pause picture, 0/3/4 the play picture; any other value is only stored. Pictures come from
// the built-in resources "Images/Ui/AIChat/aichat_{loading,pause,play}".
#include "engine/scene/component.h"

namespace solvane {

class PlayPauseBtn : public engine::Clonable<PlayPauseBtn> {
 public:
  static constexpr const char* kLoading = "Images/Ui/AIChat/aichat_loading";
  static constexpr const char* kPause = "Images/Ui/AIChat/aichat_pause";
  static constexpr const char* kPlay = "Images/Ui/AIChat/aichat_play";

  std::string TypeName() const override { return "PlayPauseBtn"; }
  void setState(int state);
  int State() const { return _state; }

 protected:
  void Update() override;

 private:
  void SetPicture(const char* path);
  int _state = 0;
};

}  // namespace solvane
