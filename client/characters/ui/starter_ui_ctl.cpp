/*
 * Asks a new player for a name, an avatar and a constellation, one panel at a time, and stores the
 * answers in the local user data. Open starts the window at the first answer still missing; from
 * there each confirm handler saves its answer and sets up the next panel, until Finish closes the
 * window and runs the callback given to Open. The target gender panel stands apart: Open never
 * picks it, and its confirm goes straight to Finish. In the two grids the window holds one current
 * slot, and the confirm button is shown just while there is one.
 */
#include "client/characters/ui/starter_ui_ctl.h"

#include <fmt/format.h>

#include "client/characters/constellation_manager.h"
#include "client/core/app_hooks.h"
#include "client/core/msg_event_center.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/data/user_data_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/grid_view.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace solvane {


namespace {
UserBasicData& Basic() { return UserDataManager::LocalData().BasicData; }

constexpr const char* kSpace = " \t\r\n\v\f";

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(kSpace);
  // Blank or empty text stops here; substr would throw on npos. For "  Ann " a is 2 and b is 4,
  // giving 4 - 2 + 1 = 3 bytes.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(kSpace);
  return s.substr(a, b - a + 1);
}

std::string TrimStart(const std::string& s) {
  size_t a = s.find_first_not_of(kSpace);
  return a == std::string::npos ? "" : s.substr(a);
}

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes look like 10xxxxxx and aren't counted, so "é", stored as C3 A9, adds
  // 1 and not 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// True when `after` is `before` with one character inserted or removed somewhere: a key
// typed or erased, as opposed to text set or pasted in one go.
bool OneKeystrokeApart(const std::string& before, const std::string& after) {
  const std::string& longer = after.size() > before.size() ? after : before;
  const std::string& shorter = after.size() > before.size() ? before : after;
  // Counted in characters, not bytes, so a letter of several bytes is still one keystroke. Equal
  // texts and a replaced character fail here.
  if (CodePoints(longer) != CodePoints(shorter) + 1) return false;
  // head is the common start in bytes, moved back to a character's first byte if the mismatch lies
  // inside one. For "Ana" and "Anna" it is 2.
  size_t head = 0;
  while (head < shorter.size() && shorter[head] == longer[head]) ++head;
  while (head > 0 && (static_cast<unsigned char>(longer[head]) & 0xC0) == 0x80) --head;
  // tail is the common end, capped at what head left over so that no byte of the shorter text
  // counts twice. "Ana" and "Anna" give 2 + 1 = 3, the full shorter length, so one insertion
  // explains the change; "abc" and "xbcd" give 0, so it doesn't.
  size_t tail = 0;
  while (tail < shorter.size() - head && shorter[shorter.size() - 1 - tail] == longer[longer.size() - 1 - tail]) ++tail;
  return head + tail >= shorter.size();
}

// The order is fixed: ShowPanel finds the entry by the StarterPanel value minus one, so value 2
// shows AvatarPanel.
const char* kPanels[] = {"NamePanel", "AvatarPanel", "ConstellationPanel", "TargetGenderPanel"};
}  // namespace

// The confirm handlers save as they go, so a setup broken off halfway resumes at the first missing
// answer. With all three stored, the callback runs at once and no window opens.
void StarterUiCtl::Open(std::function<void()> callback) {
  StarterPanel panel = StarterPanel::None;
  if (Basic().UserName.empty()) panel = StarterPanel::Name;
  else if (Basic().UserAvatar.empty()) panel = StarterPanel::Avatar;
  else if (Basic().UserConstellation.empty()) panel = StarterPanel::Constellation;
  if (panel == StarterPanel::None) {
    if (callback) callback();
    return;
  }
  // OnOpenWindow reads these by position and exact type, so the callback must go in as a
  // std::function and not as a bare lambda.
  UiManager::Instance().OpenPopWindow("StarterUi", nullptr, UiArgs{panel, std::move(callback)});
}

void StarterUiCtl::OnCreateWindow() {
  if (engine::Node* input = node().Find("NamePanel/NameInput"))
    if (auto* f = input->GetComponent<engine::InputField>()) {
      _nameInput = f->HandleAs<engine::InputField>();
      f->onValueChanged.AddListener([this](const std::string& t) { OnNameChanged(t); }, this);
      f->onEndEdit.AddListener([this](const std::string& t) {
        if (auto* field = _nameInput.get(); field && Trim(t) != t) field->SetText(Trim(t));
      }, this);
    }
  BindEvent("NamePanel/NameConfirmBtn", nullptr, [this](engine::Node*) { OnClickNameConfirm(); });
  BindEvent("AvatarPanel/AvatarConfirmBtn", nullptr, [this](engine::Node*) { OnClickAvatarConfirm(); });
  BindEvent("ConstellationPanel/ConstellationConfirmBtn", nullptr, [this](engine::Node*) { OnClickConstellationConfirm(); });
  BindEvent("TargetGenderPanel/TargetGenderConfirmBtn", nullptr, [this](engine::Node*) { OnClickTargetGenderConfirm(); });
  for (const char* p : kPanels)
    if (engine::Node* n = node().Find(p)) n->SetActive(false);
}

