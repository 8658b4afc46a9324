/*
 * Carries one advert showing from opening to closing. OnOpenWindow stores the showing and starts
 * the countdown and, when no cached picture exists, a load, both bound to the window's lifetime.
 * Countdown reports a full run to AdMediation and EndShowing reports the close. Since the button,
 * the window's closing and its destruction all lead to EndShowing, _ended lets only the first of
 * them report.
 */
#include "client/services/ui/ad_player_ui_ctl.h"

#include <cmath>
#include <string>

#include "client/core/load_manager.h"
#include "client/core/ui_util.h"
#include "client/services/ad_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/task/awaitables.h"
#include "engine/ui/image.h"

namespace solvane {

namespace {
// A dim placeholder until the picture is there.
void ShowPicture(engine::Image& image, const engine::TexturePtr& picture, const std::string& name) {
  image.SetSprite(picture, picture ? name : std::string());
  image.color = picture ? engine::Color::White() : engine::Color{0.16f, 0.12f, 0.22f, 1.0f};
}
}  // namespace

void AdPlayerUiCtl::OnCreateWindow() {
  UiUtil::AddButtonListener(&node(), "CloseBtn", [this] { OnClickClose(); });
}

void AdPlayerUiCtl::OnOpenWindow(const UiArgs& objs) {
  node().SetAsLastSibling();
  // The pointer form of any_cast gives null for a wrong type instead of throwing, so a bad
  // argument leaves the previous showing untouched.
  if (objs.empty() || !std::any_cast<engine::AdShowing>(&objs[0])) {
    DebugUtil::LogError("AdPlayerUi opened without an advert");
    return;
  }
  EndShowing();  // a window reused for a new showing finishes the previous one first
  _showing = std::any_cast<engine::AdShowing>(objs[0]);
  _ended = false;
  // Rounded up to whole seconds: 4.2 counts down from 5. Zero or a negative length gives 0, and
  // Countdown then reports the end without waiting.
  _remaining = static_cast<int>(std::ceil(std::max(0.0, _showing.seconds)));
  UiUtil::SetText(&node(), "Caption", _showing.ad.caption);
  UiUtil::SetText(&node(), "KindText", _showing.format == engine::AdFormat::Rewarded ? "Rewarded video" : "Advertisement");
  engine::TexturePtr ready = ADManager::Exists() ? ADManager::Instance().CachedCreative(_showing.ad.picture) : nullptr;
  if (engine::Node* pic = node().Find("AdPicture"))
    if (auto* image = pic->GetComponent<engine::Image>()) ShowPicture(*image, ready, _showing.ad.picture);
  if (!ready) engine::SpawnBound(Lifetime(), LoadPicture(_showing.ad.picture), "advert picture");
  ShowCountdown();
  _countdown.Stop();
  _countdown = engine::SpawnBound(Lifetime(), Countdown(), "advert countdown");
}

engine::Task<void> AdPlayerUiCtl::LoadPicture(std::string address) {
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync(address);
  // The window may have been given another showing during the load; a late picture for the old
  // address is dropped.
  if (!picture || address != _showing.ad.picture) co_return;
  if (engine::Node* pic = node().Find("AdPicture"))
    if (auto* image = pic->GetComponent<engine::Image>()) ShowPicture(*image, picture, address);
}

void AdPlayerUiCtl::ShowCountdown() {
  const bool rewarded = _showing.format == engine::AdFormat::Rewarded;
  std::string text;
  if (_remaining > 0) text = (rewarded ? "Reward in " : "Close in ") + std::to_string(_remaining) + " s";
  else text = rewarded ? "Reward granted" : "";
  UiUtil::SetText(&node(), "CountdownText", text);
  UiUtil::SetActive(&node(), "Countdown", !text.empty());  // no empty pill once an interstitial can close
  UiUtil::SetActive(&node(), "CloseBtn", rewarded || _remaining <= 0);
}

engine::Task<void> AdPlayerUiCtl::Countdown() {
  while (_remaining > 0) {
    co_await engine::Delay(1.0);
    // Checked after the wait and before the decrement, so a showing closed meanwhile is not
    // reported as run to its end.
    if (_ended) co_return;
    --_remaining;
    ShowCountdown();
  }
  engine::AdMediation::Instance().CountdownFinished(_showing.showId);
}

void AdPlayerUiCtl::OnClickClose() {
  // The showing ends before the window closes, so the EndShowing call in OnCloseWindow finds it
  // already done.
  EndShowing();
  if (UiManager::Exists()) UiManager::Instance().CloseWindow(kWindowName, true);
}

void AdPlayerUiCtl::EndShowing() {
  if (_ended) return;
  // Set before Close is called, so a call that comes back into this method returns at once.
  _ended = true;
  _countdown.Stop();
  engine::AdMediation::Instance().Close(_showing.showId);
}

void AdPlayerUiCtl::OnCloseWindow(bool) { EndShowing(); }

void AdPlayerUiCtl::OnDestroy() {
  EndShowing();
  UiController::OnDestroy();
}

void InstallAdPresenter() {
  engine::AdMediation::Instance().SetPresenter([](const engine::AdShowing& showing) {
    if (!UiManager::Exists()) return false;
    UiBase* w = UiManager::Instance().OpenWindow(AdPlayerUiCtl::kWindowName, EUiType::PopupTip, EUiLayer::Effect, {},
                                                 UiArgs{showing});
    return w != nullptr && dynamic_cast<AdPlayerUiCtl*>(w) != nullptr;
  });
}

}  // namespace solvane
