/*
 * Shows a character's profile and turns its two buttons into messages. OnOpenWindow fills in the
 * texts and the sign from the role model, and LoadCard adds the picture when it arrives. The click
 * handlers change no match data themselves: they close the window and send AutoSelectSeed with
 * true for a like or false for a rejection, then ask for refreshes.
 */
#include "client/characters/ui/profile_ui_ctl.h"

#include "client/characters/constellation_manager.h"
#include "client/characters/role_manager.h"
#include "client/characters/ui/seeds_ui_ctl.h"
#include "client/core/msg_event_center.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/image.h"

namespace solvane {

void ProfileUiCtl::Open(const std::string& roleName, bool matching) {
  UiManager::Instance().OpenPopWindow("ProfileUi", nullptr, UiArgs{roleName, matching});
}

void ProfileUiCtl::OnCreateWindow() {
  BindEvent("BackButton", nullptr, [this](engine::Node*) { Close(); });
  BindEvent("LikeButton", nullptr, [this](engine::Node*) { OnClickLike(); });
  BindEvent("UnlikeButton", nullptr, [this](engine::Node*) { OnClickCross(); });
}

void ProfileUiCtl::OnOpenWindow(const UiArgs& objs) {
  _roleName.clear();
  if (!objs.empty())
    if (auto* name = std::any_cast<std::string>(&objs[0])) _roleName = *name;
  // Without a second argument, or with one that is not a bool, both buttons are shown.
  bool matching = true;
  if (objs.size() > 1)
    if (auto* m = std::any_cast<bool>(&objs[1])) matching = *m;
  UiUtil::SetActive(&node(), "LikeButton", matching);
  UiUtil::SetActive(&node(), "UnlikeButton", matching);
  RoleModelPtr model = RoleManager::Instance().GetRoleModel(_roleName);
  // Without a model the role name itself is shown and the description stays empty.
  UiUtil::SetText(&node(), "NameText", model ? model->Name : _roleName);
  UiUtil::SetText(&node(), "DescriptionText", model ? model->Description : "");
  if (engine::Node* icon = node().Find("ConstellationIcon"))
    if (auto* image = icon->GetComponent<engine::Image>()) {
      std::string sprite = model ? ConstellationManager::GetConstellationSpriteName(model->Constellation) : "";
      // A sprite is loaded only for a model with a sign; otherwise the image gets null, so no sign
      // from an earlier character remains.
      image->SetSprite(model && !model->Constellation.empty() ? ResourceManager::Instance().LoadSprite(sprite) : nullptr,
                       sprite);
    }
  if (engine::Node* card = node().Find("RoleCard"))
    if (auto* image = card->GetComponent<engine::Image>()) image->SetSprite(nullptr);
  if (model) engine::SpawnBound(Lifetime(), LoadCard(_roleName, ++_serial), "profile card");
}

engine::Task<void> ProfileUiCtl::LoadCard(std::string roleName, uint64_t serial) {
  engine::TexturePtr card = co_await RoleManager::Instance().GetRoleCardImage(roleName);
  // A null picture leaves the card empty, as OnOpenWindow cleared it.
  if (serial != _serial || !card) co_return;
  if (engine::Node* n = node().Find("RoleCard"))
    if (auto* image = n->GetComponent<engine::Image>()) image->SetSprite(card, RoleManager::Instance().FormatRoleAvatarSprite(roleName));
}

void ProfileUiCtl::OnClickLike() {
  // While Clicked is set the tap is ignored and the window stays open, so no second choice is
  // sent.
  if (SeedsUiCtl::Clicked) return;
  Close();
  auto& bus = MsgEventCenter::Instance();
  // The choice is sent ahead of the refreshes, because they concern the state it leaves behind.
  bus.Send(EMessageSubject::AutoSelectSeed, true);
  bus.Send(EMessageSubject::RefreshSeedBottom);
  bus.Send(EMessageSubject::HideSeedGuide);
}

void ProfileUiCtl::OnClickCross() {
  if (SeedsUiCtl::Clicked) return;
  Close();
  auto& bus = MsgEventCenter::Instance();
  bus.Send(EMessageSubject::AutoSelectSeed, false);
  bus.Send(EMessageSubject::RefreshSeedBottom);
  bus.Send(EMessageSubject::HideSeedGuide);
  // Rejecting also asks for a refresh of the pending and the matched lists, which liking does not.
  bus.Send(EMessageSubject::RefreshMatchingRoles);
  bus.Send(EMessageSubject::RefreshMatchedRoles);
}

}  // namespace solvane
