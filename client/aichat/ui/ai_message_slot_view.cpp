/*
 * Fills and runs one recycled message bubble of the AI chat. Awake wires the controls once;
 * InitMessage then resets the slot for each entry and schedules a short delayed step that settles
 * the voice control and brings in the thought button. The screen calls SetVersion and
 * SetMenuButton after InitMessage, which resets both. Pointer events feed three outcomes: a long
 * press timed in Update, a sideways version swipe, or a drag handed on to the enclosing list.
 * Disabling the slot drops the delayed step and the gesture under way.
 */
#include "client/aichat/ui/ai_message_slot_view.h"

#include <algorithm>
#include <cmath>

#include "client/aichat/ai_message_format.h"
#include "client/aichat/audio_manager.h"
#include "client/aichat/ui/play_audio_dialog.h"
#include "client/aichat/ui/play_pause_btn.h"
#include "client/core/app_config.h"
#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "client/ui/message_copy_menu.h"
#include "engine/core/time.h"
#include "engine/task/tasks.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace solvane {
namespace {

engine::Text* TextAt(engine::Node* root, const char* path) {
  engine::Node* n = root ? root->Find(path) : nullptr;
  return n ? n->GetComponent<engine::Text>() : nullptr;
}

engine::CanvasGroup* GroupOf(engine::Node* n) { return n ? n->GetOrAddComponent<engine::CanvasGroup>() : nullptr; }

// Ends the tweens on the node first; a fade still running from an earlier message would otherwise
// overwrite the alpha set here.
void SetGroup(engine::CanvasGroup* g, float alpha, bool interactive) {
  if (!g) return;
  engine::KillTweens(&g->node());
  g->alpha = alpha;
  g->interactable = interactive;
  g->blocksRaycasts = interactive;
}

// The action is taken by value, so the coroutine frame owns it during the wait. Stopping the task
// before the delay is over means the action does not run.
engine::Task<void> AfterDelay(float seconds, std::function<void()> action) {
  co_await engine::Delay(seconds);
  action();
}

}  // namespace

void AIMessageSlotView::Awake() {
  // Listeners and voice callbacks keep a handle, since they may be called after the slot is
  // destroyed.
  auto h = HandleAs<AIMessageSlotView>();
  UiUtil::AddButtonListener(&node(), "ThoughtButton", [h] {
    if (auto* s = h.get()) s->ToggleThought();
  });
  UiUtil::AddButtonListener(&node(), "ThoughtBG", [h] {
    if (auto* s = h.get()) s->ToggleThought();
  });
  // Regenerating goes out as a global message, not through _actions, so it works without
  // SetActions.
  UiUtil::AddButtonListener(&node(), "Regenerate", [] { MsgEventCenter::Instance().Send(EMessageSubject::ReGenerateAIMessage); });
  // The bubble takes presses (drags still scroll the list) so a long press or a secondary
  // click on it offers Copy.
  if (engine::Node* bubble = Child("BubbleBg"))
    if (auto* img = bubble->GetComponent<engine::Image>()) img->raycastTarget = true;
  UiUtil::AddButtonListener(&node(), "VersionBar/PrevVersion", [h] {
    if (auto* s = h.get(); s && s->_actions.stepVersion) s->_actions.stepVersion(-1);
  });
  UiUtil::AddButtonListener(&node(), "VersionBar/NextVersion", [h] {
    if (auto* s = h.get(); s && s->_actions.stepVersion) s->_actions.stepVersion(1);
  });
  UiUtil::AddButtonListener(&node(), "MenuButton", [h] {
    if (auto* s = h.get(); s && s->_actions.openMenu) s->_actions.openMenu();
  });
  if (engine::Node* play = Child("SoundBG/PlayButton")) {
    play->GetOrAddComponent<PlayPauseBtn>();
    UiUtil::AddButtonListener(play, "", [h] {
      if (auto* s = h.get()) s->OnClickPlayBtn();
    });
  }
  // The voice line reports its state through this callback, which is how the play button follows
  // playback.
  _voice.SetButtonState = [h](int state) {
    if (auto* s = h.get()) s->updatePlayBtn(state);
  };
  _voice.ShowFirstUseDialog = [](std::function<void()> go) { return PlayAudioDialog::showDialog(std::move(go)); };
}

