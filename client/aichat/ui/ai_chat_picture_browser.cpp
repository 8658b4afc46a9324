/*
 * Draws the chat's background picture, lets the player step through a character's picture set, and
 * presents level-ups. Show picks the starting picture, ShowPicture starts a load for it, and
 * LoadPicture puts the result on "CharacterBG" once it arrives. Two levels are tracked side by
 * side: the one in use (_lastLevelIndex) and the one on view, which StepBrowser moves alone until
 * the use or unlock button makes them equal. Each picture request takes a new serial, so a slow
 * older load cannot replace a newer picture. Init must run before the buttons respond, and Show
 * before browsing has a set to step through.
 */
#include "client/aichat/ui/ai_chat_picture_browser.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "client/aichat/intimacy_manager.h"
#include "client/aichat/ui/level_up_ui_ctl.h"
#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/window_openers.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_data.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace solvane {
namespace {

engine::Image* Background(engine::Node& root) {
  engine::Node* n = root.Find("CharacterBG");
  return n ? n->GetComponent<engine::Image>() : nullptr;
}

// The picture name of a level, or "" when the set has none for it.
std::string NameOfLevel(const RoleVerticalDraw& set, int level) {
  auto it = set.RoleVerticalDrawDic.find(level);
  return it == set.RoleVerticalDrawDic.end() ? std::string() : it->second;
}

// Fills `out` when the load ends. The outer optional tells "still loading" (no value) from
// "finished without a picture" (a null texture), which LevelUpLater relies on to end its wait. The
// name is taken by value because the coroutine outlives the call that starts it.
engine::Task<void> LoadInto(std::string name, std::shared_ptr<std::optional<engine::TexturePtr>> out) {
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync(name);
  *out = picture;
}

// Fades the figure from a transparent black silhouette to full colour. It takes a handle rather
// than a node because the node may be gone when the delay ends; the handle then gives null and
// nothing is touched.
engine::Task<void> TintFigureIn(engine::NodeHandle figure) {
  co_await engine::Delay(0.1);
  engine::Node* n = figure.get();
  if (!n) co_return;
  auto* anim = n->GetComponent<engine::SkeletonAnimation>();
  if (anim) {
    engine::DoColor(
        anim, [anim] { return anim->tint(); }, [anim](engine::Color c) { anim->SetTint(c); }, engine::Color::White(),
        0.3f);
  }
  // Show set this group's alpha to 0, so without this fade the figure would stay invisible even
  // with its data loaded.
  engine::FadeTo(n->GetOrAddComponent<engine::CanvasGroup>(), 1, 0.3f);
}

// The figure is drawn for the card picture (level 1): over a standing picture of another
// level it would be a second head, so it is shown only while the card is the picture drawn.
void ShowFigureOver(engine::Node& root, const std::string& picture, const std::string& cardPicture) {
  if (engine::Node* figure = root.Find("CharacterBG/Figure")) figure->SetActive(picture == cardPicture);
}

constexpr const char* kBrowserButtons[] = {"LeftSelectBtn", "RightSelectBtn", "TrueUseVerticalDrawingBtn",
                                           "UnlockVerticalDrawingBtn"};

}  // namespace

void AIChatPictureBrowser::Init() {
  Bind("LeftSelectBtn", &AIChatPictureBrowser::OnClickLeftSelectBtn);
  Bind("RightSelectBtn", &AIChatPictureBrowser::OnClickRightSelectBtn);
  Bind("TrueUseVerticalDrawingBtn", &AIChatPictureBrowser::OnClickUseVerticalDrawingBtn);
  Bind("UnlockVerticalDrawingBtn", &AIChatPictureBrowser::OnClickUnlockVerticalDrawingBtn);
  for (const char* hidden : kBrowserButtons) UiUtil::SetActive(&node(), hidden, false);
}

// Connects one button to one member function. A missing node or button is logged and skipped, so
// the other buttons still work.
void AIChatPictureBrowser::Bind(const char* path, void (AIChatPictureBrowser::*action)()) {
  engine::Node* n = node().Find(path);
  auto* button = n ? n->GetComponent<engine::Button>() : nullptr;
  if (!button) {
    DebugUtil::LogError(std::string("AI chat picture browser: no button ") + path);
    return;
  }
  // Clearing first means a repeated bind replaces the action; otherwise one tap could step or pay
  // twice.
  button->onClick.RemoveAllListeners();
  // The listener holds a handle instead of `this`, so a tap that comes after the component is gone
  // does nothing.
  auto h = HandleAs<AIChatPictureBrowser>();
  button->onClick.AddListener([h, action] {
    if (AIChatPictureBrowser* self = h.get()) (self->*action)();
  });
}