void StarterUiCtl::OnOpenWindow(const UiArgs& objs) {
  _endStarter = nullptr;
  if (objs.size() > 1)
    if (auto* cb = std::any_cast<std::function<void()>>(&objs[1])) _endStarter = *cb;
  StarterPanel panel = StarterPanel::None;
  if (!objs.empty()) {
    // The pointer form of any_cast gives nullptr for another type, so the panel may come as the
    // enum or as its number; anything else leaves None and sets up no panel.
    if (auto* p = std::any_cast<StarterPanel>(&objs[0])) panel = *p;
    else if (auto* i = std::any_cast<int>(&objs[0])) panel = static_cast<StarterPanel>(*i);
  }
  switch (panel) {
    case StarterPanel::Name: SetUpNamePanel(); break;
    case StarterPanel::Avatar: SetUpAvatarPanel(); break;
    case StarterPanel::Constellation: SetUpConstellationPanel(); break;
    case StarterPanel::TargetGender: SetUpTargetGenderPanel(); break;
    case StarterPanel::None: break;
  }
}

void StarterUiCtl::ShowPanel(StarterPanel panel) {
  _current = panel;
  int shown = static_cast<int>(panel) - 1;
  for (int i = 0; i < 4; ++i)
    if (engine::Node* n = node().Find(kPanels[i])) n->SetActive(i == shown);
}

void StarterUiCtl::SetConfirm(const char* panel, const char* confirm, const char* disabled, bool canConfirm) {
  engine::Node* p = node().Find(panel);
  if (!p) return;
  UiUtil::SetActive(p, confirm, canConfirm);
  UiUtil::SetActive(p, disabled, !canConfirm);
}

// ---------------------------------------------------------------- name

void StarterUiCtl::SetUpNamePanel() {
  ShowPanel(StarterPanel::Name);
  SetConfirm("NamePanel", "NameConfirmBtn", "NameDisableBtn", false);
  if (auto* f = _nameInput.get()) {
    if (!Basic().UserName.empty()) {
      // Set without notifying, so OnNameChanged doesn't run; the confirm button and _nameBefore
      // have to be brought up to date here by hand.
      f->SetTextWithoutNotify(Basic().UserName);
      SetConfirm("NamePanel", "NameConfirmBtn", "NameDisableBtn", true);
    } else {
      f->SetTextWithoutNotify("");
    }
    _nameBefore = f->text();
  }
}

void StarterUiCtl::OnNameChanged(const std::string& text) {
  if (_trimming) return;
  // A single keystroke loses just leading blanks, so the space in "Ann Lee" survives until the L
  // is typed; a space left at the end goes when the edit ends or the name is confirmed. Text
  // pasted in one go is trimmed at both ends: " Ann Lee " becomes "Ann Lee".
  std::string trimmed = OneKeystrokeApart(_nameBefore, text) ? TrimStart(text) : Trim(text);
  // Holds what the field will show, not what was entered, since the next change is compared with
  // it.
  _nameBefore = trimmed;
  if (trimmed != text)
    if (auto* f = _nameInput.get()) {
      _trimming = true;
      f->SetTextWithoutNotify(trimmed);
      _trimming = false;
    }
  SetConfirm("NamePanel", "NameConfirmBtn", "NameDisableBtn", !Trim(trimmed).empty());
}

void StarterUiCtl::OnClickNameConfirm() {
  auto* f = _nameInput.get();
  std::string name = f ? Trim(f->text()) : "";
  if (name.empty()) return;
  Basic().UserName = name;
  UserDataManager::ForceStorageSave();
  SetUpAvatarPanel();
  if (Hooks().OnNameStored) Hooks().OnNameStored();
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshSelfMessage);
}

// ---------------------------------------------------------------- avatar

