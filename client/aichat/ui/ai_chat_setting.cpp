/*
 * Runs the chat's settings header: folding its panel, wiring its buttons and filling in avatar,
 * level and progress. Init attaches a button component to each of the four button nodes,
 * subscribes to the two header messages and starts collapsed; AddSettingBtnsListen then hangs the
 * screen's actions on those components, so it must come after Init. Taps on the switches and both
 * messages end in SetExpand, which holds the open state and tells the rest of the screen about it.
 */
#include "client/aichat/ui/ai_chat_setting.h"

#include <fmt/format.h>

#include "client/aichat/intimacy_manager.h"
#include "client/aichat/intimacy_scheme.h"
#include "client/aichat/ui/ai_chat_ui_ctl.h"
#include "client/characters/role_manager.h"
#include "client/core/load_manager.h"
#include "client/core/ui_util.h"
#include "client/widgets/avatar_framing.h"
#include "engine/task/tasks.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"

namespace solvane {

// ---------------------------------------------------------------- buttons

void AIChatSettingBtnBase::Init() { OnInit(); }

// Adds to the button's listeners instead of replacing them, so the info button can switch its own
// look and also run the screen's action on one tap. A missing child or button is skipped silently.
void AIChatSettingBtnBase::AddBtnListen(engine::Node* child, std::function<void()> action) {
  if (!child) return;
  auto* button = child->GetComponent<engine::Button>();
  if (!button) return;
  button->onClick.AddListener(std::move(action), this);
}

void AIChatSettingBtnBase::SwitchBtnShow(bool notSelectedBtnShow) {
  UiUtil::SetActive(NotSelected(), notSelectedBtnShow);
  UiUtil::SetActive(Selected(), !notSelectedBtnShow);
}

void AIChatSettingInfoBtn::OnInit() {
  auto h = HandleAs<AIChatSettingInfoBtn>();
  AddBtnListen(NotSelected(), [h] {
    if (auto* b = h.get()) b->SwitchBtnShow(false);
  });
  AddBtnListen(Selected(), [h] {
    if (auto* b = h.get()) b->SwitchBtnShow(true);
  });
}

// ---------------------------------------------------------------- header

void AIChatSetting::Init() {
  // A second run would add the toggle listeners twice, and one tap would then open and close the
  // panel again.
  if (_inited) return;
  _inited = true;
  // The pointer parameter only carries the type T, as a lambda's template argument is awkward to
  // name in a call; the null passed in is never used.
  auto attach = [this]<typename T>(const char* name, T*) -> AIChatSettingBtnBase* {
    engine::Node* n = node().Find(name);
    if (!n) return nullptr;
    auto* b = n->GetOrAddComponent<T>();
    b->Init();
    return b;
  };
  attach("InfoButton", static_cast<AIChatSettingInfoBtn*>(nullptr));
  attach("HistoryButton", static_cast<AIChatSettingHistoryBtn*>(nullptr));
  attach("ReplayButton", static_cast<AIChatSettingReplayBtn*>(nullptr));
  attach("SettingButton", static_cast<AIChatSettingBtn*>(nullptr));
  if (engine::Node* history = node().Find("HistoryButton")) {
    // Read once here and shared through AIChatUiCtl; it does not follow the button if the layout
    // moves later.
    engine::Vec2 p = engine::UiSystem::Instance().WorldPosition(*history);
    AIChatUiCtl::HistoryBtnPos = {p.x, p.y, 0};
  }
  _subs.Add(EMessageSubject::ControllAIChatSettingShow, this, &AIChatSetting::ControllShow);
  _subs.Add(EMessageSubject::CloseAIChatSettingShow, this, &AIChatSetting::CloseShow);
  auto h = HandleAs<AIChatSetting>();
  for (const char* toggle : {"SettingSwitch", "SettingSwitchTwo"}) {
    UiUtil::AddButtonListener(&node(), toggle, [h] {
      if (auto* s = h.get()) s->SetExpand(!s->_isExpand, true);
    });
  }
  // Sets the collapsed look without animation. It also sends RefreshSelectDrawingBtnShow with
  // false, so listeners hear from the header already during Init.
  SetExpand(false, false);
}

// Applies the given state in full even if it is the current one, so a repeated collapse sends the
// message again.
void AIChatSetting::SetExpand(bool isExpand, bool isAnimate) {
  _isExpand = isExpand;
  UiUtil::SetActive(&node(), "SettingSwitch/OpenIcon", !isExpand);
  UiUtil::SetActive(&node(), "SettingSwitch/CloseIcon", isExpand);
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshSelectDrawingBtnShow, std::any(isExpand));
  const float y = isExpand ? kExpandedY : kCollapsedY;
  if (engine::Node* sw = node().Find("SettingSwitch")) {
    // A fold still running toward the other end would fight the new one, or overwrite the position
    // set directly, so it is ended first.
    engine::KillTweens(sw);
    if (isAnimate) engine::MoveAnchoredY(sw, y, kSeconds);
    else sw->rect().anchoredPosition.y = y;
  }
  engine::Node* bg = node().Find("Bg");
  auto* group = bg ? bg->GetOrAddComponent<engine::CanvasGroup>() : nullptr;
  if (group) {
    engine::KillTweens(bg);
    // Input switches at once rather than at the end of the fade, so a panel that is fading out no
    // longer takes taps.
    group->interactable = isExpand;
    group->blocksRaycasts = isExpand;
    const float alpha = isExpand ? 1.0f : 0.0f;
    if (isAnimate) engine::FadeTo(group, alpha, kSeconds);
    else group->alpha = alpha;
  }
  // Each opening starts with the info button in its not-selected look. Only the look is reset; the
  // screen's infoAction is not called.
  if (isExpand)
    if (engine::Node* info = node().Find("InfoButton"))
      if (auto* b = info->GetComponent<AIChatSettingInfoBtn>()) b->SwitchBtnShow(true);
}

