/*
 * Maps a playback state to a sprite, while Update spins the button as long as the stored state is
 * 1.
 */
#include "client/aichat/ui/play_pause_btn.h"

#include "client/core/resource_manager.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"

namespace solvane {

void PlayPauseBtn::SetPicture(const char* path) {
  if (auto* image = node().GetComponent<engine::Image>()) image->SetSprite(ResourceManager::Instance().LoadSprite(path), path);
}

void PlayPauseBtn::setState(int state) {
  _state = state;
  switch (state) {
    case 1:
      SetPicture(kLoading);
      break;
    case 2:
      SetPicture(kPause);
      // The spin can stop at any angle, so the picture is set upright again.
      node().rect().rotation = 0;
      break;
    case 0:
    case 3:
    case 4:
      SetPicture(kPlay);
      node().rect().rotation = 0;
      break;
    default:
      break;
  }
}

void PlayPauseBtn::Update() {
  // At 10 degrees a frame, a full turn takes 36 frames.
  if (_state == 1) node().rect().rotation -= 10;
}

}  // namespace solvane