void AIChatPictureBrowser::Show(const RoleModel& role) {
  // A level-up still waiting belongs to the previous opening and must not pop up over this one.
  _levelUpWait.Stop();
  _roleName = role.Name;
  auto& intimacy = IntimacyManager::Instance();
  _roleVerticalDraw = intimacy.FindVerticalDraw(_roleName);
  _currentRoleIsHaveVerticalDrawing = _roleVerticalDraw != nullptr;
  // Browsing may have left a locked picture blurred, and the blur sits on the shared background
  // image, so it is cleared for each opening.
  SetBlur(false);
  if (!_roleVerticalDraw) {
    _currentVerticalDrawingName = RoleManager::Instance().FormatRoleAvatarSprite(_roleName);
    ShowPicture(_currentVerticalDrawingName);
  } else {
    int level = intimacy.GetCurrentVerticalDrawingIndex(_roleName);
    // The stored level may have no picture in this set. Level 1 then stands in, here in the
    // browser only; the stored index is not rewritten at this point.
    if (NameOfLevel(*_roleVerticalDraw, level).empty()) level = 1;
    _lastLevelIndex = _currentVerticalDrawingLevelIndex = level;
    // LevelToIndex turns a level into a list position. The clamp keeps the position at 0 or above,
    // since StepBrowser adds its step to it.
    _currentIndexVerticalDrawing = std::max(0, _roleVerticalDraw->LevelToIndex(level));
    _currentVerticalDrawingName = NameOfLevel(*_roleVerticalDraw, level);
    ShowPicture(_currentVerticalDrawingName);
  }
  engine::Node* figure = node().Find("CharacterBG/Figure");
  if (!figure) return;
  // Decided at once from the chosen name, before the picture has loaded; LoadPicture repeats it
  // when the picture is really on screen.
  ShowFigureOver(node(), _currentVerticalDrawingName, RoleManager::Instance().FormatRoleAvatarSprite(_roleName));
  auto* group = figure->GetOrAddComponent<engine::CanvasGroup>();
  // Hidden until TintFigureIn fades it in, so the previous character's figure does not show while
  // the new one loads. For a character without a figure it simply stays hidden.
  group->alpha = 0;
  // The figure lies over the background and must not swallow taps meant for what is beneath it.
  group->blocksRaycasts = false;
  if (!role.Figure.empty()) engine::SpawnBound(Lifetime(), LoadFigure(_roleName), "AI chat figure");
}

// Loads the skeleton and starts its looping animation, then hands over to TintFigureIn for the
// fade.
engine::Task<void> AIChatPictureBrowser::LoadFigure(std::string roleName) {
  std::shared_ptr<engine::SkeletonData> data = co_await RoleManager::Instance().GetRoleFigure(roleName);
  engine::Node* figure = node().Find("CharacterBG/Figure");
  // The screen may have moved to another character during the load; comparing names keeps a late
  // figure from landing on the wrong one.
  if (!data || !figure || roleName != _roleName) co_return;
  auto* anim = figure->GetOrAddComponent<engine::SkeletonAnimation>();
  // Black is the start of the tint tween to white, so it is set before the data appears.
  anim->SetTint({0, 0, 0, 1});
  anim->SetData(data);
  anim->Play("animation", true);
  engine::SpawnBound(Lifetime(), TintFigureIn(figure->handle()), "AI chat figure tint");
}

// Asks for a picture and makes every earlier request stale by raising the serial. An empty name
// leaves the serial alone, so a load already under way can still finish and be shown.
void AIChatPictureBrowser::ShowPicture(const std::string& name) {
  if (name.empty()) return;
  engine::SpawnBound(Lifetime(), LoadPicture(name, ++_pictureSerial), "AI chat picture");
}

engine::Task<void> AIChatPictureBrowser::LoadPicture(std::string name, unsigned serial) {
  // The card picture (level 1) comes from the catalogue's cache; standing pictures from the
  // package.
  auto& roles = RoleManager::Instance();
  engine::TexturePtr picture;
  if (name == roles.FormatRoleAvatarSprite(_roleName)) {
    picture = co_await roles.GetRoleCardImage(_roleName);
  } else {
    picture = co_await LoadManager::Instance().LoadPictureAsync(name);
  }
  // The serial is checked after the wait because loads can finish out of order. If requests 4 and
  // 5 overlap and 4 ends last, 4 finds _pictureSerial at 5 and is dropped.
  if (serial != _pictureSerial) co_return;
  engine::Image* image = Background(node());
  if (!picture) {
    DebugUtil::LogError("AI chat background \"" + name + "\" could not be loaded; the previous picture stays");
    co_return;
  }
  if (!image) co_return;
  image->SetSprite(picture, name);
  ShowFigureOver(node(), name, roles.FormatRoleAvatarSprite(_roleName));
  // The native size must be applied before it is read, as the scale below is worked out from it.
  image->SetNativeSize();
  engine::Vec2 size = image->NativeSize();
  Size canvas = UiManager::Instance().CanvasSize();
  if (size.x <= 0 || size.y <= 0) co_return;
  // The larger ratio makes the picture cover the whole canvas, cropping one direction rather than
  // leaving bars. For a 1080 x 1920 canvas and a 1000 x 1500 picture the ratios are 1.08 and 1.28;
  // 1.28 gives 1280 x 1920, while 1.08 would leave the height at 1620.
  float scale = std::max(static_cast<float>(canvas.Width) / size.x, static_cast<float>(canvas.Height) / size.y);
  image->node().rect().localScale = {scale, scale};
}

