/*
 * Keeps the ordered stack of character cards and moves cards between it and the object pool.
 * _models and _slots are parallel lists, so each insertion or removal has to touch both at the
 * same index. Cards join through MakeCard, leave through RemoveTop while still on screen, and are
 * pooled by Recycle once their flight ends. AutoSelectSeed and RespawnLast raise the screen's mask
 * and lower it when their animation completes.
 */
#include "client/characters/ui/seed_spawner.h"

#include "client/characters/role_match_manager.h"
#include "client/characters/ui/seed_slot.h"
#include "client/characters/ui/seeds_ui_ctl.h"
#include "client/core/debug_util.h"
#include "client/core/pool_manager.h"
#include "client/services/log_event_manager.h"
#include "engine/tween/node_tweens.h"
#include "engine/ui/ui_system.h"

namespace solvane {

namespace {
// How far a card flies to leave the screen: the canvas width (in the card's canvas units)
// plus a margin, so it is gone whatever the device.
float FlyOutDistance(const engine::Node& card) {
  // With a screen width of 1080 and a scale factor of 2 the distance is 540 + 200 = 740 canvas
  // units.
  auto& ui = engine::UiSystem::Instance();
  return ui.ScreenWidth() / ui.ScaleFactor(card) + SeedSpawner::kFlyOutMargin;
}
}  // namespace

void SeedSpawner::Start() { _subs.Add(EMessageSubject::AutoSelectSeed, this, &SeedSpawner::AutoSelectResponse); }

void SeedSpawner::OnDestroy() { _subs.RemoveAll(); }

engine::Node* SeedSpawner::Template() const { return node().FindChild("SeedSlot"); }

// Null also when the handle's card no longer exists, so callers test the result even for an index
// below Count.
SeedSlot* SeedSpawner::SlotAt(size_t i) const { return i < _slots.size() ? _slots[i].get() : nullptr; }

void SeedSpawner::Spawn(const std::vector<RoleModelPtr>& roleModels) {
  if (roleModels.empty()) return;
  // SpawnSeed works out first and second from the current size, so the old stack must be emptied
  // before the loop.
  RemoveAll();
  for (const RoleModelPtr& model : roleModels) SpawnSeed(model);
}

// Sets up a card but does not list it; the caller adds it to _slots and _models.
SeedSlot* SeedSpawner::MakeCard(RoleModelPtr model, bool first, bool second) {
  engine::Node* templ = Template();
  if (!templ) {
    DebugUtil::LogError("SeedSpawner: the card template \"SeedSlot\" is missing");
    return nullptr;
  }
  engine::Node* card = PoolManager::Instance().PopPool(templ, &node());
  if (!card) return nullptr;
  // Index 1 is just after the template, so each new card is drawn below those made before it.
  card->SetSiblingIndex(1);
  auto* slot = card->GetOrAddComponent<SeedSlot>();
  slot->InitSeed(std::move(model), this, first, second);
  return slot;
}

SeedSlot* SeedSpawner::SpawnSeed(RoleModelPtr model) {
  // Judged before the card is listed: size 0 makes it the top card, size 1 the second.
  SeedSlot* slot = MakeCard(model, _slots.empty(), _slots.size() == 1);
  if (!slot) return nullptr;
  slot->SetCanDrag(true);
  _models.push_back(std::move(model));
  _slots.push_back(slot->HandleAs<SeedSlot>());
  return slot;
}

SeedSlot* SeedSpawner::InsertSeed(RoleModelPtr model, bool last) {
  size_t count = _slots.size();
  // In a stack of three, `last` inserts at index 2 and pushes the old bottom card to 3; otherwise
  // the new card goes to index 3. An empty stack gives 0 either way.
  size_t at = last ? (count > 0 ? count - 1 : 0) : count;
  bool first = last || count == 0;
  SeedSlot* slot = MakeCard(model, first, count == 2);
  if (!slot) return nullptr;
  slot->SetCanDrag(true);
  _models.insert(_models.begin() + static_cast<std::ptrdiff_t>(at), std::move(model));
  _slots.insert(_slots.begin() + static_cast<std::ptrdiff_t>(at), slot->HandleAs<SeedSlot>());
  return slot;
}

// Inserts the card near the bottom first, then moves it to the front of both lists and swings it
// in. Input stays masked and the card undraggable until the turn completes.
void SeedSpawner::RespawnLast(RoleModelPtr model) {
  if (!model) return;
  SeedSlot* slot = InsertSeed(model, true);
  if (!slot) return;
  SeedsUiCtl::ShowMask();
  RoleMatchManager::Instance().BackLastRole(model);
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshSeedBottom);

