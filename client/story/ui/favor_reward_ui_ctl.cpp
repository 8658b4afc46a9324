/*
 * Pays one favor gift per opening of the window: OnOpenWindow stores the name and callback that
 * Open passed and re-arms the button, and OnClickCollect closes, pays and reports back. The
 * callback runs even when no gift was due, so whatever waits on the window goes on.
 */
#include "client/story/ui/favor_reward_ui_ctl.h"

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/ui_util.h"
#include "client/services/user_info_manager.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/avatar.h"

namespace solvane {

void FavorRewardUiCtl::Open(const std::string& roleName, std::function<void()> cb) {
  UiManager::Instance().OpenPopWindow("FavorRewardUi", nullptr, UiArgs{roleName, std::move(cb)});
}

void FavorRewardUiCtl::OnCreateWindow() {
  BindEvent("CollectBtn", nullptr, [this](engine::Node*) { OnClickCollect(); });
}

void FavorRewardUiCtl::OnOpenWindow(const UiArgs& objs) {
  // any_cast yields null unless the stored type matches exactly, so an argument of another type
  // leaves the field as it was.
  if (!objs.empty())
    if (auto* s = std::any_cast<std::string>(&objs[0])) _roleName = *s;
  if (objs.size() > 1)
    if (auto* cb = std::any_cast<std::function<void()>>(&objs[1])) _callback = *cb;
  _collected = false;
  UiUtil::SetText(&node(), "RoleNameText", _roleName);
  if (engine::Node* n = node().Find("Avatar"))
    if (auto* avatar = n->GetComponent<Avatar>()) avatar->Init(_roleName, true, false);
}

void FavorRewardUiCtl::OnClickCollect() {
  // A second tap on the same opening pays nothing.
  if (_collected) return;
  _collected = true;
  // Kept in a local because the callback may open the next reward window, which writes this field
  // again.
  auto cb = std::move(_callback);
  _callback = nullptr;
  Close();
  // The gift became due when the gauge filled; taking it and paying it are saved together.
  if (RoleManager::Instance().TakeFavorGift(_roleName))
    UserInfoManager::Instance().GetGem(kRewardGems, "FavorFull", true);
  else
    DebugUtil::LogError("no favor gift of " + _roleName + " is due; nothing is paid");
  if (cb) cb();
}

}  // namespace solvane