void StarterAvatarSlot::Init(int id, StarterUiCtl* owner) {
  Id = id;
  AvatarName = fmt::format("avatar_{}", id + 1);
  _owner = owner->HandleAs<StarterUiCtl>();
  if (engine::Node* img = node().Find("AvatarImage"))
    if (auto* i = img->GetComponent<engine::Image>()) i->sprite = ResourceManager::Instance().LoadSprite(AvatarName);
  // A list item may be reused with its old mark still on; the grid callback marks the current slot
  // again after Init.
  SetSelected(false);
  UiUtil::AddButtonListener(&node(), "", [h = HandleAs<StarterAvatarSlot>()] {
    if (StarterAvatarSlot* s = h.get())
      if (StarterUiCtl* o = s->_owner.get()) o->OnClickAvatar(*s);
  });
}

void StarterAvatarSlot::SetSelected(bool on) {
  _selected = on;
  UiUtil::SetActive(&node(), "Active", on);
}

void StarterUiCtl::SetUpAvatarPanel() {
  _currentAvatar = {};
  ShowPanel(StarterPanel::Avatar);
  SetConfirm("AvatarPanel", "AvatarConfirmBtn", "AvatarDisableBtn", false);
  engine::Node* scroll = node().Find("AvatarPanel/AvatarScroll");
  auto* grid = scroll ? scroll->GetComponent<engine::GridView>() : nullptr;
  if (!grid) return;
  grid->InitGridView(12, [this](engine::GridView& g, int index) -> engine::Node* {
    // Indices 0 to 49 give avatar_1 to avatar_50.
    if (index > 49) return nullptr;
    engine::Node* item = g.NewListItem("AvatarSlot");
    if (!item) return nullptr;
    auto* slot = item->GetOrAddComponent<StarterAvatarSlot>();
    slot->Init(index, this);
    bool current = _currentAvatar.get() && _currentAvatar->Id == index;
    // The saved avatar is chosen through OnClickAvatar, which also records the slot and enables
    // confirm. Its toggle turns the slot on because Init has just cleared it. The test for a
    // current slot keeps this from overriding a choice already made.
    if (slot->AvatarName == Basic().UserAvatar && !_currentAvatar.get()) OnClickAvatar(*slot);
    else if (current) slot->SetSelected(true);
    return item;
  });
}

void StarterUiCtl::OnClickAvatar(StarterAvatarSlot& slot) {
  // A click on the selected slot clears the choice; a click on another moves it, so the previous
  // slot has to be switched off.
  slot.SetSelected(!slot._selected);
  if (slot._selected) {
    if (StarterAvatarSlot* prev = _currentAvatar.get(); prev && prev != &slot) prev->SetSelected(false);
    _currentAvatar = slot.HandleAs<StarterAvatarSlot>();
  } else {
    _currentAvatar = {};
  }
  SetConfirm("AvatarPanel", "AvatarConfirmBtn", "AvatarDisableBtn", _currentAvatar.get() != nullptr);
}

void StarterUiCtl::OnClickAvatarConfirm() {
  StarterAvatarSlot* slot = _currentAvatar.get();
  if (!slot) return;
  Basic().UserAvatar = slot->AvatarName;
  UserDataManager::ForceStorageSave();
  // The constellation panel follows even if a constellation is stored; its grid then preselects
  // that one.
  SetUpConstellationPanel();
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshSelfMessage);
}

// ---------------------------------------------------------------- constellation

void StarterConstellationSlot::Init(int id, StarterUiCtl* owner) {
  Id = id;
  ConstellationName = ConstellationManager::Instance().GetConstellationName(id);
  _owner = owner->HandleAs<StarterUiCtl>();
  if (engine::Node* img = node().Find("ConstellationImage"))
    if (auto* i = img->GetComponent<engine::Image>())
      i->sprite = ResourceManager::Instance().LoadSprite(ConstellationManager::GetConstellationSpriteName(ConstellationName));
  UiUtil::SetText(&node(), "ConstellationName", ConstellationName);
  SetSelected(false);
  UiUtil::AddButtonListener(&node(), "", [h = HandleAs<StarterConstellationSlot>()] {
    if (StarterConstellationSlot* s = h.get())
      if (StarterUiCtl* o = s->_owner.get()) o->OnClickConstellation(*s);
  });
}

void StarterConstellationSlot::SetSelected(bool on) {
  _selected = on;
  UiUtil::SetActive(&node(), "Active", on);
}

