/*
 * Fills one row for a pending match, runs its countdown and completes the match on a tap. Init
 * registers a timer under a tag made from the character name; its update callback reaches the row
 * through a handle, while its end callback needs only the name. A tap removes that timer before it
 * completes the match, and _serial drops faces loaded for an earlier Init.
 */
#include "client/characters/ui/matching_list_slot.h"

#include <cmath>

#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/timer_manager.h"
#include "client/core/ui_util.h"
#include "client/core/util.h"
#include "client/widgets/avatar_framing.h"
#include "client/widgets/window_openers.h"
#include "engine/ui/image.h"

namespace solvane {

void MatchingListSlot::Init(const RoleMatch& match) {
  _match = match;
  std::string name = match.RoleName;
  UiUtil::SetText(&node(), "NameText", name);
  UiUtil::SetText(&node(), "CountDownText", "");
  if (engine::Node* face = node().Find("AvatarImage"))
    if (auto* image = face->GetComponent<engine::Image>()) image->SetSprite(nullptr);
  engine::SpawnBound(Lifetime(), LoadFace(name, ++_serial), "matching face");
  UiUtil::AddButtonListener(&node(), "", [h = HandleAs<MatchingListSlot>()] {
    if (MatchingListSlot* s = h.get()) s->OnClickSlot();
  });
  auto self = HandleAs<MatchingListSlot>();
  auto update = [self, name](float remaining) {
    MatchingListSlot* s = self.get();
    // The row may be gone, or filled for another character, while the timer of the old name still
    // ticks; it must not write its time here.
    if (!s || s->_match.RoleName != name) return;
    // Rounding up keeps 0.2 seconds showing as 1, and anything below zero counts as 0.
    UiUtil::SetText(&s->node(), "CountDownText", Util::FormatMatchingTimeStr(static_cast<int>(std::ceil(std::max(remaining, 0.f)))));
  };
  auto end = [name](float) {
    RoleMatchManager::Instance().MatchingFailed(name);
    MsgEventCenter::Instance().Send(EMessageSubject::RefreshMatchingRoles);
  };
  TimerManager::Instance().ResisterTimerEvent(TimerTag(name), match.EndTime, update, end, 1, true);
}

engine::Task<void> MatchingListSlot::LoadFace(std::string roleName, uint64_t serial) {
  engine::TexturePtr face = co_await RoleManager::Instance().GetRoleCardImage(roleName);
  if (serial != _serial || !face) co_return;
  if (engine::Node* n = node().Find("AvatarImage"))
    if (auto* image = n->GetComponent<engine::Image>()) ShowFaceInFrame(*image, face, RoleManager::Instance().FormatRoleAvatarSprite(roleName));
}

void MatchingListSlot::OnClickSlot() {
  RoleMatch match = _match;
  // The timer goes first, otherwise its end callback could still call MatchingFailed for a match
  // that has been completed.
  TimerManager::Instance().Remove(TimerTag(match.RoleName));
  RoleMatchManager::Instance().MatchedRole(match);
  OpenRoleChat(match.RoleName);
}

}  // namespace solvane