void AIMessageSlotView::InitMessage(const std::string& roleName, const std::string& message, const std::string& thoughts,
                                    bool isWaiting, int index, int historyCount, const std::string& speaker) {
  // A step still pending from the previous entry carries that entry's flags and would show its
  // voice control or thought button on this one.
  _delayed.Stop();
  // With five entries, index 4 is the newest and index 2 the third-newest.
  const bool newest = historyCount == index + 1;
  const bool thirdNewest = historyCount == index + 3;

  // 1. The name line.
  if (engine::Text* name = TextAt(&node(), "RoleNameText")) {
    name->SetText(roleName);
    if (engine::Node* bg = Child("NameBG")) bg->SetSize({name->PreferredWidth() + 200, bg->Size().y});
  }
  // 2–4. Voice, the action part and the duration label.
  _voice.Speaker = speaker;
  // The split separates what is displayed from what is read aloud; the duration below is worked
  // out from the spoken part only.
  ActionSplit split = SplitActionPart(message);
  _voice.Spoken = split.spoken;
  engine::Text* text = TextAt(&node(), "MessageText");
  if (text) text->SetText(split.shown);
  node().GetOrAddComponent<MessageCopyMenu>()->SetText(isWaiting ? std::string() : engine::StripRichText(split.shown));
  if (engine::Text* dur = TextAt(&node(), "DurText")) dur->SetText(std::to_string(VoiceDurationSeconds(split.spoken)));
  // 5. Typing.
  UiUtil::SetActive(&node(), "TypingAnimate", isWaiting);
  _typingClock = 0;
  // 6. The voice control: shown only with voice on, for a finished reply of a voiced character.
  const bool voiced = AppConfig::Current().VoiceEnabled && !speaker.empty() && !isWaiting && Child("SoundBG");
  _voiceShown = voiced;
  if (engine::Node* play = Child("SoundBG/PlayButton"))
    if (auto* b = play->GetComponent<PlayPauseBtn>()) b->setState(0);
  // 7. The thought bubble.
  engine::Node* thoughtButton = Child("ThoughtButton");
  engine::Node* thoughtBg = Child("ThoughtBG");
  const bool showThought = thoughtButton && thoughtBg && newest && !isWaiting && !thoughts.empty();
  if (thoughtButton && thoughtBg) {
    // Both thought parts start invisible and untouchable for every entry, as a recycled slot may
    // still have them open. The button's scale is reset after SetGroup has ended its tweens, so a
    // running pop-in does not change it again.
    SetGroup(GroupOf(thoughtButton), 0, false);
    SetGroup(GroupOf(thoughtBg), 0, false);
    thoughtButton->rect().localScale = {1, 1};
    engine::Text* thoughtText = TextAt(thoughtBg, "ThoughtText");
    if (thoughtText) thoughtText->SetText(thoughts);
    if (showThought && thoughtText) thoughtBg->SetSize({thoughtBg->Size().x, thoughtText->PreferredHeight() + 200});
  }
  // 8. Regenerate; the version bar and the menu button wait for the screen.
  UiUtil::SetActive(&node(), "Regenerate", newest && !isWaiting);
  // Also sets the version count back to 1, so a recycled slot does not take swipes for the
  // versions of its last message.
  SetVersion(0, 1);
  SetMenuButton(false);
  _pressed = false;
  // 9. Opacity by age.
  engine::CanvasGroup* group = GroupOf(&node());
  engine::KillTweens(&node());
  if (thirdNewest) {
    engine::FadeTo(group, 0, 0.3f);
  } else if (!newest) {
    // The second-newest entry and those older than the third-newest both come here; the fade
    // starts from the slot's present alpha.
    engine::FadeTo(group, 0.7f, 0.5f);
  } else if (_wasWaiting) {
    // _wasWaiting still holds the value of the previous fill, as it is updated only further down.
    // A reply that takes the place of the typing dots therefore stays opaque instead of fading in
    // again.
    group->alpha = 1;
  } else {
    group->alpha = 0;
    engine::FadeTo(group, 1, 0.5f);
  }
  // 10. Height.
  if (!thirdNewest && text) node().SetSize({node().Size().x, std::max(text->PreferredHeight() + 80.0f, 200.0f)});
  // 11.
  _wasWaiting = isWaiting;
  _index = index;

  auto h = HandleAs<AIMessageSlotView>();
  // Applied at once, so the previous entry's control does not linger, and once more by the delayed
  // step.
  SetVoiceVisible(voiced);
  // The flags are captured by value, since they belong to this fill of the slot.
  auto later = [h, voiced, showThought] {
    AIMessageSlotView* s = h.get();
    if (!s) return;
    s->SetVoiceVisible(voiced);
    if (!showThought) return;
    engine::Node* button = s->Child("ThoughtButton");
    engine::CanvasGroup* g = GroupOf(button);
    g->interactable = true;
    g->blocksRaycasts = true;
    engine::FadeTo(g, 1, 0.2f);
    // The button starts at half size and springs to 1.1, its resting scale while shown;
    // InitMessage puts it back to 1.
    button->rect().localScale = {0.5f, 0.5f};
    engine::ScaleTo(button, 1.1f, 0.2f).SetEase(engine::Ease::OutBack);
  };
  _delayed = engine::SpawnBound(Lifetime(), AfterDelay(kHideVoiceAfter, later), "message slot");
}

