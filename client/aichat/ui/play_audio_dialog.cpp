/*
 * Keeps one dialog reachable through a static handle and passes a stored continuation from
 * showDialog to the Continue button. Awake claims the handle and starts the dialog invisible and
 * untouchable; the static calls then act on whichever instance holds it, and OnDestroy gives it
 * up.
 */
#include "client/aichat/ui/play_audio_dialog.h"

#include "client/core/debug_util.h"
#include "client/core/ui_util.h"
#include "engine/scene/handle.h"
#include "engine/scene/node.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"

namespace solvane {
namespace {
engine::Handle<PlayAudioDialog>& Slot() {
  static engine::Handle<PlayAudioDialog> slot;
  return slot;
}
}  // namespace

PlayAudioDialog* PlayAudioDialog::Instance() { return Slot().get(); }

void PlayAudioDialog::Awake() {
  // A later instance does not displace one that is still alive.
  if (!Slot().get()) Slot() = HandleAs<PlayAudioDialog>();
  if (auto* g = node().GetOrAddComponent<engine::CanvasGroup>()) {
    g->alpha = 0;
    g->interactable = false;
    g->blocksRaycasts = false;
  }
  // The listeners capture a handle rather than this, so a tap after the dialog is gone does
  // nothing.
  auto h = HandleAs<PlayAudioDialog>();
  UiUtil::AddButtonListener(&node(), "ContentImage/CloseButton", [h] {
    if (PlayAudioDialog* d = h.get()) d->close();
  });
  UiUtil::AddButtonListener(&node(), "ContentImage/ContinueButton", [h] {
    PlayAudioDialog* d = h.get();
    if (!d) return;
    d->close();
    // The continuation is moved out and the member emptied before it runs, so it runs once per
    // showDialog and may itself call showDialog without its new continuation being wiped.
    std::function<void()> next = std::move(d->_callBack);
    d->_callBack = {};
    if (next) next();
  });
}

void PlayAudioDialog::OnDestroy() {
  if (Slot().get() == this) Slot() = {};
}

bool PlayAudioDialog::showDialog(std::function<void()> onContinue) {
  PlayAudioDialog* d = Instance();
  if (!d) return false;
  DebugUtil::Log("PlayAudioDialog showDialog *****");
  d->_callBack = std::move(onContinue);
  d->show();
  return true;
}

void PlayAudioDialog::dissDialog() {
  if (PlayAudioDialog* d = Instance()) d->close();
}

void PlayAudioDialog::show() {
  DebugUtil::Log("PlayAudioDialog show *****");
  _shown = true;
  auto* g = node().GetOrAddComponent<engine::CanvasGroup>();
  g->interactable = true;
  g->blocksRaycasts = true;
  engine::FadeTo(g, 1, kFadeSeconds);
}

void PlayAudioDialog::close() {
  _shown = false;
  auto* g = node().GetOrAddComponent<engine::CanvasGroup>();
  // Touches are cut off at once, not when the fade ends, so the fading buttons take no second tap.
  g->interactable = false;
  g->blocksRaycasts = false;
  engine::FadeTo(g, 0, kFadeSeconds);
}

}  // namespace solvane
