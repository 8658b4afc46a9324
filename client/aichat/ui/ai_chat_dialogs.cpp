/*
 * Runs the AI chat's popup dialogs on one shared fade. Each Init hides its dialog and connects its
 * buttons through handles, so a tap after the view is gone does nothing. Results leave as
 * messages, as a saved model choice or as a call to the stored retry function. The dialogs that
 * show a name read their text template in Init, so Init has to run before SetRoleName.
 */
#include "client/aichat/ui/ai_chat_dialogs.h"

#include <utility>

#include "client/aichat/ai_message_format.h"
#include "client/core/msg_event_center.h"
#include "client/core/ui_util.h"
#include "client/services/user_info_manager.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace solvane {
namespace {
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // matched again: "Name" to "NameX" in "Hi Name" continues at 8, the end. The pattern must not be
  // empty, or the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}
std::string TextOf(engine::Node* root, const char* path) {
  engine::Node* n = root->Find(path);
  auto* t = n ? n->GetComponent<engine::Text>() : nullptr;
  return t ? t->GetText() : std::string();
}
// Collapses the settings header after a dialog's action (a dialog opened from the top bar
// while the header is folded must not unfold it into the picture browser).
void CollapseHeader() { MsgEventCenter::Instance().Send(EMessageSubject::CloseAIChatSettingShow); }
}  // namespace

void AIDialogBase::StartHidden() {
  auto* g = node().GetOrAddComponent<engine::CanvasGroup>();
  g->alpha = 0;
  g->interactable = false;
  g->blocksRaycasts = false;
  _shown = false;
  node().SetActive(false);
}

void AIDialogBase::DoAnimation(bool show) {
  _shown = show;
  auto* g = node().GetOrAddComponent<engine::CanvasGroup>();
  // Stops an earlier fade first, so that a closing fade still under way does not work against a
  // dialog being shown again.
  engine::KillTweens(&node());
  // Input switches at once rather than at the fade's end, so a dialog that is fading out takes no
  // second tap.
  g->interactable = show;
  g->blocksRaycasts = show;
  if (show) {
    node().SetActive(true);
    g->alpha = 0;
    engine::FadeTo(g, 1, kSeconds);
    return;
  }
  g->alpha = 1;
  // The completion holds a handle because the node may be destroyed before the fade ends.
  engine::NodeHandle self = node().handle();
  engine::FadeTo(g, 0, kSeconds).OnComplete([self] {
    if (engine::Node* n = self.get()) n->SetActive(false);
  });
}

// ---------------------------------------------------------------- model choice

void AIModelSwitchView::Init() {
  StartHidden();
  SetSelectedModel(UserInfoManager::Instance().IsLiteModel());
  auto h = HandleAs<AIModelSwitchView>();
  UiUtil::AddButtonListener(&node(), "NormalModel", [h] {
    if (auto* v = h.get()) v->SetSelectedModel(false);
  });
  UiUtil::AddButtonListener(&node(), "CheapModel", [h] {
    if (auto* v = h.get()) v->SetSelectedModel(true);
  });
  // CancelButton commits the choice: the two model buttons change only the pending selection, and
  // closing here is what saves it.
  UiUtil::AddButtonListener(&node(), "CancelButton", [h] {
    if (auto* v = h.get()) v->Apply();
  });
}

void AIModelSwitchView::SetSelectedModel(bool isLite) {
  selectedLiteModel = isLite;
  engine::Node* target = node().Find(isLite ? "CheapModel" : "NormalModel");
  // If the slider or the target button is missing, the slide is skipped, but the selection and the
  // info text still change.
  if (engine::Node* slide = node().Find("SlideImage"); slide && target)
    engine::MoveAnchoredX(slide, target->rect().anchoredPosition.x, kSeconds);
  UiUtil::SetText(&node(), "ModelInfo", ModelInfoText(isLite));
}

void AIModelSwitchView::Apply() {
  CollapseHeader();
  UserInfoManager::Instance().SaveLiteModelStatus(selectedLiteModel);
  DoAnimation(false);
}

// ---------------------------------------------------------------- restart confirmation

void AIResetView::Init() {
  StartHidden();
  // Read while the label still holds its placeholder; SetRoleName overwrites the label later.
  _template = TextOf(&node(), "InfoText");
  auto h = HandleAs<AIResetView>();
  UiUtil::AddButtonListener(&node(), "EraseButton", [h] {
    AIResetView* v = h.get();
    if (!v) return;
    v->DoAnimation(false);
    MsgEventCenter::Instance().Send(EMessageSubject::ResetAI);
    CollapseHeader();
  });
  UiUtil::AddButtonListener(&node(), "CancelButton", [h] {
    if (auto* v = h.get()) v->DoAnimation(false);
  });
}

void AIResetView::SetRoleName(const std::string& name) {
  // Starts from the template, not the shown text, so the name can change repeatedly: "Erase {AI
  // Name}?" gives "Erase Mia?" and later "Erase Leo?".
  UiUtil::SetText(&node(), "InfoText", ReplaceAll(_template, "{AI Name}", name));
}

// ---------------------------------------------------------------- limit-content notice

void AILimitContentView::Init() {
  StartHidden();
  _template = TextOf(&node(), "InfoText");
  auto h = HandleAs<AILimitContentView>();
  UiUtil::AddButtonListener(&node(), "CancelButton", [h] {
    AILimitContentView* v = h.get();
    if (!v) return;
    v->DoAnimation(false);
    MsgEventCenter::Instance().Send(EMessageSubject::LimitContentOkay);
  });
}

void AILimitContentView::SetRoleName(const std::string& name) {
  // The placeholder here is the bare word "Name", so each occurrence in the template is replaced,
  // even inside a longer word.
  UiUtil::SetText(&node(), "InfoText", ReplaceAll(_template, "Name", name));
}

// Replaces the template as well as the label, so a name has to be set after this call; one filled
// in earlier is overwritten.
void AILimitContentView::SetCopyWriting(const std::string& text) {
  _template = text;
  UiUtil::SetText(&node(), "InfoText", text);
}

// ---------------------------------------------------------------- service unreachable

void AIConnectionView::Init() {
  StartHidden();
  _template = TextOf(&node(), "InfoText");
  auto h = HandleAs<AIConnectionView>();
  UiUtil::AddButtonListener(&node(), "RetryButton", [h] {
    if (auto* v = h.get()) v->Retry();
  });
  UiUtil::AddButtonListener(&node(), "CancelButton", [h] {
    AIConnectionView* v = h.get();
    if (!v) return;
    // Dropping the callback also releases whatever it captured.
    v->_retry = nullptr;
    v->DoAnimation(false);
  });
}

void AIConnectionView::Show(std::function<void()> retry) {
  // A second Show before an answer replaces the earlier callback.
  _retry = std::move(retry);
  DoAnimation(true);
}

void AIConnectionView::SetRoleName(const std::string& name) {
  UiUtil::SetText(&node(), "InfoText", ReplaceAll(_template, "Name", name));
}

void AIConnectionView::Retry() {
  DoAnimation(false);
  // The callback is taken out before it runs, so it runs once at most, and if it fails and calls
  // Show again, the new callback is kept. Hiding comes first for the same reason: a dialog
  // reopened by the retry stays open.
  if (auto retry = std::exchange(_retry, nullptr)) retry();
}

}  // namespace solvane
