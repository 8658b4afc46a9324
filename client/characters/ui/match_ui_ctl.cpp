/*
 * Runs the pop-up that announces a match and settles that match in the same step. Opening takes
 * the character name from the window arguments, fills the text, starts the card picture loading
 * and hands the pending match to RoleMatchManager. The picture arrives later through LoadCard and
 * is fitted to the canvas by ShowCard. _serial ties a load to the opening that started it.
 */
#include "client/characters/ui/match_ui_ctl.h"

#include <algorithm>

#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/core/ui_util.h"
#include "client/data/user_data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/hearts.h"
#include "client/widgets/window_openers.h"
#include "engine/ui/image.h"

namespace solvane {

void MatchUiCtl::Open(const std::string& roleName) {
  UiManager::Instance().OpenPopWindow("MatchUi", nullptr, UiArgs{roleName});
}

// The larger ratio wins so that neither side falls short: a 1000 x 2000 canvas and a 500 x 800
// picture give max(2, 2.5) + 0.01 = 2.51. A picture without a size gives 1, which avoids a
// division by zero.
float MatchUiCtl::CoverScale(engine::Vec2 canvas, engine::Vec2 picture) {
  if (picture.x <= 0 || picture.y <= 0) return 1;
  return std::max(canvas.x / picture.x, canvas.y / picture.y) + 0.01f;
}

void MatchUiCtl::OnCreateWindow() {
  if (engine::Node* card = node().Find("CardImage")) _cardImage = card->handle();
  BindEvent("BackBtn", nullptr, [this](engine::Node*) { Close(); });
  BindEvent("ChatBtn", nullptr, [this](engine::Node*) { OnClickChat(); });
}

void MatchUiCtl::OnOpenWindow(const UiArgs& objs) {
  _roleName.clear();
  if (!objs.empty())
    if (auto* name = std::any_cast<std::string>(&objs[0])) _roleName = *name;
  RoleModelPtr model = RoleManager::Instance().GetRoleModel(_roleName);
  std::string shown = model ? model->Name : _roleName;
  UiUtil::SetText(&node(), "MatchText", "You and " + shown + " liked each other");
  if (engine::Node* card = _cardImage.get())
    if (auto* image = card->GetComponent<engine::Image>()) image->SetSprite(nullptr);
  engine::SpawnBound(Lifetime(), LoadCard(_roleName, ++_serial), "match card");

  UiUtil::SetActive(&node(), "BackBtn", UserDataManager::LocalData().RoleData.MatchedCount > 0);
  if (engine::Node* hearts = node().Find("Hearts"))
    if (auto* h = hearts->GetComponent<Hearts>()) h->InitHeartAni();

  // Completing needs a pending match; without one the matching service logs and stops.
  auto& matching = RoleMatchManager::Instance();
  // A copy is passed on, so the call below does not rely on the pending entry staying in place
  // while the match is completed.
  RoleMatch match;
  if (RoleMatch* pending = matching.GetMatchingRoleMatch(_roleName)) match = *pending;
  else match.RoleName = _roleName;
  matching.MatchedRole(match);
}

engine::Task<void> MatchUiCtl::LoadCard(std::string roleName, uint64_t serial) {
  engine::TexturePtr card = co_await RoleManager::Instance().GetRoleCardImage(roleName);
  // Another opening during the wait has raised _serial; this picture then belongs to the earlier
  // character and must not be drawn.
  if (serial != _serial) co_return;
  ShowCard(card);
}

void MatchUiCtl::ShowCard(const engine::TexturePtr& card) {
  engine::Node* n = _cardImage.get();
  auto* image = n ? n->GetComponent<engine::Image>() : nullptr;
  if (!image || !card) return;
  image->SetSprite(card, RoleManager::Instance().FormatRoleAvatarSprite(_roleName));
  image->SetNativeSize();
  Size canvas = UiManager::Instance().CanvasSize();
  float s = CoverScale({static_cast<float>(canvas.Width), static_cast<float>(canvas.Height)}, image->NativeSize());
  n->rect().localScale = {s, s};
}

void MatchUiCtl::OnClickChat() {
  std::string roleName = _roleName;
  Close();
  OpenRoleChat(roleName);
}

}  // namespace solvane