void AIMessageSlotView::SetVersion(int chosen, int count) {
  // Kept at 1 or more and stored before the bar is looked up, so swipes work in a layout without a
  // bar.
  _versionCount = std::max(count, 1);
  engine::Node* bar = Child("VersionBar");
  if (!bar) return;
  bar->SetActive(count > 1);
  if (count < 2) return;
  UiUtil::SetText(bar, "VersionText", std::to_string(chosen + 1) + "/" + std::to_string(count));
  auto setButton = [bar](const char* path, bool on) {
    engine::Node* n = bar->Find(path);
    if (auto* b = n ? n->GetComponent<engine::Button>() : nullptr) b->SetInteractable(on);
    if (engine::Node* icon = n ? n->Find("Icon") : nullptr)
      if (auto* g = icon->GetOrAddComponent<engine::CanvasGroup>()) g->alpha = on ? 1.0f : 0.3f;
  };
  // For version 2 of 3 (chosen 1) both arrows work; for chosen 2 the next arrow is off, as 2 + 1
  // is not below 3.
  setButton("PrevVersion", chosen > 0);
  setButton("NextVersion", chosen + 1 < count);
}

// Hiding the button does not give the small Copy menu its text back; InitMessage does that.
void AIMessageSlotView::SetMenuButton(bool shown) {
  UiUtil::SetActive(&node(), "MenuButton", shown);
  // The message's own card offers Copy then: its small Copy menu would open beside it.
  if (shown) node().GetOrAddComponent<MessageCopyMenu>()->SetText("");
}

// At 80 units or more the swipe counts: -100 gives 1, 100 gives -1, and 60 gives 0. A message with
// a single version gives 0 for any distance.
int AIMessageSlotView::SwipeStep(float dx) const {
  if (_versionCount < 2 || std::abs(dx) < kSwipeDistance) return 0;
  return dx < 0 ? 1 : -1;
}

// Starts at the parent, because the slot is a drag handler itself and would otherwise forward to
// itself without end. The nearest enabled handler wins.
engine::IDragHandler* AIMessageSlotView::OuterDrag() const {
  for (engine::Node* n = node().parent(); n; n = n->parent())
    for (auto& c : n->components())
      if (c->IsActiveAndEnabled())
        if (auto* d = dynamic_cast<engine::IDragHandler*>(c.get())) return d;
  return nullptr;
}

void AIMessageSlotView::OnPointerDown(engine::PointerEvent&) {
  _pressed = true;
  _pressClock = 0;
}

void AIMessageSlotView::OnPointerUp(engine::PointerEvent&) { _pressed = false; }

// The direction is not known yet, so the list is told in either case. If the drag turns out to be
// a swipe, the list gets no begin, move or end for it.
void AIMessageSlotView::OnInitializeDrag(engine::PointerEvent& e) {
  if (engine::IDragHandler* outer = OuterDrag()) outer->OnInitializeDrag(e);
}

