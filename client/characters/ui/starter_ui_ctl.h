#pragma once
// Onboarding ("StarterUi"): the display name, an avatar and a zodiac sign, one panel after
// another, each answer stored the moment it is confirmed. After a restart it resumes at the
// first missing answer. Opened from the settings screen it walks the same panels with the
// stored answers pre-filled and simply closes at the end. A target-gender panel exists but
// the sequence does not open it.
#include <functional>
#include <string>
#include <vector>

#include "client/ui/ui_base.h"

namespace engine {
class GridView;
class InputField;
}  // namespace engine

namespace solvane {

class StarterAvatarSlot;
class StarterConstellationSlot;

class StarterUiCtl : public UiController {
 public:
  enum class StarterPanel : int { None = 0, Name = 1, Avatar = 2, Constellation = 3, TargetGender = 4 };

  // Opens onboarding at the first missing answer, or runs `callback` at once when nothing is
  // missing (no window).
  static void Open(std::function<void()> callback);

  void OnCreateWindow() override;
  void OnOpenWindow(const UiArgs& objs) override;

  void ShowPanel(StarterPanel panel);
  // The name field's text changed. A keystroke (one character typed or removed) only drops
  // leading white space, so a space typed between two words stays while the player goes on
  // typing; text set or pasted in one go is trimmed at both ends at once. The stored name is
  // always trimmed, and so is the field when its edit ends.
  void OnNameChanged(const std::string& text);
  void OnClickNameConfirm();
  void OnClickAvatar(StarterAvatarSlot& slot);
  void OnClickAvatarConfirm();
  void OnClickConstellation(StarterConstellationSlot& slot);
  void OnClickConstellationConfirm();
  void OnClickTargetGender(int k);
  void OnClickTargetGenderConfirm();

  StarterPanel CurrentPanel() const { return _current; }

  int _currentTargetGenderIndex = -1;
  const std::vector<std::string> genderOptionTexts = {"Woman", "Men", "Everyone"};

 private:
  void SetUpNamePanel();
  void SetUpAvatarPanel();
  void SetUpConstellationPanel();
  void SetUpTargetGenderPanel();
  void SetConfirm(const char* panel, const char* confirm, const char* disabled, bool canConfirm);
  void Finish();

  StarterPanel _current = StarterPanel::None;
  std::function<void()> _endStarter;
  engine::Handle<engine::InputField> _nameInput;
  engine::Handle<StarterAvatarSlot> _currentAvatar;
  engine::Handle<StarterConstellationSlot> _currentConstellation;
  bool _trimming = false;
  std::string _nameBefore;  // the field's text after the previous change
};

// One avatar of the grid: "avatar_<Id + 1>".
class StarterAvatarSlot : public engine::Clonable<StarterAvatarSlot> {
 public:
  std::string TypeName() const override { return "StarterAvatarSlot"; }
  int Id = 0;
  std::string AvatarName;
  bool _selected = false;
  void Init(int id, StarterUiCtl* owner);
  void SetSelected(bool on);

 private:
  engine::Handle<StarterUiCtl> _owner;
};

// One sign of the grid (Id 1..12).
class StarterConstellationSlot : public engine::Clonable<StarterConstellationSlot> {
 public:
  std::string TypeName() const override { return "StarterConstellationSlot"; }
  int Id = 0;
  std::string ConstellationName;
  bool _selected = false;
  void Init(int id, StarterUiCtl* owner);
  void SetSelected(bool on);

 private:
  engine::Handle<StarterUiCtl> _owner;
};

}  // namespace solvane
