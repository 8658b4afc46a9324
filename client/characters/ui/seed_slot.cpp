/*
 * Drives one character card of the swipe stack: filling it, dragging it and turning a swipe into a
 * like or a reject. InitSeed prepares a new or reused card and starts LoadPictures. A drag runs
 * through OnBeginDrag, OnDrag and OnEndDrag, which compares angle with kSelectAngle and ends in
 * SnapBack or Selected. Selected calls Match or Cross, saves the count and flies the card out,
 * after which the spawner recycles it.
 */
#include "client/characters/ui/seed_slot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/characters/constellation_manager.h"
#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/characters/ui/match_ui_ctl.h"
#include "client/characters/ui/profile_ui_ctl.h"
#include "client/characters/ui/seed_spawner.h"
#include "client/characters/ui/seeds_ui_ctl.h"
#include "client/core/debug_util.h"
#include "client/core/msg_event_center.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/data/user_data_manager.h"
#include "client/services/log_event_manager.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"

namespace solvane {

namespace {
engine::CanvasGroup* Group(engine::Node& root, const char* path) {
  engine::Node* n = root.Find(path);
  return n ? n->GetComponent<engine::CanvasGroup>() : nullptr;
}

engine::Image* ImageAt(engine::Node& root, const char* path) {
  engine::Node* n = root.Find(path);
  return n ? n->GetComponent<engine::Image>() : nullptr;
}

void SetAlpha(engine::CanvasGroup* g, float a) {
  if (g) g->alpha = std::clamp(a, 0.f, 1.f);
}
}  // namespace

// The sign is opposite to the direction: x = 1 gives -45 degrees, x = -1 gives +45 and the centre
// gives 0. This is why a negative angle stands for a like in the rest of the code.
float SeedSlot::AngleForWorldX(float worldX) {
  // Signed angle from (0, 1) to (x, 1): atan2(cross, dot) with cross = -x and dot = 1.
  return static_cast<float>(std::atan2(-static_cast<double>(worldX), 1.0) * 180.0 / std::numbers::pi);
}

// The first card is fully shown, the second waits at 0.9 scale with transparent content, and later
// ones are scaled to nothing. A null model leaves an empty card: its show state and hit area are
// set, but button, texts and pictures are skipped.
void SeedSlot::InitSeed(RoleModelPtr model, SeedSpawner* spawner, bool first, bool second) {
  Model = std::move(model);
  _spawner = spawner ? spawner->HandleAs<SeedSpawner>() : engine::Handle<SeedSpawner>();
  _isFirst = first;
  _isSecond = second;
  _canDrag = true;
  _dragging = false;
  // Raised ahead of the return for a null model, so pictures still loading for the previous
  // character are dropped even when the card turns empty.
  ++_serial;
  // A tween left from an earlier swipe or snap back would go on moving the card after it has been
  // reset.
  engine::KillTweens(&node());
  if (first) SetShow(1);
  else if (second) SetShow(0);
  else {
    SetShow(0);
    node().rect().localScale = {0, 0};
  }
  SetHitArea(true);
  _empty = Model == nullptr;
  if (_empty) return;
  UiUtil::AddButtonListener(&node(), "Profile", [h = HandleAs<SeedSlot>()] {
    if (SeedSlot* s = h.get()) s->OnClickProfile();
  });
  ResetCard();
  UiUtil::SetActive(&node(), "AIIcon", Model->IsAI());
  if (engine::Image* img = ImageAt(node(), "SeedImage")) img->SetSprite(nullptr);
  // The figure stays transparent until it has loaded (and for characters without one).
  SetAlpha(Group(node(), "SeedFigure"), 0);
  if (engine::Node* fig = node().Find("SeedFigure"))
    if (auto* anim = fig->GetComponent<engine::SkeletonAnimation>()) anim->SetData(nullptr);
  FillTexts();
  engine::SpawnBound(Lifetime(), LoadPictures(Model, _serial), "seed card");
}

void SeedSlot::ResetCard() {
  SetOverlays(0, 0);
  node().SetLocalPosition(originPos);
  node().rect().rotation = 0;
  angle = 0;
}

void SeedSlot::SetOverlays(float like, float cross) {
  SetAlpha(Group(node(), "Like"), like);
  SetAlpha(Group(node(), "Cross"), cross);
}

void SeedSlot::SetShow(float amount) {
  _show = amount;
  float s = 0.9f + 0.1f * amount;
  node().rect().localScale = {s, s};
  SetAlpha(Group(node(), "SeedContent"), amount);
}

void SeedSlot::SetHitArea(bool on) {
  node().GetOrAddComponent<engine::CanvasGroup>()->blocksRaycasts = on;
}

// An exception here is logged and goes no further, so InitSeed still starts loading the pictures.
void SeedSlot::FillTexts() {
  try {
    UiUtil::SetText(&node(), "NameText", Model->Name);
    UiUtil::SetText(&node(), "SignatureText", Model->Signature);
    if (engine::Image* sign = ImageAt(node(), "ZodiacImage")) {
      std::string sprite = ConstellationManager::GetConstellationSpriteName(Model->Constellation);
      sign->SetSprite(Model->Constellation.empty() ? nullptr : ResourceManager::Instance().LoadSprite(sprite), sprite);
    }
  } catch (const std::exception& e) {
    DebugUtil::LogError("seed card texts of " + Model->Name + " failed");
    DebugUtil::LogException(e);
  }
}

engine::Task<void> SeedSlot::LoadPictures(RoleModelPtr model, uint64_t serial) {
  std::string name = model->Name;
  engine::TexturePtr card = co_await RoleManager::Instance().GetRoleCardImage(name);
  if (serial != _serial) co_return;  // the card was reused meanwhile
  engine::Image* image = ImageAt(node(), "SeedImage");
  if (!card) DebugUtil::LogError("seed card picture of " + name + " could not be loaded");
  else if (image) image->SetSprite(card, RoleManager::Instance().FormatRoleAvatarSprite(name));
  if (model->Figure.empty()) co_return;
  std::shared_ptr<engine::SkeletonData> figure = co_await RoleManager::Instance().GetRoleFigure(name);
  if (serial != _serial || !figure) co_return;
  engine::Node* fig = node().Find("SeedFigure");
  if (!fig) co_return;
  auto* anim = fig->GetOrAddComponent<engine::SkeletonAnimation>();
  anim->SetData(figure);
  anim->Play("animation", true);
  engine::Vec2 size = image ? image->node().Size() : node().Size();
  // The larger ratio makes the figure cover the picture area in both directions. The card's own
  // size is used when there is no SeedImage.
  float s = std::max(size.x / kFigureWidth, size.y / kFigureHeight);
  fig->rect().localScale = {s, s};
  SetAlpha(Group(node(), "SeedFigure"), 1);
}

// With sureMatch set, TryMatch is skipped and the match always succeeds; otherwise a failed try is
// logged and ends here. MatchingRole has to come before the window opens, because MatchUiCtl looks
// up the pending match and completes it.
void SeedSlot::Match(bool sureMatch) {
  if (!Model) return;
  auto& matching = RoleMatchManager::Instance();
  if (!sureMatch && !matching.TryMatch(Model)) {
    LogEventManager::Instance().LogNormalEvent(LogEventType::MatchFailed, {{"role", Model->Name}});
    return;
  }
  LogEventManager::Instance().LogNormalEvent(LogEventType::MatchSuccess, {{"role", Model->Name}});
  matching.MatchingRole(Model);
  // The match window reads MatchedCount before it is raised: a first match offers only the
  // chat button.
  MatchUiCtl::Open(Model->Name);
  UserDataManager::LocalData().RoleData.MatchedCount += 1;
  UserDataManager::ForceStorageSave();
}

void SeedSlot::Cross() {
  if (Model) RoleMatchManager::Instance().Cross(Model);
}

void SeedSlot::OnClickProfile() {
  if (!Model) return;
  ProfileUiCtl::Open(Model->Name);
  MsgEventCenter::Instance().Send(EMessageSubject::HideSeedGuide);
}

// ---------------------------------------------------------------- dragging

void SeedSlot::OnPointerDown(engine::PointerEvent&) { MsgEventCenter::Instance().Send(EMessageSubject::HideSeedGuide); }

void SeedSlot::OnBeginDrag(engine::PointerEvent& e) {
  if (!_canDrag) return;
  _dragging = true;
  MsgEventCenter::Instance().Send(EMessageSubject::HideSeedGuide);
  // Both starting points are kept so that OnDrag can move the card by the pointer's offset; the
  // card would otherwise jump to centre itself under the pointer.
  _startPos = engine::UiSystem::Instance().WorldPosition(node());
  _startPointer = e.worldPosition;
  _currentPointer = e.worldPosition;
}

void SeedSlot::OnDrag(engine::PointerEvent& e) {
  if (!_canDrag || !_dragging || SeedsUiCtl::Clicked) return;
  _currentPointer = e.worldPosition;
  _newPos = _startPos + (_currentPointer - _startPointer);
  engine::UiSystem::Instance().SetWorldPosition(node(), _newPos);
  // Taken from where the card now is, so dragging back towards the centre lowers it again. The
  // visible tilt is a third of it: 30 degrees turn the card by 10.
  angle = AngleForWorldX(engine::UiSystem::Instance().WorldPosition(node()).x);
  node().rect().rotation = angle / 3;
  // SetAlpha clamps the negative value to 0, so one overlay shows at a time. Halfway to
  // kOverlayAngle on the right, Like gets 0.5, Cross gets 0 and the next card is asked to show by
  // 0.5.
  SetOverlays(-angle / kOverlayAngle, angle / kOverlayAngle);
  if (SeedSpawner* spawner = _spawner.get()) spawner->ShowNext(std::abs(angle / kOverlayAngle));
}

void SeedSlot::OnEndDrag(engine::PointerEvent&) {
  if (!_canDrag || SeedsUiCtl::Clicked) return;
  _dragging = false;
  if (std::abs(angle) < kSelectAngle) SnapBack();
  else Selected();
  _startPos = {};
  _startPointer = {};
}

// Plays a whole drag in one call with a made-up pointer event, so a key press passes the same
// checks as a real drag. The step has to carry the card to at least kSelectAngle, or it snaps
// back.
void SeedSlot::SwipeByKey(bool like) {
  auto& ui = engine::UiSystem::Instance();
  engine::PointerEvent e;
  e.worldPosition = ui.WorldPosition(node());
  e.position = e.pressPosition = ui.WorldToScreen(e.worldPosition);
  OnBeginDrag(e);
  e.worldPosition.x += like ? kKeySwipeWorldX : -kKeySwipeWorldX;
  e.position = ui.WorldToScreen(e.worldPosition);
  e.dragging = true;
  OnDrag(e);
  OnEndDrag(e);
}

void SeedSlot::SnapBack() {
  if (auto* like = Group(node(), "Like")) engine::FadeTo(like, 0, kSnapBackSeconds);
  if (auto* cross = Group(node(), "Cross")) engine::FadeTo(cross, 0, kSnapBackSeconds);
  engine::MoveLocal(&node(), originPos, kSnapBackSeconds);
  engine::RotateTo(&node(), 0, kSnapBackSeconds);
  // Cleared at once while the tweens still run, so a drag that ends without moving is not judged
  // by the old angle.
  angle = 0;
  // The card below shrinks back with it.
  if (SeedSpawner* spawner = _spawner.get())
    if (SeedSlot* next = spawner->SlotAt(1); next && next != this)
      engine::DoFloat(&next->node(), [next] { return next->Shown(); }, [next](float v) { next->SetShow(v); }, 0,
                      kSnapBackSeconds);
}

// Settles the swipe. The hit area and _canDrag are switched off so the departing card can't be
// dragged again, and the mask stays up until the completion callback hides it. The like or reject
// takes effect before the card has left the screen; only recycling waits for the flight to end.
void SeedSlot::Selected() {
  SetHitArea(false);
  SeedSpawner* spawner = _spawner.get();
  if (spawner) spawner->RemoveTop();
  SeedsUiCtl::ShowMask();
  _canDrag = false;
  bool like = angle < 0;
  if (Model)
    LogEventManager::Instance().LogNormalEvent(like ? LogEventType::LikeRole : LogEventType::DislikeRole,
                                               {{"type", "Swap"}, {"role", Model->Name}});
  if (like) Match(false);
  else Cross();
  // Counts swipes to either side, unlike MatchedCount, which rises only on a match. Match may have
  // saved already, but before this increment, so another save is needed.
  UserDataManager::LocalData().RoleData.MatchCount += 1;
  UserDataManager::ForceStorageSave();
  // Dividing by the scale factor turns pixels into the node's units: 1080 pixels at a factor of 2
  // are 540, plus the margin.
  float out = engine::UiSystem::Instance().ScreenWidth() / engine::UiSystem::Instance().ScaleFactor(node()) +
              SeedSpawner::kFlyOutMargin;
  engine::MoveAnchoredX(&node(), like ? out : -out, kSwipeOutSeconds)
      .OnComplete([card = node().handle(), spawner = _spawner] {
        // Card and spawner are held by handle, as either may be gone by the time the flight ends.
        if (SeedSpawner* s = spawner.get()) s->Recycle(card.get());
        MsgEventCenter::Instance().Send(EMessageSubject::RefreshSeedBottom);
        SeedsUiCtl::HideMask();
      });
}

}  // namespace solvane
