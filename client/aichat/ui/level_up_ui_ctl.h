#pragma once
// The intimacy level-up window ("LevelUpUi", a pop window): the character's card over the
// whole screen with rising hearts, then the gem gift ("GemPop": "CountText", "ClaimBtn"; 5
// gems for level 2, 10 for any higher level). The gift was already paid when the level was
// reached (IntimacyManager), so the window shows it as received and its button only moves
// on; then — when a picture is offered — the new standing picture
// ("RoleVerticalDrawingPop": "RoleVerticalDrawing", "ApplyBtn" puts it to use through
// ApplyCurrentLevelVerticalDrawing, "CloseBtn").
#include <string>

#include "client/aichat/intimacy_scheme.h"
#include "client/ui/ui_base.h"
#include "engine/render/texture.h"
#include "engine/task/tasks.h"

namespace solvane {

class LevelUpUiCtl : public UiController {
 public:
  static constexpr float kPopDelay = 0.5f;

  static void Open(const std::string& roleName, bool isPopVerticalDrawing, int currentLevel,
                   engine::TexturePtr verticalDrawing);
  // 5 for level 2, 10 for every other level.
  static int GiftFor(int level) { return IntimacyLevelGift(level); }
  // Scale 0.9 → 1 (showing) or 1 → 0.9 with an out-back ease and a fade, both in 0.3 s.
  static void DoAnimation(bool show, engine::Node* trans);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;
  void OnCloseWindow(bool destroy) override;

  // Moves on from the gift (which is already in the balance) to the picture, or closes.
  void OnClaim();
  const std::string& RoleName() const { return _roleName; }
  int Level() const { return _level; }

 private:
  engine::Task<void> ShowCard(std::string roleName);
  engine::Task<void> Pop(const char* child, float delay);

  std::string _roleName;
  bool _offer = false;
  int _level = 1;
  engine::TexturePtr _picture;
  bool _claimed = false;
  engine::TaskHandle _pending;
};

}  // namespace solvane