  // To the top of the stack, drawn above every other card.
  for (size_t i = 0; i < _slots.size(); ++i)
    if (_slots[i].get() == slot) {
      _slots.erase(_slots.begin() + static_cast<std::ptrdiff_t>(i));
      _models.erase(_models.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  _slots.insert(_slots.begin(), slot->HandleAs<SeedSlot>());
  _models.insert(_models.begin(), model);
  // The former top card is now second and must shrink to the waiting state.
  if (SeedSlot* below = SlotAt(1)) below->SetShow(0);
  engine::Node& card = slot->node();
  card.SetAsLastSibling();
  slot->SetCanDrag(false);
  slot->SetShow(1);
  card.rect().rotation = kAutoSelectAngle;
  // The margin cancels out, so the card starts exactly one canvas width to the left: -(540 + 200)
  // + 200 = -540.
  card.rect().anchoredPosition.x = -FlyOutDistance(card) + kFlyOutMargin;
  engine::MoveAnchoredX(&card, 0, kRewindSeconds);
  // Move and turn last equally long, so one completion callback serves both.
  engine::RotateTo(&card, 0, kRewindSeconds).OnComplete([h = slot->HandleAs<SeedSlot>()] {
    SeedsUiCtl::HideMask();
    if (SeedSlot* s = h.get()) s->SetCanDrag(true);
  });
}

void SeedSpawner::Recycle(engine::Node* card) {
  if (!card) return;
  // Tweens are stopped before pooling, or they would go on moving the card after its next use
  // begins.
  engine::KillTweens(card);
  PoolManager::Instance().PushPool(card);
}

// Covers only listed cards; one already flying out has left _slots and is recycled by its own
// callback.
void SeedSpawner::RemoveAll() {
  for (auto& h : _slots)
    if (SeedSlot* s = h.get()) Recycle(&s->node());
  _slots.clear();
  _models.clear();
}

void SeedSpawner::RemoveTop() {
  if (_slots.empty()) return;
  _slots.erase(_slots.begin());
  _models.erase(_models.begin());
  if (SeedSlot* top = SlotAt(0)) top->SetShow(1);
  // The card coming up behind it starts small and hidden, ready to grow with the next drag.
  if (SeedSlot* next = SlotAt(1)) next->SetShow(0);
}

void SeedSpawner::ShowNext(float amount) {
  // Halved because a drag can pass kOverlayAngle: at 45 degrees the amount is 1 and the card half
  // grown, and as the angle stays under 90 it never exceeds full size.
  if (_slots.size() > 1)
    if (SeedSlot* second = SlotAt(1)) second->SetShow(amount * 0.5f);
}

void SeedSpawner::AutoSelectResponse(const MsgParams& param) {
  std::optional<bool> like = Param<bool>(param, 0);
  if (!like) {
    DebugUtil::LogError("AutoSelectSeed without its like flag");
    return;
  }
  // The second parameter is optional and defaults to an ordinary like that asks the matching
  // service.
  AutoSelectSeed(*like, Param<bool>(param, 1).value_or(false));
}

// The button counterpart of a swipe. Unlike SeedSlot::Selected, it runs Match or Cross only when
// the card has flown out.
void SeedSpawner::AutoSelectSeed(bool like, bool sureMatch) {
  SeedSlot* top = Top();
  if (!top) return;
  // Top must be fetched before this call, after which SlotAt(0) is the next card.
  RemoveTop();
  SeedsUiCtl::ShowMask();
  top->SetCanDrag(false);
  top->SetHitArea(false);
  engine::Node& card = top->node();
  float out = FlyOutDistance(card);
  engine::MoveAnchoredX(&card, like ? out : -out, kAutoSelectSeconds);
  if (top->Model)
    LogEventManager::Instance().LogNormalEvent(like ? LogEventType::LikeRole : LogEventType::DislikeRole,
                                               {{"type", "Button"}, {"role", top->Model->Name}});
  engine::RotateTo(&card, like ? -kAutoSelectAngle : kAutoSelectAngle, kAutoSelectSeconds)
      .OnComplete([h = top->HandleAs<SeedSlot>(), self = HandleAs<SeedSpawner>(), like, sureMatch] {
        if (SeedSlot* s = h.get()) {
          // Match and Cross read the slot's Model, so they must run before the card returns to the
          // pool, where InitSeed could give it another character.
          if (like) s->Match(sureMatch);
          else s->Cross();
          if (SeedSpawner* sp = self.get()) sp->Recycle(&s->node());
        }
        SeedsUiCtl::HideMask();
        MsgEventCenter::Instance().Send(EMessageSubject::RefreshSeedBottom);
      });
}

}  // namespace solvane
