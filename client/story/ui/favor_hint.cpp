/*
 * Plays the favor banner as a chain: InitHint starts the fade-in, the end of the text's rise leads
 * to Hold, and the end of a fade-out leads to Finish, which resets the nodes and runs the
 * callback. Hold and Finish carry the number of their run, so a completion left over from a
 * stopped banner does nothing.
 */
#include "client/story/ui/favor_hint.h"

#include "client/core/ui_util.h"
#include "engine/scene/node.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"

namespace solvane {

namespace {
const engine::Vec2 kHeartsStart{-10, 200};
const engine::Vec2 kHeartsEnd{0, 200};
const engine::Vec2 kTextStart{0, -200};
const engine::Vec2 kTextEnd{0, -100};
}  // namespace

std::string FavorHint::HintText(const std::string& roleName, bool fromMate) {
  return fromMate ? roleName + " likes your answer" : "You like " + roleName + "'s answer";
}

engine::CanvasGroup* FavorHint::Group(const char* child) const {
  engine::Node* n = node().Find(child);
  return n ? n->GetComponent<engine::CanvasGroup>() : nullptr;
}

// Tweens are killed first, since one still running would overwrite the start values set below.
void FavorHint::Reset() {
  for (const char* child : {"HintBg", "Hearts", "FavorImprove", "ImproveText"})
    if (engine::Node* n = node().Find(child)) engine::KillTweens(n);
  UiUtil::SetActive(&node(), "HintBg", false);
  for (const char* child : {"HintBg", "Hearts", "FavorImprove"})
    if (engine::CanvasGroup* g = Group(child)) {
      engine::KillTweens(&g->node());
      g->alpha = 0;
    }
  if (engine::Node* hearts = node().Find("Hearts")) hearts->SetLocalPosition(kHeartsStart);
  if (engine::Node* text = node().Find("ImproveText")) text->SetLocalPosition(kTextStart);
}

void FavorHint::InitHint(const std::string& roleName, bool fromMate, std::function<void()> cb) {
  if (_running) {
    // The stopped banner's follow-up (the bar, the reward window) happens now.
    _running = false;
    if (auto pending = std::move(_callback)) pending();
  }
  // If run 1 is stopped during its hold, a late Finish(1) finds _run at 2 and returns.
  const unsigned run = ++_run;
  UiUtil::SetText(&node(), "ImproveText", HintText(roleName, fromMate));
  Reset();
  _callback = std::move(cb);
  _running = true;
  // Must follow Reset, which switches the panel off.
  UiUtil::SetActive(&node(), "HintBg", true);
  // The panel never shows empty: it fades in with its hearts and its text.
  auto self = HandleAs<FavorHint>();
  auto hold = [self, run] {
    if (FavorHint* h = self.get()) h->Hold(run);
  };
  for (const char* child : {"HintBg", "Hearts", "FavorImprove"})
    if (engine::CanvasGroup* g = Group(child)) engine::FadeTo(g, 1, kFadeInSeconds);
  if (engine::Node* hearts = node().Find("Hearts")) engine::MoveLocal(hearts, kHeartsEnd, kFadeInSeconds);
  // All fade-in tweens last equally long, so this one can stand for them; without the text node
  // Hold follows at once and the callback is still reached.
  if (engine::Node* text = node().Find("ImproveText")) engine::MoveLocal(text, kTextEnd, kFadeInSeconds).OnComplete(hold);
  else hold();
}

void FavorHint::Hold(unsigned run) {
  if (run != _run || !_running) return;
  auto self = HandleAs<FavorHint>();
  auto finish = [self, run] {
    if (FavorHint* h = self.get()) h->Finish(run);
  };
  // Shown for kHoldSeconds, then all of it fades out together.
  bool waiting = false;
  for (const char* child : {"HintBg", "Hearts", "FavorImprove"})
    if (engine::CanvasGroup* g = Group(child)) {
      // The delay is the hold: 0.4 + 1.2 + 0.4 makes 2 seconds for a whole run.
      auto fade = engine::FadeTo(g, 0, kFadeOutSeconds).SetDelay(kHoldSeconds);
      // Only the first group found reports the end.
      if (!waiting) fade.OnComplete(finish);
      waiting = true;
    }
  if (!waiting) finish();
}

void FavorHint::Finish(unsigned run) {
  if (run != _run || !_running) return;
  // Cleared before the callback, so a banner started from it is not taken for an interruption.
  _running = false;
  Reset();
  if (auto cb = std::move(_callback)) cb();
}

}  // namespace solvane
