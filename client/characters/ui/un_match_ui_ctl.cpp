/*
 * Asks for confirmation before a match is ended: Open hands the role name to the window,
 * OnOpenWindow puts it into the question, and OnClickUnMatch acts on it.
 */
#include "client/characters/ui/un_match_ui_ctl.h"

#include "client/characters/role_match_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_tab_bar.h"

namespace solvane {

void UnMatchUiCtl::Open(const std::string& roleName) {
  UiManager::Instance().OpenPopWindow("UnMatchUi", nullptr, UiArgs{roleName});
}

void UnMatchUiCtl::OnCreateWindow() {
  isPlayDefaultOpenAudio = true;
  isPlayDefaultCloseAudio = true;
  BindEvent("UnMatchBtn", nullptr, [this](engine::Node*) { OnClickUnMatch(); });
  BindEvent("CancelBtn", nullptr, [this](engine::Node*) { Close(); });
}

void UnMatchUiCtl::OnOpenWindow(const UiArgs& objs) {
  // Cleared first, so a call without a name does not show the previous one.
  roleName.clear();
  if (!objs.empty())
    if (auto* name = std::any_cast<std::string>(&objs[0])) roleName = *name;
  UiUtil::SetText(&node(), "QuestionText", "Unmatch " + roleName + "?");
}

void UnMatchUiCtl::OnClickUnMatch() {
  // Copied before Close, which may destroy this controller and its roleName; the rest of the
  // method uses only locals and singletons.
  std::string name = roleName;
  auto& ui = UiManager::Instance();
  Close();
  ui.CloseWindow("RoleUi", true);
  ui.CloseWindow("ChattingUi", true);
  RoleMatchManager::Instance().UnMatch(name);
  // Sent after UnMatch, so that receivers read the matches without this character.
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchedRoles);
  ui.SelectMainTab(static_cast<int>(TabBarItems::Message));
}

}  // namespace solvane
