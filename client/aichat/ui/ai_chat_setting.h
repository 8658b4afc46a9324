#pragma once
// The AI chat's settings header ("AIProgressAvatar"): the character's avatar, intimacy level
// ("LevelBG/Text") and progress bar ("ProgressBar", a filled picture) always in view, and a
// panel ("Bg", a group) with four buttons — profile ("InfoButton"), history
// ("HistoryButton"), restart ("ReplayButton") and model ("SettingButton") — that folds out
// under the switch ("SettingSwitch" with "OpenIcon"/"CloseIcon"; "SettingSwitchTwo" toggles
// too). Expanding also turns the screen into the standing-picture browser: every change is
// sent as RefreshSelectDrawingBtnShow [expanded]. The header listens to
// ControllAIChatSettingShow (toggle) and CloseAIChatSettingShow (collapse) until destroyed.
#include <functional>
#include <string>

#include "client/characters/role_model.h"
#include "client/core/msg_event_center.h"
#include "engine/scene/component.h"
#include "engine/task/scheduler.h"

namespace solvane {

// A header button of two children, "Button_NotSelected" and "Button_Selected" (either may be
// missing).
class AIChatSettingBtnBase : public engine::Component {
 public:
  void Init();
  // A tap on that child's button runs `action`.
  void AddBtnListen(engine::Node* child, std::function<void()> action);
  // The not-selected child shows exactly when the argument is true, the selected one when false.
  void SwitchBtnShow(bool notSelectedBtnShow);
  engine::Node* NotSelected() const { return node().FindChild("Button_NotSelected"); }
  engine::Node* Selected() const { return node().FindChild("Button_Selected"); }

 protected:
  virtual void OnInit() {}
};

// Switches itself between its two children on every tap.
class AIChatSettingInfoBtn : public engine::Clonable<AIChatSettingInfoBtn, AIChatSettingBtnBase> {
 public:
  std::string TypeName() const override { return "AIChatSettingInfoBtn"; }

 protected:
  void OnInit() override;
};
class AIChatSettingHistoryBtn : public engine::Clonable<AIChatSettingHistoryBtn, AIChatSettingBtnBase> {
 public:
  std::string TypeName() const override { return "AIChatSettingHistoryBtn"; }
};
class AIChatSettingReplayBtn : public engine::Clonable<AIChatSettingReplayBtn, AIChatSettingBtnBase> {
 public:
  std::string TypeName() const override { return "AIChatSettingReplayBtn"; }
};
class AIChatSettingBtn : public engine::Clonable<AIChatSettingBtn, AIChatSettingBtnBase> {
 public:
  std::string TypeName() const override { return "AIChatSettingBtn"; }
};

class AIChatSetting : public engine::Clonable<AIChatSetting> {
 public:
  static constexpr float kExpandedY = -265;
  static constexpr float kCollapsedY = 92;
  static constexpr float kSeconds = 0.3f;

  AIChatSetting() = default;
  AIChatSetting(const AIChatSetting& o) : Clonable(o) {}
  std::string TypeName() const override { return "AIChatSetting"; }

  void Init();
  void SetExpand(bool isExpand, bool isAnimate);
  bool IsExpand() const { return _isExpand; }
  void AddSettingBtnsListen(std::function<void()> replayAction, std::function<void(bool)> historyAction,
                            std::function<void()> settingAction, std::function<void(bool)> infoAction);
  // The avatar picture: the character's card picture ("CardAvatar"), from the catalogue's
  // cache of card pictures.
  void SetRoleAvatar(const RoleModel& roleModel);
  void SetProgressBar(const std::string& roleName);
  void SetLevel(const std::string& roleName);

  void ControllShow(const MsgParams&) { SetExpand(!_isExpand, true); }
  void CloseShow(const MsgParams&) { SetExpand(false, true); }

 protected:
  void OnDestroy() override;

 private:
  engine::Task<void> LoadAvatar(std::string roleName, std::string sprite, unsigned serial);
  bool _isExpand = false;
  bool _inited = false;
  unsigned _avatarSerial = 0;
  MsgSubscriptions _subs;
};

}  // namespace solvane