void StarterUiCtl::SetUpConstellationPanel() {
  _currentConstellation = {};
  ShowPanel(StarterPanel::Constellation);
  SetConfirm("ConstellationPanel", "ConstellationConfirmBtn", "ConstellationDisableBtn", false);
  engine::Node* scroll = node().Find("ConstellationPanel/ConstellationScroll");
  auto* grid = scroll ? scroll->GetComponent<engine::GridView>() : nullptr;
  if (!grid) return;
  grid->columns = 3;
  grid->InitGridView(12, [this](engine::GridView& g, int index) -> engine::Node* {
    engine::Node* item = g.NewListItem("ConstellationSlot");
    if (!item) return nullptr;
    int row = index / 3, column = index % 3;
    auto* slot = item->GetOrAddComponent<StarterConstellationSlot>();
    // Ids start at 1, and the split by 3 cancels out: index 7 is row 2, column 1, giving 1 + 6 + 1
    // = 8, that is index + 1.
    slot->Init(column + 3 * row + 1, this);
    bool current = _currentConstellation.get() && _currentConstellation->Id == slot->Id;
    if (slot->ConstellationName == Basic().UserConstellation && !_currentConstellation.get()) OnClickConstellation(*slot);
    else if (current) slot->SetSelected(true);
    return item;
  });
}

void StarterUiCtl::OnClickConstellation(StarterConstellationSlot& slot) {
  slot.SetSelected(!slot._selected);
  if (slot._selected) {
    if (StarterConstellationSlot* prev = _currentConstellation.get(); prev && prev != &slot) prev->SetSelected(false);
    _currentConstellation = slot.HandleAs<StarterConstellationSlot>();
  } else {
    _currentConstellation = {};
  }
  SetConfirm("ConstellationPanel", "ConstellationConfirmBtn", "ConstellationDisableBtn", _currentConstellation.get() != nullptr);
}

void StarterUiCtl::OnClickConstellationConfirm() {
  StarterConstellationSlot* slot = _currentConstellation.get();
  if (!slot) return;
  Basic().UserConstellation = slot->ConstellationName;
  UserDataManager::ForceStorageSave();
  // Finish may destroy this window, so what follows uses no members.
  Finish();
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshSelfMessage);
}

void StarterUiCtl::Finish() {
  // Moved to a local because closing may destroy this object. The callback runs last, after the
  // close has been requested, and may be empty.
  auto end = std::move(_endStarter);
  _endStarter = nullptr;
  UiManager::Instance().CloseWindow("StarterUi", true);
  if (end) end();
}

// ---------------------------------------------------------------- target gender

void StarterUiCtl::SetUpTargetGenderPanel() {
  ShowPanel(StarterPanel::TargetGender);
  _currentTargetGenderIndex = -1;
  SetConfirm("TargetGenderPanel", "TargetGenderConfirmBtn", "TargetGenderDisableBtn", false);
  engine::Node* panel = node().Find("TargetGenderPanel");
  if (!panel) return;
  for (int k = 0; k < 3; ++k) {
    engine::Node* slot = panel->Find(fmt::format("TargetGenderSlot{}", k));
    if (!slot) continue;
    UiUtil::SetActive(slot, "Active", false);
    UiUtil::SetActive(slot, "Inactive", true);
    UiUtil::SetText(slot, "Active/TextComponent/BtnText", genderOptionTexts[k]);
    UiUtil::SetText(slot, "Inactive/TextComponent/BtnText", genderOptionTexts[k]);
    UiUtil::AddButtonListener(slot, "", [this, k] { OnClickTargetGender(k); });
  }
}

void StarterUiCtl::OnClickTargetGender(int k) {
  engine::Node* panel = node().Find("TargetGenderPanel");
  if (!panel) return;
  engine::Node* slot = panel->Find(fmt::format("TargetGenderSlot{}", k));
  engine::Node* active = slot ? slot->Find("Active") : nullptr;
  // Read before the loop changes it: the Active node itself records the choice. Clicking slot 1
  // while it is off turns it on, turns 0 and 2 off and stores 1; clicking it again turns all three
  // off and stores -1, which disables confirm.
  bool wasHidden = active && !active->activeSelf();
  for (int i = 0; i < 3; ++i) {
    engine::Node* s = panel->Find(fmt::format("TargetGenderSlot{}", i));
    bool on = wasHidden && i == k;
    UiUtil::SetActive(s, "Active", on);
    UiUtil::SetActive(s, "Inactive", !on);
  }
  _currentTargetGenderIndex = wasHidden ? k : -1;
  SetConfirm("TargetGenderPanel", "TargetGenderConfirmBtn", "TargetGenderDisableBtn", _currentTargetGenderIndex >= 0);
}

void StarterUiCtl::OnClickTargetGenderConfirm() {
  if (_currentTargetGenderIndex < 0) return;
  // Stored as 0 to 2, the option's position in genderOptionTexts.
  Basic().UserTargetGender = _currentTargetGenderIndex;
  UserDataManager::ForceStorageSave();
  Finish();
}

}  // namespace solvane
