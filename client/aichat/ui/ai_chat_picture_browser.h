#pragma once
// The AI chat's background and standing-picture browser, a component on the "AIChatUi"
// window's root that the chat screen adds when the window is created and drives through the
// calls below. It owns the background "CharacterBG" (the character's picture) with its
// skeletal "Figure", the browser's buttons "LeftSelectBtn", "RightSelectBtn",
// "TrueUseVerticalDrawingBtn" and "UnlockVerticalDrawingBtn" (with "LevelUnlockText"), and
// the level-up presentation.
//
// A character with a picture set shows the picture in use (the card picture is level 1), one
// without shows its card. The figure belongs to the card: it is drawn only while the card is
// the picture shown. While browsing, the arrows step through the set by level; a locked
// picture shows blurred and unlocks for kUnlockPrice gems (too few open the shop), and the use
// button puts an unlocked one to use and folds the settings header. Browsing off shows the
// picture in use again. A level-up opens "LevelUpUi" one second later with the new level's
// picture (loaded meanwhile).
#include <string>

#include "client/characters/role_model.h"
#include "client/characters/role_vertical_draw.h"
#include "engine/scene/component.h"
#include "engine/task/scheduler.h"
#include "engine/task/task.h"

namespace solvane {

class AIChatPictureBrowser : public engine::Clonable<AIChatPictureBrowser> {
 public:
  static constexpr int kUnlockPrice = 20;

  AIChatPictureBrowser() = default;
  AIChatPictureBrowser(const AIChatPictureBrowser& o) : Clonable(o) {}
  std::string TypeName() const override { return "AIChatPictureBrowser"; }

  // Binds the browser's buttons and hides them (once, when the window is created).
  void Init();
  // Shows `role`'s picture in use (or its card) and loads its figure (each opening).
  void Show(const RoleModel& role);
  // Browsing on (arrows by level) or off (the picture in use again, the buttons hidden).
  void SetBrowsing(bool on);
  // Puts the picture of the character's current intimacy level to use (LevelUpUi's apply).
  void ApplyCurrentLevelPicture();
  // Opens LevelUpUi for the character's new level one second from now.
  void PresentLevelUp();
  // Stops a level-up presentation that is waiting (the window goes).
  void StopLevelUp();

  // The browser's buttons.
  void OnClickLeftSelectBtn();
  void OnClickRightSelectBtn();
  void OnClickUseVerticalDrawingBtn();
  void OnClickUnlockVerticalDrawingBtn();

  // The character has a picture set.
  bool HasVerticalDrawing() const { return _currentRoleIsHaveVerticalDrawing; }
  // The level of the picture shown (browsed or in use).
  int CurrentVerticalDrawingLevel() const { return _currentVerticalDrawingLevelIndex; }
  // The level of the picture in use.
  int LevelInUse() const { return _lastLevelIndex; }
  const std::string& CurrentVerticalDrawingName() const { return _currentVerticalDrawingName; }

 private:
  void Bind(const char* path, void (AIChatPictureBrowser::*action)());
  void ShowPicture(const std::string& name);
  engine::Task<void> LoadPicture(std::string name, unsigned serial);
  engine::Task<void> LoadFigure(std::string roleName);
  void SetBlur(bool on);
  void StepBrowser(int delta);
  engine::Task<void> LevelUpLater(std::string roleName, int level);

  std::string _roleName;
  const RoleVerticalDraw* _roleVerticalDraw = nullptr;
  bool _currentRoleIsHaveVerticalDrawing = false;
  int _lastLevelIndex = 1;                    // in use
  int _currentVerticalDrawingLevelIndex = 1;  // shown
  int _currentIndexVerticalDrawing = 0;       // shown, as a position in the set
  std::string _currentVerticalDrawingName;
  unsigned _pictureSerial = 0;  // the latest picture asked for; older loads are dropped
  engine::TaskHandle _levelUpWait;
};

}  // namespace solvane