void AIChatPictureBrowser::SetBlur(bool on) {
  // The locked picture's blur (the layout designer's "Materials/GaussianBlurMaterial").
  if (engine::Image* image = Background(node()))
    image->material = on ? engine::Material::Blur : engine::Material::Normal;
}

// ---------------------------------------------------------------- the browser

void AIChatPictureBrowser::SetBrowsing(bool on) {
  engine::Node& root = node();
  if (on) {
    // The set is looked up by the name of the picture on view, not by character. A card that is in
    // no set finds nothing, and both arrows are hidden.
    const RoleVerticalDraw* set = nullptr;
    for (const RoleVerticalDraw& d : IntimacyManager::Instance().RoleVerticalDrawList()) {
      for (const auto& s : d.RoleVerticalDrawingStructList)
        if (s.VerticalDrawingName == _currentVerticalDrawingName) set = &d;
      if (set) break;
    }
    if (!set) {
      UiUtil::SetActive(&root, "LeftSelectBtn", false);
      UiUtil::SetActive(&root, "RightSelectBtn", false);
      return;
    }
    int level = 0;
    for (const auto& s : set->RoleVerticalDrawingStructList)
      if (s.VerticalDrawingName == _currentVerticalDrawingName) level = s.VerticalDrawingToLevel;
    const int top = set->MaxLevelIndex();
    // An arrow shows only when there is a level on its side, and a set with a single level gets
    // none. With a top level of 4, level 1 shows only the right arrow, level 3 both and level 4
    // only the left.
    UiUtil::SetActive(&root, "LeftSelectBtn", level != 1 && top > 1);
    UiUtil::SetActive(&root, "RightSelectBtn", level != top && top > 1);
    return;
  }
  for (const char* hidden : kBrowserButtons) UiUtil::SetActive(&root, hidden, false);
  if (!_roleVerticalDraw) return;
  // Browsing may have ended on a picture that was never chosen, so everything returns to the level
  // in use: picture, level, list position, stored index and blur.
  std::string name = NameOfLevel(*_roleVerticalDraw, _lastLevelIndex);
  if (name.empty()) return;
  ShowPicture(name);
  _currentVerticalDrawingName = name;
  _currentVerticalDrawingLevelIndex = _lastLevelIndex;
  _currentIndexVerticalDrawing = std::max(0, _roleVerticalDraw->LevelToIndex(_lastLevelIndex));
  IntimacyManager::Instance().SetVerticalDrawingIndex(_roleName, _lastLevelIndex);
  SetBlur(false);
}

// Moves the view by one list position without changing the level in use. Positions and levels are
// different numbers: in a set with levels 1, 3 and 5, a step right from position 0 lands on
// position 1, which is level 3.
void AIChatPictureBrowser::StepBrowser(int delta) {
  if (!_roleVerticalDraw) return;
  const auto& list = _roleVerticalDraw->RoleVerticalDrawingStructList;
  int position = _currentIndexVerticalDrawing + delta;
  // Rejects steps past either end, so a tap on an arrow that should already be hidden cannot read
  // outside the list.
  if (position < 0 || position >= static_cast<int>(list.size())) return;
  _currentIndexVerticalDrawing = position;
  _currentVerticalDrawingLevelIndex = list[static_cast<size_t>(position)].VerticalDrawingToLevel;
  _currentVerticalDrawingName = list[static_cast<size_t>(position)].VerticalDrawingName;
  ShowPicture(_currentVerticalDrawingName);
  engine::Node& root = node();
  const int level = _currentVerticalDrawingLevelIndex;
  UiUtil::SetActive(&root, "LeftSelectBtn", level != 1);
  UiUtil::SetActive(&root, "RightSelectBtn", level != _roleVerticalDraw->MaxLevelIndex());
  const bool unlocked = IntimacyManager::Instance().GetVerticalDrawingIsUnlock(_roleName, level);
  SetBlur(!unlocked);
  // At most one of these two buttons shows: use for an unlocked picture not already in use, unlock
  // for a locked one. The picture in use shows neither.
  UiUtil::SetActive(&root, "TrueUseVerticalDrawingBtn", unlocked && level != _lastLevelIndex);
  UiUtil::SetActive(&root, "UnlockVerticalDrawingBtn", !unlocked);
  if (!unlocked) UiUtil::SetText(&root, "LevelUnlockText", "Unlock at Level " + std::to_string(level));
}

