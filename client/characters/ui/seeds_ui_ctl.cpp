/*
 * Ties the seeds screen's buttons, arrow keys and messages to the card stack, the matching service
 * and the player's gems. Like, reject and quick match don't touch a card themselves: they send
 * AutoSelectSeed, and the stack moves its top card. RefreshBottom derives the bottom area from the
 * matching service's seed list, not from the cards on screen, so it has to run after a change to
 * that list, the price step or the last role. The button handlers return at once while Clicked is
 * set.
 */
#include "client/characters/ui/seeds_ui_ctl.h"

#include "client/characters/role_match_manager.h"
#include "client/characters/ui/seed_slot.h"
#include "client/characters/ui/seed_spawner.h"
#include "client/core/debug_util.h"
#include "client/core/timer_manager.h"
#include "client/core/ui_util.h"
#include "client/core/util.h"
#include "client/data/user_data_manager.h"
#include "client/services/ad_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/window_openers.h"
#include "engine/ui/button.h"

namespace solvane {

bool SeedsUiCtl::Clicked = false;

namespace {
RoleData& Roles() { return UserDataManager::LocalData().RoleData; }

SeedsUiCtl* OpenScreen() {
  if (!UiManager::Exists()) return nullptr;
  return UiManager::Instance().GetOpenedWindow<SeedsUiCtl>();
}
}  // namespace

void SeedsUiCtl::ShowMask() {
  Clicked = true;
  if (SeedsUiCtl* s = OpenScreen()) s->SetMaskShown(true);
}

void SeedsUiCtl::HideMask() {
  Clicked = false;
  if (SeedsUiCtl* s = OpenScreen()) s->SetMaskShown(false);
}

void SeedsUiCtl::SetMaskShown(bool on) { UiUtil::SetActive(&node(), "SeedMask", on); }

void SeedsUiCtl::OnCreateWindow() {
  Clicked = false;
  SetMaskShown(false);
  UiUtil::SetText(&node(), "MatchBtn/PriceText", kQuickMatchPrice);
  UiUtil::SetText(&node(), "BackBtn/PriceText", kQuickMatchPrice);
  auto& matching = RoleMatchManager::Instance();
  ShowGuide(!matching.GetCurrentSeedList().empty());
  if (engine::Node* holder = node().Find("SeedSpawner")) {
    auto* spawner = holder->GetOrAddComponent<SeedSpawner>();
    _spawner = spawner->HandleAs<SeedSpawner>();
    spawner->Spawn(matching.GetCurrentSeedList());
  } else {
    DebugUtil::LogError("SeedsUi: no \"SeedSpawner\" node");
  }
  BindEvent("CrossBtn", nullptr, [this](engine::Node*) { OnClickDisLike(); });
  BindEvent("LikeBtn", nullptr, [this](engine::Node*) { OnClickLike(); });
  BindEvent("MatchBtn", nullptr, [this](engine::Node*) { OnClickMatch(); });
  BindEvent("BackBtn", nullptr, [this](engine::Node*) { OnClickLast(); });
  BindEvent("GemBtn", nullptr, [this](engine::Node*) { OnClickGemRecoverProfile(); });
  BindEvent("RestoreBtn", nullptr, [this](engine::Node*) { OnClickGemRestoreProfiles(); });
  RefreshBottom();
  _subs.Add(EMessageSubject::RefreshSeedBottom, this, &SeedsUiCtl::RefreshBottomResponse);
  _subs.Add(EMessageSubject::RefreshSeedGuide, this, &SeedsUiCtl::RefreshGuideResponse);
  _subs.Add(EMessageSubject::HideSeedGuide, this, &SeedsUiCtl::HideGuideResponse);
  _subs.Add(EMessageSubject::AdRewardStart, this, &SeedsUiCtl::CloseWaiting);
  _subs.Add(EMessageSubject::AdRewardNotAvailable, this, &SeedsUiCtl::CloseWaiting);
  _subs.Add(EMessageSubject::AdRewardComplete, this, &SeedsUiCtl::AdRewardComplete);
}

// Claims a plain Left or Right even when no card can be swiped, so true means that the key was
// taken, not that a swipe happened. With Ctrl, Alt or Shift held the key is refused.
bool SeedsUiCtl::OnWindowKey(const engine::InputEvent& e) {
  if (e.key != "Left" && e.key != "Right") return false;
  if (e.ctrl || e.alt || e.shift) return false;
  SeedSpawner* spawner = Spawner();
  SeedSlot* top = spawner ? spawner->Top() : nullptr;
  // SwipeByKey plays a whole drag on the card, so it must not start while a pointer drag is using
  // the same state, while Clicked blocks the screen, or on an empty or locked card.
  if (!Clicked && top && !top->IsEmpty() && top->CanDrag() && !top->IsDragging()) top->SwipeByKey(e.key == "Right");
  return true;
}

void SeedsUiCtl::OnCloseWindow(bool destroy) {
  // A close without destroy keeps the subscriptions and timers, so the window still follows seed
  // messages. On destroy both go; the timers are held by the manager under fixed names and have to
  // be removed by name.
  if (!destroy) return;
  _subs.RemoveAll();
  if (TimerManager::Exists()) {
    TimerManager::Instance().Remove(kGuideDelayTimer);
    TimerManager::Instance().Remove(kGuideTimer);
  }
  Clicked = false;
}

SeedSpawner* SeedsUiCtl::Spawner() const { return _spawner.get(); }

bool SeedsUiCtl::GuideShown() const {
  engine::Node* guide = node().Find("SeedGuide");
  return guide && guide->activeSelf();
}

void SeedsUiCtl::ShowGuide(bool on) { UiUtil::SetActive(&node(), "SeedGuide", on); }

// ---------------------------------------------------------------- bottom area

void SeedsUiCtl::RefreshBottom() {
  auto& matching = RoleMatchManager::Instance();
  bool empty = matching.GetCurrentSeedList().empty();
  UiUtil::SetActive(&node(), "ButtonGrid", !empty);
  UiUtil::SetActive(&node(), "OutProfile", empty);
  if (engine::Node* back = node().Find("BackBtn"))
    if (auto* button = back->GetComponent<engine::Button>()) button->SetInteractable(!empty && matching.GetLastRole());
  // The price the next purchase will charge. At index -1 that is the first step, as at 0.
  if (const SeedPriceModel* step = matching.GetSeedRecoverPriceModel(Roles().ProfileRecoverIndex))
    UiUtil::SetText(&node(), "GemBtn/Price/PriceText", step->Price);
  bool remaining = matching.CheckSeedPool();
  UiUtil::SetActive(&node(), "New", remaining);
  UiUtil::SetActive(&node(), "None", !remaining);
  // Running out of cards also forgets the last role, so OnClickLast can't bring back a card from
  // before the stack ran out.
  if (empty) {
    matching.ClearLastRole();
    ShowGuide(false);
  }
}

void SeedsUiCtl::RefreshBottomResponse(const MsgParams& param) {
  // The message may carry a new list, which replaces the stack; without one just the bottom area
  // is refreshed. RefreshBottom reads the matching service's list, not this one, so the service
  // must be up to date before the message is sent.
  if (auto seeds = Param<std::vector<RoleModelPtr>>(param, 0))
    if (SeedSpawner* spawner = _spawner.get()) spawner->Spawn(*seeds);
  RefreshBottom();
}

// ---------------------------------------------------------------- guide

void SeedsUiCtl::RefreshGuideResponse(const MsgParams&) {
  auto& timers = TimerManager::Instance();
  // Dropping the running guide timer makes a new message restart the wait, so the hint follows a
  // pause.
  timers.Remove(kGuideTimer);
  if (RoleMatchManager::Instance().GetCurrentSeedList().empty()) {
    ShowGuide(false);
    return;
  }
  // The two timers follow each other: the first callback registers the second, whose callback
  // shows the guide. They capture a handle, not `this`, because the screen may be gone when they
  // fire, and the list is tested again because the stack may have run empty during the wait.
  auto self = HandleAs<SeedsUiCtl>();
  timers.ResisterTimerEvent(kGuideDelayTimer, kGuideDelay, nullptr, [self](float) {
    TimerManager::Instance().ResisterTimerEvent(kGuideTimer, kGuideSeconds, nullptr, [self](float) {
      SeedsUiCtl* screen = self.get();
      if (screen && !RoleMatchManager::Instance().GetCurrentSeedList().empty()) screen->ShowGuide(true);
    }, kGuideSeconds, true);
  }, 0, true);
}

void SeedsUiCtl::HideGuideResponse(const MsgParams&) {
  TimerManager::Instance().Remove(kGuideTimer);
  ShowGuide(false);
}

// ---------------------------------------------------------------- buttons

void SeedsUiCtl::OnClickDisLike() {
  if (Clicked) return;
  MsgEventCenter::Instance().Send(EMessageSubject::AutoSelectSeed, false);
  RefreshBottom();
  ShowGuide(false);
}

void SeedsUiCtl::OnClickLike() {
  if (Clicked) return;
  MsgEventCenter::Instance().Send(EMessageSubject::AutoSelectSeed, true);
  RefreshBottom();
  ShowGuide(false);
}

void SeedsUiCtl::OnClickMatch() {
  if (Clicked) return;
  auto& matching = RoleMatchManager::Instance();
  // front() needs a non-empty list. The event is logged before the card and gem checks, so it
  // counts presses and not completed matches.
  if (!matching.MatchingRoles().empty())
    LogEventManager::Instance().LogNormalEvent(LogEventType::ClickQuickMatch,
                                               {{"role", matching.MatchingRoles().front().RoleName}});
  SeedSpawner* spawner = _spawner.get();
  // Without a card there is nothing to match: charge nothing.
  if (!spawner || spawner->Count() == 0) {
    ShowGuide(false);
    return;
  }
  auto& user = UserInfoManager::Instance();
  if (user.CheckGem(kQuickMatchPrice)) {
    user.UseGem(kQuickMatchPrice, true);
    // The second true is sureMatch: having paid, the player gets the match without the matching
    // service being asked.
    MsgEventCenter::Instance().Send(EMessageSubject::AutoSelectSeed, MsgParams{true, true});
    RefreshBottom();
  } else {
    OpenShopWithBack();
  }
  ShowGuide(false);
}

void SeedsUiCtl::OnClickLast() {
  if (Clicked) return;
  RoleModelPtr last = RoleMatchManager::Instance().GetLastRole();
  if (!last) return;
  LogEventManager::Instance().LogNormalEvent(LogEventType::ClickRoleBack, {{"role", last->Name}});
  if (SeedSpawner* spawner = _spawner.get()) spawner->RespawnLast(last);
  ShowGuide(false);
}

void SeedsUiCtl::OnClickGemRecoverProfile() {
  if (Clicked) return;
  auto& matching = RoleMatchManager::Instance();
  if (!matching.CheckSeedPool()) return;
  RoleData& roles = Roles();
  // Looked up before the index moves on, so the price checked and the price charged come from the
  // same step.
  const SeedPriceModel* step = matching.GetSeedRecoverPriceModel(roles.ProfileRecoverIndex);
  if (!step) return;
  auto& user = UserInfoManager::Instance();
  if (!user.CheckGem(step->Price)) {
    OpenShopWithBack();
    return;
  }
  // The card first: the price is charged only for a card actually dealt.
  if (matching.AddNewSeeds(1) == 0) {
    DebugUtil::LogError("no character is left to deal a new profile from; nothing is charged");
    return;
  }
  user.UseGem(step->Price, true);
  roles.ProfileRecoverIndex += 1;
  int seconds = 0;
  // The wait comes from the step after the purchase: buying at index 2 charges step 2, stores
  // index 3 and takes step 3's RecoverSeconds. With no such step the wait is 0 and the refresh
  // time is now.
  if (const SeedPriceModel* next = matching.GetSeedRecoverPriceModel(roles.ProfileRecoverIndex))
    seconds = next->RecoverSeconds();
  roles.SeedRefreshTime =
      Util::FormatLocalTime(engine::WallClock::ToLocal(engine::WallClock::UtcNow() + std::chrono::seconds(seconds)));
  UserDataManager::ForceStorageSave();
  RefreshBottom();  // the next purchase's price
}

void SeedsUiCtl::OnClickGemRestoreProfiles() {
  if (Clicked) return;
  auto& matching = RoleMatchManager::Instance();
  if (!matching.CheckSeedPool()) {
    OpenShopWithBack();
    return;
  }
  // The whole batch is dealt at once, so the stored refresh time is emptied first.
  Roles().SeedRefreshTime.clear();
  matching.AddNewSeeds(RoleMatchManager::kSeedBatch);
}

void SeedsUiCtl::OnClickAdAddProfile() {
  if (Clicked) return;
  if (!RoleMatchManager::Instance().CheckSeedPool()) return;
  ADManager::Instance().ShowRewardedVideo(kAdPlacement);
}

void SeedsUiCtl::CloseWaiting(const MsgParams&) { UiManager::Instance().CloseWindow("WaitingUi", false); }

void SeedsUiCtl::AdRewardComplete(const MsgParams&) {}

}  // namespace solvane