// Decides once who owns the whole drag. A first move of (30, 10) on a message with versions is a
// swipe; (10, 30) or an exact diagonal goes to the list. Either way the press no longer counts as
// a long one.
void AIMessageSlotView::OnBeginDrag(engine::PointerEvent& e) {
  _pressed = false;
  const engine::Vec2 moved = e.position - e.pressPosition;
  _swiping = _versionCount > 1 && std::abs(moved.x) > std::abs(moved.y);
  _swipeX = 0;
  if (_swiping) return;
  if (engine::IDragHandler* outer = OuterDrag()) outer->OnBeginDrag(e);
}

void AIMessageSlotView::OnDrag(engine::PointerEvent& e) {
  if (_swiping) {
    // Sums signed movement in canvas units, the unit of kSwipeDistance, so moving back cancels:
    // -100 and then 50 leaves -50, which is no step.
    _swipeX += e.canvasDelta.x;
    return;
  }
  if (engine::IDragHandler* outer = OuterDrag()) outer->OnDrag(e);
}

void AIMessageSlotView::OnEndDrag(engine::PointerEvent& e) {
  if (!_swiping) {
    if (engine::IDragHandler* outer = OuterDrag()) outer->OnEndDrag(e);
    return;
  }
  // Cleared before stepVersion runs, so the slot is out of the gesture when the screen reacts.
  _swiping = false;
  if (const int step = SwipeStep(_swipeX); step != 0 && _actions.stepVersion) _actions.stepVersion(step);
}

void AIMessageSlotView::SetVoiceVisible(bool visible) {
  engine::Node* sound = Child("SoundBG");
  if (!sound) return;
  SetGroup(GroupOf(sound), visible ? 1.0f : 0.0f, visible);
}

void AIMessageSlotView::ToggleThought() {
  engine::CanvasGroup* g = GroupOf(Child("ThoughtBG"));
  if (!g) return;
  // Only a fully faded bubble counts as closed, so a tap while it is still fading in closes it.
  const bool opening = g->alpha == 0;
  g->interactable = opening;
  g->blocksRaycasts = opening;
  // The bubble opens over the neighbouring messages: draw this slot after them.
  if (opening) node().SetAsLastSibling();
  engine::FadeTo(g, opening ? 1.0f : 0.0f, 0.2f);
}

void AIMessageSlotView::OnClickPlayBtn() { _voice.OnClickPlayBtn(Lifetime()); }
void AIMessageSlotView::onClickContinue() { _voice.OnClickContinue(Lifetime()); }

void AIMessageSlotView::updatePlayBtn(int state) {
  if (engine::Node* play = Child("SoundBG/PlayButton"))
    if (auto* b = play->GetComponent<PlayPauseBtn>()) b->setState(state);
}

void AIMessageSlotView::OnDisable() {
  // A slot disabled within the delay does not get its thought button later; the next InitMessage
  // schedules the step anew.
  _delayed.Stop();
  _pressed = false;  // a recycled slot does not finish a long press begun on its last message
  _swiping = false;
  if (AudioManager::isReady()) AudioManager::stopPlay();
}

void AIMessageSlotView::Update() {
  // Comes before the early return below, which would otherwise limit long presses to slots that
  // show the typing dots.
  if (_pressed) {
    _pressClock += static_cast<float>(engine::Time().deltaTime);
    if (_pressClock >= kLongPressSeconds) {
      // Cleared before the menu opens, so one press opens it once however long it is held.
      _pressed = false;
      if (_actions.openMenu) _actions.openMenu();
    }
  }
  engine::Node* typing = Child("TypingAnimate");
  if (!typing || !typing->activeSelf()) return;
  _typingClock += static_cast<float>(engine::Time().deltaTime);
  if (engine::Text* dots = typing->GetComponent<engine::Text>()) {
    // One more dot every 0.3 s, then back to one: a clock of 0.1 gives 1, 0.7 gives 1 + 2 % 3 = 3,
    // and 1.0 gives 1 + 3 % 3 = 1. Spaces fill the string up to three characters.
    int n = 1 + static_cast<int>(_typingClock / 0.3f) % 3;
    dots->SetText(std::string(static_cast<size_t>(n), '.') + std::string(static_cast<size_t>(3 - n), ' '));
  }
}

}  // namespace solvane