// Call it once after Init: before it the button components may not exist and the actions are
// dropped, and a repeat call makes each tap run them again. historyAction and infoAction must not
// be empty, because the wrappers call them unchecked. The info button reports true when tapped
// unselected and false when tapped selected.
void AIChatSetting::AddSettingBtnsListen(std::function<void()> replayAction, std::function<void(bool)> historyAction,
                                         std::function<void()> settingAction, std::function<void(bool)> infoAction) {
  auto button = [this](const char* name) -> AIChatSettingBtnBase* {
    engine::Node* n = node().Find(name);
    return n ? n->GetComponent<AIChatSettingBtnBase>() : nullptr;
  };
  if (auto* b = button("ReplayButton")) b->AddBtnListen(b->NotSelected(), replayAction);
  if (auto* b = button("HistoryButton")) b->AddBtnListen(b->NotSelected(), [historyAction] { historyAction(true); });
  if (auto* b = button("SettingButton")) b->AddBtnListen(b->NotSelected(), settingAction);
  if (auto* b = button("InfoButton")) {
    b->AddBtnListen(b->NotSelected(), [infoAction] { infoAction(true); });
    b->AddBtnListen(b->Selected(), [infoAction] { infoAction(false); });
  }
}

engine::Task<void> AIChatSetting::LoadAvatar(std::string roleName, std::string sprite, unsigned serial) {
  engine::TexturePtr picture = co_await RoleManager::Instance().GetRoleCardImage(roleName);
  // Drops a picture whose request has been overtaken by a newer SetRoleAvatar, so quick character
  // changes cannot leave the wrong face. A null picture keeps the avatar as it is.
  if (serial != _avatarSerial || !picture) co_return;
  if (engine::Node* n = node().Find("Avatar"))
    if (auto* image = n->GetComponent<engine::Image>()) ShowFaceInFrame(*image, picture, sprite);
}

void AIChatSetting::SetRoleAvatar(const RoleModel& roleModel) {
  std::string sprite = RoleManager::Instance().FormatRoleAvatarSprite(roleModel.Name);
  engine::SpawnBound(Lifetime(), LoadAvatar(roleModel.Name, sprite, ++_avatarSerial), "header avatar");
}

// The fill depends on level and intimacy together, so refresh it when either changes, along with
// SetLevel for the label.
void AIChatSetting::SetProgressBar(const std::string& roleName) {
  auto& intimacy = IntimacyManager::Instance();
  if (engine::Node* n = node().Find("ProgressBar"))
    if (auto* image = n->GetComponent<engine::Image>())
      image->fillAmount = IntimacyProgressFill(intimacy.GetLevel(roleName), intimacy.GetIntimacy(roleName));
}

void AIChatSetting::SetLevel(const std::string& roleName) {
  UiUtil::SetText(&node(), "LevelBG/Text", fmt::format("Lv.{}", IntimacyManager::Instance().GetLevel(roleName)));
}

// The subscriptions were made with `this`, so they must go before the component does, or a later
// message would reach a destroyed header.
void AIChatSetting::OnDestroy() { _subs.RemoveAll(); }

}  // namespace solvane
