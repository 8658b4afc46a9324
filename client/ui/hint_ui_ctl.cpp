/*
 * Turns a text into a toast by way of a message. Open creates the window if needed and sends the
 * text as a Hint message; the window's own subscription receives it, and ShowOne fills a pooled
 * copy of the layout's sample toast. The window has to exist before the send, because
 * OnCreateWindow is where it subscribes.
 */
#include "client/ui/hint_ui_ctl.h"

#include "client/core/pool_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace solvane {

void HintUiCtl::Open(const std::string& content) {
  auto& ui = UiManager::Instance();
  if (!ui.Find("HintUi")) ui.OpenWindow("HintUi", EUiType::PopupTip, EUiLayer::Debug);
  MsgEventCenter::Instance().Send(EMessageSubject::Hint, MsgParams{content});
}

void HintUiCtl::OnCreateWindow() {
  if (engine::Node* c = node().Find("UiContent")) _content = c->handle();
  if (engine::Node* t = node().Find("Content")) {
    _hintTemp = t->handle();
    t->SetActive(false);
  }
  _subs.Add(EMessageSubject::Hint, this, &HintUiCtl::HindResponse);
}

void HintUiCtl::OnCloseWindow(bool destroy) {
  // A hidden window keeps its subscription, since OnCreateWindow does not run again when it is
  // shown.
  if (destroy) _subs.RemoveAll();
}

void HintUiCtl::HindResponse(const MsgParams& param) {
  if (auto text = Param<std::string>(param, 0)) ShowOne(*text);
  else if (auto ctext = Param<const char*>(param, 0)) ShowOne(*ctext);
}

void HintUiCtl::ShowOne(const std::string& content) {
  engine::Node* parent = _content.get();
  engine::Node* templ = _hintTemp.get();
  if (!parent || !templ) return;
  engine::Node* toast = PoolManager::Instance().PopPool(templ, parent);
  if (!toast) return;
  auto* group = toast->GetOrAddComponent<engine::CanvasGroup>();
  // A reused toast still has the opacity and height its last run ended with, so alpha and, further
  // down, y are reset before the tweens start.
  group->alpha = 1;
  if (engine::Node* t = toast->Find("Text"))
    if (auto* txt = t->GetComponent<engine::Text>()) txt->SetText(content);
  toast->SetActive(true);
  toast->SetLocalPosition({toast->LocalPosition().x, 0});
  engine::FadeTo(group, 0.5f, 1.0f).SetDelay(1.0);
  // The handle lets the callback do nothing if the toast is destroyed during the rise.
  engine::NodeHandle h = toast->handle();
  engine::MoveLocal(toast, {toast->LocalPosition().x, 200}, 2.0f).OnComplete([h] {
    if (engine::Node* n = h.get()) PoolManager::Instance().PushPool(n);
  });
}

void WaitingUiCtl::Open() { UiManager::Instance().OpenWaitingWindow(); }

void WaitingUiCtl::OnOpenWindow(const UiArgs&) { node().SetAsLastSibling(); }

}  // namespace solvane