void AIChatPictureBrowser::OnClickLeftSelectBtn() { StepBrowser(-1); }
void AIChatPictureBrowser::OnClickRightSelectBtn() { StepBrowser(+1); }

void AIChatPictureBrowser::OnClickUseVerticalDrawingBtn() {
  UiUtil::SetActive(&node(), "TrueUseVerticalDrawingBtn", false);
  // The level must be recorded before the message goes out: the message toggles the header, and
  // when browsing then ends, SetBrowsing(false) returns to _lastLevelIndex and would otherwise
  // bring back the old picture.
  _lastLevelIndex = _currentVerticalDrawingLevelIndex;
  IntimacyManager::Instance().SetVerticalDrawingIndex(_roleName, _lastLevelIndex);
  MsgEventCenter::Instance().Send(EMessageSubject::ControllAIChatSettingShow);
}

// Buys the picture on view. With too few gems the shop opens and nothing changes; otherwise the
// gems are spent, the picture becomes the one in use and the blur goes, while the header stays
// open for more browsing.
void AIChatPictureBrowser::OnClickUnlockVerticalDrawingBtn() {
  auto& user = UserInfoManager::Instance();
  if (!user.CheckGem(kUnlockPrice)) {
    OpenShopWithBack();
    return;
  }
  user.UseGem(kUnlockPrice, true);
  UiUtil::SetActive(&node(), "UnlockVerticalDrawingBtn", false);
  _lastLevelIndex = _currentVerticalDrawingLevelIndex;
  SetBlur(false);
  auto& intimacy = IntimacyManager::Instance();
  intimacy.UnlockVerticalDrawing(_roleName, _lastLevelIndex);
  LogEventManager::Instance().LogEvent(LogEventType::SpendGemUnlockVerticalDrawing,
                                       {{"roleName", _roleName}, {"level", intimacy.GetLevel(_roleName)}});
}

// ---------------------------------------------------------------- level-up

void AIChatPictureBrowser::PresentLevelUp() {
  // A second level-up within the wait replaces the first, so only the newest level is presented.
  // The level is read here and passed on, so later changes do not alter what this presentation
  // shows.
  _levelUpWait.Stop();
  _levelUpWait = engine::SpawnBound(
      Lifetime(), LevelUpLater(_roleName, IntimacyManager::Instance().GetLevel(_roleName)), "level-up presentation");
}

// The result is held in a shared pointer because the loader runs as its own task: either task may
// end first, and stopping the wait leaves the loader with somewhere to write.
engine::Task<void> AIChatPictureBrowser::LevelUpLater(std::string roleName, int level) {
  // The picture loads while the second passes; the window opens once both are done.
  auto picture = std::make_shared<std::optional<engine::TexturePtr>>();
  std::string name = _roleVerticalDraw ? NameOfLevel(*_roleVerticalDraw, level) : std::string();
  // A level without a picture counts as finished right away with null; otherwise the wait below
  // would never end.
  if (name.empty()) *picture = nullptr;
  else engine::SpawnBound(Lifetime(), LoadInto(name, picture), "level-up picture");
  co_await engine::Delay(1.0);
  auto loaded = [picture] { return picture->has_value(); };
  co_await engine::WaitUntil(loaded);
  engine::TexturePtr shown = **picture;
  // The window offers the picture only if it loaded and is unlocked. A failed load still opens the
  // window, just without the offer.
  const bool offer = shown && IntimacyManager::Instance().GetVerticalDrawingIsUnlock(roleName, level);
  LevelUpUiCtl::Open(roleName, offer, level, shown);
}

// Stops only the waiting task, so the window does not open; a window already open is not affected.
void AIChatPictureBrowser::StopLevelUp() { _levelUpWait.Stop(); }

// Puts the picture of the current intimacy level both on view and in use. When the set has none
// for that level, the present picture and the stored index stay as they are.
void AIChatPictureBrowser::ApplyCurrentLevelPicture() {
  if (!_roleVerticalDraw) return;
  const int level = IntimacyManager::Instance().GetLevel(_roleName);
  std::string name = NameOfLevel(*_roleVerticalDraw, level);
  if (name.empty()) return;
  ShowPicture(name);
  IntimacyManager::Instance().SetVerticalDrawingIndex(_roleName, level);
  _currentVerticalDrawingLevelIndex = _lastLevelIndex = level;
  _currentIndexVerticalDrawing = std::max(0, _roleVerticalDraw->LevelToIndex(level));
  _currentVerticalDrawingName = name;
}

}  // namespace solvane
