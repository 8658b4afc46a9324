/*
 * Runs the character profile window: name, description and sign at the top, a photo grid below,
 * and a preview from which a locked photo can be unlocked. Opening fills it all from the role name
 * in the arguments; BuildPhotoList collects the photos and FillGrid hands them to slots when the
 * grid asks. Slots answer over the message bus, where ProfilePhotoView brings a photo into the
 * preview and RefreshPhoto updates the list.
 */
#include "client/characters/ui/role_ui_ctl.h"

#include "client/characters/constellation_manager.h"
#include "client/characters/role_manager.h"
#include "client/characters/ui/role_ui_photo_slot.h"
#include "client/characters/ui/un_match_ui_ctl.h"
#include "client/core/load_manager.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/data/chatting_record_system.h"
#include "client/services/user_info_manager.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/avatar.h"
#include "client/widgets/gem.h"
#include "client/widgets/window_openers.h"
#include "engine/ui/grid_view.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include <algorithm>

namespace solvane {

void RoleUiCtl::Open(const std::string& roleName) {
  UiManager::Instance().OpenPopWindow("RoleUi", nullptr, UiArgs{roleName});
}

void RoleUiCtl::OnCreateWindow() {
  _subs.Add(EMessageSubject::ProfilePhotoView, this, &RoleUiCtl::PhotoViewResponse);
  _subs.Add(EMessageSubject::RefreshPhoto, this, &RoleUiCtl::RefreshPhotoResponse);
  UiUtil::SetActive(&node(), "Preview", false);
}

// The subscriptions are made once in OnCreateWindow, so a close that keeps the window must leave
// them in place: opening it again would not restore them.
void RoleUiCtl::OnCloseWindow(bool destroy) {
  if (destroy) _subs.RemoveAll();
}

void RoleUiCtl::OnOpenWindow(const UiArgs& objs) {
  _roleName.clear();
  if (!objs.empty())
    if (auto* name = std::any_cast<std::string>(&objs[0])) _roleName = *name;
  _model = RoleManager::Instance().GetRoleModel(_roleName);
  BindEvent("BackBtn", nullptr, [this](engine::Node*) { OnClickClose(); });
  BindEvent("UnMatchBtn", nullptr, [this](engine::Node*) { OnClickUnMatch(); });
  BindEvent("Preview", nullptr, [this](engine::Node*) { OnClickView(); });
  BindEvent("Preview/Lock/FreeBtn", nullptr, [this](engine::Node*) { OnClickFreeUnlock(); });
  BindEvent("Preview/Lock/UnlockBtn", nullptr, [this](engine::Node*) { OnClickUnlock(); });

  // The face is never greyed: only the dot tells the online state.
  if (engine::Node* a = node().Find("Avatar")) {
    auto* avatar = a->GetOrAddComponent<Avatar>();
    _avatar = avatar->HandleAs<Avatar>();
    RoleContactData* contact = RoleManager::Instance().GetRoleContact(_roleName);
    // A character without a contact record is shown as online.
    avatar->Init(_roleName, contact ? contact->Online : true, false, true);
  }
  UiUtil::SetText(&node(), "NameText", _model ? _model->Name : _roleName);
  UiUtil::SetText(&node(), "DescriptionText", _model ? _model->Description : "");
  // Has to follow the description text, because the fit is measured from that text's preferred
  // height.
  FitDescription();
  if (engine::Node* z = node().Find("ZodiacImage"))
    if (auto* image = z->GetComponent<engine::Image>()) {
      std::string sprite = _model ? ConstellationManager::GetConstellationSpriteName(_model->Constellation) : "";
      image->SetSprite(_model && !_model->Constellation.empty() ? ResourceManager::Instance().LoadSprite(sprite) : nullptr,
                       sprite);
    }

  BuildPhotoList();
  bool priced = false;
  // The card picture is in the list as unlocked with price 0, so it can't bring up the counter by
  // itself.
  for (const PhotoData& p : _photos)
    if (!p.Unlock && p.Price > 0) priced = true;
  ShowGemCounter(priced);
  UiUtil::SetActive(&node(), "Preview", false);
  _currentPhoto.clear();
  FillGrid();
}

namespace {
// One row of photos with its spacing and the grid's bottom padding.
constexpr float kMinGridHeight = 297 + 20 + 20;
}  // namespace

// Moves height from the photo grid to the description. With a box of 100, a text needing 180 and
// 50 of room, grow is clamp(80, 0, 50) = 50: box and header gain 50, the label and the grid's top
// edge drop by 50, and the text keeps its 180 and scrolls inside a box of 150. Nothing changes
// unless all the nodes are found.
void RoleUiCtl::FitDescription() {
  engine::Node* box = node().Find("DescriptionScroll");
  engine::Node* textNode = node().Find("DescriptionText");
  engine::Node* header = node().Find("Header");
  engine::Node* label = node().Find("PhotosLabel");
  engine::Node* grid = node().Find("PhotoScroll");
  auto* text = textNode ? textNode->GetComponent<engine::Text>() : nullptr;
  if (!box || !text || !header || !label || !grid) return;
  DescriptionLayout& base = _descriptionLayout;
  // Taken once, before the first fit moves anything. Measuring again on a later fit would add new
  // growth on top of the old.
  if (!base.captured) {
    base = {true, box->Size().y, header->Size().y, label->rect().anchoredPosition.y, grid->rect().sizeDelta.y,
            grid->rect().anchoredPosition.y};
  }
  // Undoes the previous fit first, since the grid's size is read below and a grid still shrunk
  // would leave too little room.
  header->SetSize({header->Size().x, base.headerHeight});
  label->rect().anchoredPosition.y = base.labelY;
  grid->rect().sizeDelta.y = base.gridSizeY;
  grid->rect().anchoredPosition.y = base.gridY;

  const float need = text->PreferredHeight();
  // The minimum is 337, so a grid 400 high can give up 63, and one already below the minimum gives
  // nothing.
  const float room = std::max(0.f, grid->Size().y - kMinGridHeight);
  const float grow = std::clamp(need - base.boxHeight, 0.f, room);
  box->SetSize({box->Size().x, base.boxHeight + grow});
  // The text is the scroll view's content: all its lines, shown from the first.
  textNode->SetSize({textNode->Size().x, std::max(base.boxHeight + grow, need)});
  textNode->rect().anchoredPosition.y = 0;
  if (grow <= 0) return;
  header->SetSize({header->Size().x, base.headerHeight + grow});
  label->rect().anchoredPosition.y = base.labelY - grow;
  // The grid hangs from its top edge (pivot at the top): it loses `grow` there.
  grid->rect().sizeDelta.y = base.gridSizeY - grow;
  // The bottom edge lies pivot.y times the height below the position, so moving down by grow *
  // pivot.y keeps that edge still while the height shrinks.
  grid->rect().anchoredPosition.y = base.gridY - grow * grid->rect().pivot.y;
}

// Inserting at the front reverses the order of the store: records A, B, C become C, B, A, followed
// by the card picture. The list therefore has at least one entry, even for a character that has
// sent no photos.
void RoleUiCtl::BuildPhotoList() {
  _photos.clear();
  for (const PhotoData& p : ChattingRecordSystem::Instance().GetRolePhotoRecords(_roleName))
    _photos.insert(_photos.begin(), p);
  _photos.push_back(PhotoData{RoleManager::Instance().FormatRoleAvatarSprite(_roleName), true, 0});
}

void RoleUiCtl::FillGrid() {
  engine::Node* scroll = node().Find("PhotoScroll");
  auto* grid = scroll ? scroll->GetComponent<engine::GridView>() : nullptr;
  if (!grid) return;
  // The callback looks into _photos each time an item is requested, so a record replaced after
  // this call is seen by items filled later. Indexes outside the list, or from kMaxPhotos on,
  // yield no item.
  grid->InitGridView(static_cast<int>(_photos.size()), [this](engine::GridView& g, int index) -> engine::Node* {
    if (index < 0 || index >= kMaxPhotos || index >= static_cast<int>(_photos.size())) return nullptr;
    engine::Node* item = g.NewListItem("PhotoSlot");
    if (!item) return nullptr;
    item->GetOrAddComponent<RoleUiPhotoSlot>()->Init(_roleName, _photos[static_cast<size_t>(index)]);
    return item;
  });
}

void RoleUiCtl::ShowGemCounter(bool on) {
  // The counter slides in while a priced photo is still locked; otherwise it is not shown.
  engine::Node* gem = node().Find("Gem");
  if (!gem) return;
  gem->SetActive(on);
  if (on)
    if (auto* widget = gem->GetComponent<Gem>()) widget->ShowAni();
}

// The slide-out is used only for a counter that is visible and has its widget; otherwise the node
// is simply switched off.
void RoleUiCtl::SlideGemCounterOut() {
  if (engine::Node* gem = node().Find("Gem"))
    if (auto* widget = gem->GetComponent<Gem>(); widget && gem->activeInHierarchy()) {
      widget->HideAni();
      return;
    }
  UiUtil::SetActive(&node(), "Gem", false);
}

bool RoleUiCtl::PreviewShown() const {
  engine::Node* p = node().Find("Preview");
  return p && p->activeSelf();
}

void RoleUiCtl::PhotoViewResponse(const MsgParams& param) {
  auto record = Param<PhotoData>(param, 0);
  if (!record) return;
  _currentPhoto = record->PhotoName;
  UiUtil::SetActive(&node(), "Preview", true);
  if (engine::Node* n = node().Find("PreviewImage"))
    if (auto* image = n->GetComponent<engine::Image>()) image->SetSprite(nullptr);
  engine::SpawnBound(Lifetime(), LoadPreview(_currentPhoto, ++_previewSerial), "profile preview");
}

engine::Task<void> RoleUiCtl::LoadPreview(std::string photoName, uint64_t serial) {
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync(photoName);
  // Choosing a second photo while the first is loading raises the serial, so a slow first picture
  // can't replace the newer one.
  if (serial != _previewSerial || !picture) co_return;
  if (engine::Node* n = node().Find("PreviewImage"))
    if (auto* image = n->GetComponent<engine::Image>()) image->SetSprite(picture, photoName);
}

void RoleUiCtl::RefreshPhotoResponse(const MsgParams& param) {
  auto record = Param<PhotoData>(param, 0);
  if (!record) return;
  // Only this character's photos: the store is asked for the character's own record.
  auto stored = ChattingRecordSystem::Instance().GetRolePhotoRecord(_roleName, record->PhotoName);
  if (!stored) return;
  // The stored record is copied, not the one in the message. Replacing it in place keeps the order
  // and length the grid was set up with.
  for (PhotoData& p : _photos)
    if (p.PhotoName == stored->PhotoName) p = *stored;
}

void RoleUiCtl::OnClickView() { UiUtil::SetActive(&node(), "Preview", false); }

void RoleUiCtl::OnClickClose() {
  if (UiBase* chat = StoryChatWindow()) chat->OnReloadWindow();
  Close();
}

void RoleUiCtl::OnClickUnMatch() { UnMatchUiCtl::Open(_roleName); }

void RoleUiCtl::OnClickFreeUnlock() {
  if (_currentPhoto.empty()) return;
  auto stored = ChattingRecordSystem::Instance().GetRolePhotoRecord(_roleName, _currentPhoto);
  // The store is asked again at the moment of the tap, as the photo may have been unlocked
  // elsewhere since the preview opened. A photo without a record counts as locked.
  if (stored && stored->Unlock) return;
  UnlockPhoto(PhotoData{_currentPhoto, true, 0}, false);
}

void RoleUiCtl::OnClickUnlock() {
  if (_currentPhoto.empty()) return;
  auto stored = ChattingRecordSystem::Instance().GetRolePhotoRecord(_roleName, _currentPhoto);
  if (stored && stored->Unlock) return;
  auto& user = UserInfoManager::Instance();
  if (!user.CheckGem(kUnlockPrice)) {
    OpenShopWithBack();
    return;
  }
  user.UseGem(kUnlockPrice, true);
  UnlockPhoto(PhotoData{_currentPhoto, true, kUnlockPrice}, true);
}

// The record is stored before the messages go out, so a listener that reads the store finds the
// photo unlocked. PhotoUnlocked carries the role name and then the record, the order in which
// RoleUiPhotoSlot::PhotoUnlockedResponse reads them.
void RoleUiCtl::UnlockPhoto(const PhotoData& record, bool paid) {
  ChattingRecordSystem::Instance().SetRolePhotoRecord(_roleName, record);
  auto& bus = MsgEventCenter::Instance();
  bus.Send(EMessageSubject::PhotoUnlocked, MsgParams{_roleName, record});
  bus.Send(EMessageSubject::RefreshMsg, _roleName);
  bus.Send(EMessageSubject::RefreshMatchedRoles);
  if (paid) SlideGemCounterOut();
  UiUtil::SetActive(&node(), "Preview/Lock", false);
}

}  // namespace solvane
