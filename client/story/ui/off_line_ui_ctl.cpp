/*
 * Runs the pop-up shown when a chat partner is offline. Opening it gathers the matched roles that
 * are online, then shows either a random few of them as clickable avatars or the swipe section.
 * Choosing an avatar or using either button closes the pop-up, then the chat window, before going
 * on to the next screen.
 */
#include "client/story/ui/off_line_ui_ctl.h"

#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/core/ui_util.h"
#include "client/story/ui/chatting_ui_ctl.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/avatar.h"
#include "engine/core/random.h"

namespace solvane {

namespace {
constexpr int kMatchCardTab = 0;
constexpr int kMessageTab = 1;
}  // namespace

void OffLineUiCtl::Open(const std::string& roleName) {
  // The name travels as a std::string in the first argument, the exact type OnOpenWindow casts to.
  UiManager::Instance().OpenPopWindow("OffLineUi", nullptr, UiArgs{roleName});
}

std::vector<std::string> OffLineUiCtl::OnlineRoles() {
  std::vector<std::string> out;
  auto& roles = RoleManager::Instance();
  for (const RoleModelPtr& role : RoleMatchManager::Instance().GetMatchedRoles()) {
    if (!role) continue;
    // A role without a contact record counts as offline.
    const RoleContactData* contact = roles.GetRoleContact(role->Name);
    if (contact && contact->Online) out.push_back(role->Name);
  }
  return out;
}

void OffLineUiCtl::OnCreateWindow() {
  BindEvent("CloseBtn", nullptr, [this](engine::Node*) { Leave(kMessageTab); });
  BindEvent("SwipeBtn", nullptr, [this](engine::Node*) { Leave(kMatchCardTab); });
  if (engine::Node* templ = node().Find("Avatars/Avatar")) templ->SetActive(false);
  _subs.Add(EMessageSubject::OnLine, this, &OffLineUiCtl::OnLineResponse);
}

void OffLineUiCtl::OnOpenWindow(const UiArgs& objs) {
  // Without a string as first argument the cast gives null and the name from the previous opening
  // stays.
  if (!objs.empty())
    if (auto* s = std::any_cast<std::string>(&objs[0])) _roleName = *s;
  _selectedRoleName.clear();
  UiUtil::SetText(&node(), "TitleText", _roleName + " is offline");
  std::vector<std::string> online = OnlineRoles();
  // Both switches read the list before it is moved into OfferAvatars; after the move its contents
  // can't be relied on.
  UiUtil::SetActive(&node(), "Onlines", !online.empty());
  UiUtil::SetActive(&node(), "Swipe", online.empty());
  OfferAvatars(std::move(online));
}

void OffLineUiCtl::ClearAvatars() {
  _offered.clear();
  engine::Node* avatars = node().Find("Avatars");
  engine::Node* templ = avatars ? avatars->FindChild("Avatar") : nullptr;
  if (!templ) return;
  for (size_t i = 0; i < avatars->ChildCount(); ++i) {
    engine::Node* child = avatars->Child(i);
    // The copies carry the template's name, so the template is told apart by its pointer.
    // Destroying it would leave nothing to clone at the next opening.
    if (child != templ && child->name() == "Avatar") child->Destroy();
  }
}

// Takes the list by value because each pick is erased from it, which keeps one entry from being
// offered twice. Old avatars are cleared first, since a reused window still holds those of its
// last opening.
void OffLineUiCtl::OfferAvatars(std::vector<std::string> online) {
  ClearAvatars();
  engine::Node* avatars = node().Find("Avatars");
  engine::Node* templ = avatars ? avatars->FindChild("Avatar") : nullptr;
  if (!templ) return;
  const int count = std::min(kMaxOffered, static_cast<int>(online.size()));
  for (int i = 0; i < count; ++i) {
    int pick = engine::Random::Range(0, static_cast<int>(online.size()));
    std::string name = online[static_cast<size_t>(pick)];
    online.erase(online.begin() + pick);
    _offered.push_back(name);
    engine::Node* copy = avatars->AdoptChild(templ->Clone());
    copy->SetName("Avatar");
    copy->SetActive(true);
    engine::Vec2 p = copy->rect().anchoredPosition;
    // Centres the group on x = 0: three avatars land at -270, 0 and 270, two at -135 and 135, and
    // a single one at 0.
    p.x = (static_cast<float>(i) - static_cast<float>(count - 1) / 2) * kAvatarSpacing;
    copy->rect().anchoredPosition = p;
    if (auto* avatar = copy->GetComponent<Avatar>()) avatar->Init(name, true, false);
    UiUtil::SetText(copy, "NameText", name);
    // The name is captured by value because the click comes long after this loop iteration has
    // ended.
    UiUtil::AddButtonListener(copy, "", [this, name] { OnClickAvatar(name); });
  }
}

void OffLineUiCtl::OnClickAvatar(const std::string& roleName) {
  _selectedRoleName = roleName;
  auto& ui = UiManager::Instance();
  Close();
  ui.CloseWindow("ChattingUi", true);
  // An AI character too: the chat screen then runs in its AI mode.
  ChattingUiCtl::Open(roleName);
}

// The tab is selected last, once both windows have been told to close. After Close only the locals
// ui and tab are used, so nothing here depends on this window still existing.
void OffLineUiCtl::Leave(int tab) {
  auto& ui = UiManager::Instance();
  Close();
  ui.CloseWindow("ChattingUi", true);
  ui.SelectMainTab(tab);
}

void OffLineUiCtl::OnLineResponse(const MsgParams&) { Close(); }

void OffLineUiCtl::OnCloseWindow(bool destroy) {
  if (destroy) _subs.RemoveAll();
}

}  // namespace solvane
