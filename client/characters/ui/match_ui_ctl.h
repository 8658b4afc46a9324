#pragma once
// The match window ("MatchUi"): the character's card picture covering the screen with
// rising hearts, shown when a like makes a match. Opening it completes the match at once
// (the character joins the matched list with a fresh contact), whether or not the player
// chats now. "ChatBtn" opens the chat; "BackBtn" closes, and is offered only once the
// player has matched before, so a first match leads straight into the chat.
#include <cstdint>
#include <string>

#include "client/ui/ui_base.h"
#include "engine/render/texture.h"
#include "engine/task/tasks.h"

namespace solvane {

class MatchUiCtl : public UiController {
 public:
  // Opens "MatchUi" as a pop-up with [roleName].
  static void Open(const std::string& roleName);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;

  void OnClickChat();
  // The uniform scale that makes a picture of `picture` size cover `canvas`, with a hair to
  // spare: max(canvas.x / picture.x, canvas.y / picture.y) + 0.01.
  static float CoverScale(engine::Vec2 canvas, engine::Vec2 picture);

  const std::string& RoleName() const { return _roleName; }

 private:
  engine::Task<void> LoadCard(std::string roleName, uint64_t serial);
  void ShowCard(const engine::TexturePtr& card);

  std::string _roleName;
  engine::NodeHandle _cardImage;
  uint64_t _serial = 0;
};

}  // namespace solvane
