#include "client/widgets/avatar.h"

#include "client/characters/role_manager.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/widgets/avatar_framing.h"
#include "engine/ui/image.h"

namespace solvane {

namespace {
engine::Image* ChildImage(engine::Node& root, const char* path) {
  engine::Node* n = root.Find(path);
  return n ? n->GetComponent<engine::Image>() : nullptr;
}
}  // namespace

void Avatar::Init(const std::string& roleName, bool online, bool changeImg, bool changeState) {
  _roleName = roleName;
  _online = online;
  _changeImg = changeImg;
  _changeState = changeState;
  uint64_t serial = ++_serial;
  // A recycled row must not show the previous character's face while the new one loads.
  if (engine::Image* face = ChildImage(node(), "AvatarImage")) face->SetSprite(nullptr);
  if (!roleName.empty()) engine::SpawnBound(Lifetime(), LoadFace(roleName, serial), "avatar face");
  ResetAvatar(online);
}

void Avatar::ResetAvatar(bool online) {
  _online = online;
  UiUtil::SetImageGrey(ChildImage(node(), "AvatarImage"), _changeImg && !online);
  if (engine::Image* dot = ChildImage(node(), "RoleState/State")) {
    const char* name = online ? kOnlineSprite : kOfflineSprite;
    dot->SetSprite(ResourceManager::Instance().LoadSprite(name), name);
  }
}

engine::Task<void> Avatar::LoadFace(std::string roleName, uint64_t serial) {
  engine::TexturePtr face = co_await RoleManager::Instance().GetRoleCardImage(roleName);
  // The task is bound to this component, so it is alive here; a later Init wins.
  if (serial != _serial) co_return;
  ApplyFace(face);
}

void Avatar::ApplyFace(const engine::TexturePtr& face) {
  engine::Image* image = ChildImage(node(), "AvatarImage");
  if (!image || !face) return;
  ShowFaceInFrame(*image, face, RoleManager::Instance().FormatRoleAvatarSprite(_roleName));
}

}  // namespace solvane
