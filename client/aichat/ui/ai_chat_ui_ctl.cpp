/*
 * Runs the chat window of one character, turning typed text, taps and bus messages into requests
 * on a conversation handler and drawing what the handler holds. OnCreateWindow attaches the views
 * and long-lived listeners and must come first; OnOpenWindow then binds a character's handler,
 * sets up the lists, subscribes to the bus and asks for a reply if one is due. A request passes
 * through AwaitReply and ShowReply to OnReply, which acts on failures alone, while
 * GptMessageRefreshResponse redraws the newest messages and their suggested answers. The list
 * providers read the handler's messages afresh at each call, so row indices are checked against
 * the current count.
 */
#include "client/aichat/ui/ai_chat_ui_ctl.h"

#include <algorithm>

#include "client/aichat/ai_message_format.h"
#include "client/aichat/gpt_message_handler.h"
#include "client/aichat/intimacy_manager.h"
#include "client/aichat/ui/ai_chat_bottom_view.h"
#include "client/aichat/ui/ai_chat_dialogs.h"
#include "client/aichat/ui/ai_chat_picture_browser.h"
#include "client/aichat/ui/ai_chat_role_message_ctrl.h"
#include "client/aichat/ui/ai_chat_setting.h"
#include "client/aichat/ui/ai_history_message_panel.h"
#include "client/aichat/ui/ai_message_menu.h"
#include "client/aichat/ui/ai_message_slot_view.h"
#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/ui_util.h"
#include "client/data/user_data_manager.h"
#include "client/services/ad_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/user_info_manager.h"
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/ui_manager.h"
#include "engine/core/input.h"
#include "engine/render/text.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/input_field.h"
#include "engine/ui/list_view.h"
#include "engine/ui/ui_system.h"

namespace solvane {

AIChatUiCtl::Position3 AIChatUiCtl::HistoryBtnPos;
#ifndef NDEBUG
bool AIChatUiCtl::DevelopmentShortcuts = true;
#else
bool AIChatUiCtl::DevelopmentShortcuts = false;
#endif

namespace {

// Yields null when either the node or the component is missing, and adds nothing. Callers test the
// result, so a layout without some view loses that feature and keeps the rest.
template <typename T>
T* ComponentAt(engine::Node& root, const char* path) {
  engine::Node* n = root.Find(path);
  return n ? n->GetComponent<T>() : nullptr;
}

// Unlike ComponentAt, this adds the component when the node lacks it. OnCreateWindow uses it once
// per view so that later ComponentAt lookups find them.
template <typename T>
T* Attach(engine::Node& root, const char* path) {
  engine::Node* n = root.Find(path);
  return n ? n->GetOrAddComponent<T>() : nullptr;
}

void SetGroup(engine::Node* n, float alpha, bool interactive) {
  if (!n) return;
  auto* g = n->GetOrAddComponent<engine::CanvasGroup>();
  // Running tweens end before alpha is set; a fade still in progress would otherwise overwrite the
  // value on its next step.
  engine::KillTweens(n);
  g->alpha = alpha;
  g->interactable = interactive;
  g->blocksRaycasts = interactive;
}

void FadeGroup(engine::Node* n, float alpha, bool interactive, float seconds) {
  if (!n) return;
  auto* g = n->GetOrAddComponent<engine::CanvasGroup>();
  // Ends an earlier fade first. Opening and closing the history within 0.3 seconds would otherwise
  // leave one fade pulling alpha to 0 and another to 1.
  engine::KillTweens(n);
  // Input switches at once and only alpha takes time, so a group that is fading out no longer
  // reacts to touches.
  g->interactable = interactive;
  g->blocksRaycasts = interactive;
  engine::FadeTo(g, alpha, seconds);
}

// Any role other than User counts as the character's side here. Code that needs a real reply, such
// as ConfigureOptions and ReGenerateAIMessageResponse, tests for Assistant itself.
bool FromCharacter(const GptMessage& m) { return m.Role != GptRole::User; }

}  // namespace

void AIChatUiCtl::Open(const std::string& roleName) {
  auto& ui = UiManager::Instance();
  if (UiBase* tab = ui.Find("MainTopTab")) tab->CloseWindow(false);
  // The name must travel as a std::string in the first argument: OnOpenWindow casts to exactly
  // that type, and another type would leave its name empty.
  ui.OpenNormalWindow(kUiName, nullptr, UiArgs{roleName});
}

// ---------------------------------------------------------------- creation

void AIChatUiCtl::OnCreateWindow() {
  engine::Node& root = node();
  BindEvent("BackBtn", nullptr, [this](engine::Node*) { OnBackBtn(); });
  BindEvent("ResetBtn", nullptr, [this](engine::Node*) { OnReplay(); });
  BindEvent("SettingBtn", nullptr, [this](engine::Node*) { OnSetting(); });
  if (auto* input = ComponentAt<engine::InputField>(root, "UserInputField")) {
    auto h = HandleAs<AIChatUiCtl>();
    // The send button depends on whether the field holds text, so each edit re-evaluates it.
    input->onValueChanged.AddListener([h](const std::string&) {
      if (AIChatUiCtl* self = h.get()) self->SyncSendControls();
    }, this);
    // Empty text is dropped here because RequestGptMessage("") has a meaning of its own: it asks
    // for a reply without a player message. The send button below filters for the same reason.
    input->onSubmit.AddListener([h](const std::string& text) {
      if (AIChatUiCtl* self = h.get(); self && !text.empty()) self->RequestGptMessage(text);
    }, this);
    // Sets the button's first state. No conversation is bound yet, so Sending() is false and the
    // field's text alone decides.
    SyncSendControls();
  }
  BindEvent("UserInputField/SendButton", nullptr, [this](engine::Node*) {
    auto* input = ComponentAt<engine::InputField>(node(), "UserInputField");
    if (input && !input->text().empty()) RequestGptMessage(input->text());
  });
  root.GetOrAddComponent<AIChatPictureBrowser>()->Init();

  Attach<AIChatBottomView>(root, "Bottom");
  Attach<AIHistoryMessagePanel>(root, "HistoryMessagePanel");
  if (auto* v = Attach<AIResetView>(root, "ResetView")) v->Init();
  if (auto* v = Attach<AIModelSwitchView>(root, "LLMSetting")) v->Init();
  if (auto* v = Attach<AILimitContentView>(root, "LimitContentView")) v->Init();
  if (auto* v = Attach<AIConnectionView>(root, "ConnectionView")) v->Init();
  auto self = HandleAs<AIChatUiCtl>();
  if (auto* v = Attach<AIMessageMenuView>(root, "MessageMenu"))
    v->Init(
        [self] {
          AIChatUiCtl* s = self.get();
          // Checked again at the tap, because the conversation may have moved on since the menu
          // was opened.
          if (!s || !s->_gptMessageHandler || !s->_gptMessageHandler->CanEditLastMessage()) return;
          // Relies on CanEditLastMessage holding only with at least two entries, the player's
          // message second to last and its reply last. With 6 entries the editor gets entry 4;
          // with fewer than 2 the unsigned size() - 2 would wrap around.
          const auto& h = s->_gptMessageHandler->GptMessageHistory;
          if (auto* editor = ComponentAt<AIEditMessageView>(s->node(), "EditMessageView"))
            editor->Show(h[h.size() - 2].Content);
        },
        [self] {
          if (AIChatUiCtl* s = self.get()) s->DeleteLastMessage();
        });
  if (auto* v = Attach<AIEditMessageView>(root, "EditMessageView"))
    v->Init([self](const std::string& words) {
      if (AIChatUiCtl* s = self.get()) s->EditLastMessage(words);
    });
  if (auto* header = Attach<AIChatSetting>(root, "AIProgressAvatar")) {
    header->Init();
    header->AddSettingBtnsListen([this] { OnReplay(); }, [this](bool open) { OnHistory(open); }, [this] { OnSetting(); },
                                 [this](bool show) { OnInfo(show); });
  }
  if (auto* card = Attach<AIChatRoleMessageCtrl>(root, "RoleMessage")) {
    card->Init();
    card->SetShow(false);
  }
  // The history group starts transparent and deaf to input, so it cannot take touches meant for
  // the chat. OnHistory brings it up.
  SetGroup(root.Find("ChatHistoryMode"), 0, false);
  // Takes the resting size before any push animation has run. AnimateNewest starts from this value
  // and returns to it; reading it during a tween would make an enlarged size permanent.
  if (engine::Node* container = root.Find("ScrollContainer")) containerSizeDelta = container->rect().sizeDelta;
  auto h = HandleAs<AIChatUiCtl>();
  // Registered once per window, not per opening. The returned id is kept so that OnCloseWindow can
  // remove the listener, with 0 standing for none.
  _keyListener = engine::UiSystem::Instance().AddKeyListener([h](const engine::InputEvent& e) {
    if (AIChatUiCtl* self = h.get()) self->OnKey(e);
  });
}

// ---------------------------------------------------------------- opening

void AIChatUiCtl::OnOpenWindow(const UiArgs& objs) {
  std::string name;
  if (!objs.empty())
    if (auto* s = std::any_cast<std::string>(&objs[0])) name = *s;
  // A close without destroy leaves the subscriptions in place, so a later opening must drop them
  // before RegisterHandlers adds them again; otherwise one bus message would run its handler
  // twice.
  _subs.RemoveAll();
  _formattedGptResponses.clear();
  // The key starts with the message count, so one left from another conversation could match the
  // new newest entry and suppress its push.
  _animatedNewest.clear();
  _roleName = name;
  engine::Node& root = node();

  // 1. Advertising: a chat page was entered.
  auto& ads = ADManager::Instance();
  // Counted before the advertising question is put, so that the decision can take this visit into
  // account.
  ++ads.IntoChatPageNum;
  ads.IsShowInterstitialAd();

  // 2. The conversation.
  _roleModel = RoleManager::Instance().GetRoleModel(name);
  if (!_roleModel) {
    DebugUtil::LogError("AIChatUi opened for \"" + name + "\", who is not a character");
    return;
  }
  // The character's live handler when a reply is still on its way from an earlier visit.
  _gptMessageHandler = GPTMessageHandler::Open(_roleModel->Prompt, _roleModel->OpeningCues, _roleModel->Name,
                                               _roleModel->LogContent);
  _gptMessageHandler->PromptVersion = _roleModel->PromptVersion;
  if (auto notice = _gptMessageHandler->TakeRecoveryNotice()) HintUiCtl::Open(*notice);
  UiUtil::SetText(&root, "Top/RoleNameText", name);

  // 3. Background.
  if (AIChatPictureBrowser* pictures = Pictures()) pictures->Show(*_roleModel);

  // 4. The dialogs' texts.
  if (auto* v = ComponentAt<AIResetView>(root, "ResetView")) v->SetRoleName(name);
  if (auto* v = ComponentAt<AILimitContentView>(root, "LimitContentView")) v->SetRoleName(name);
  if (auto* v = ComponentAt<AIConnectionView>(root, "ConnectionView")) v->SetRoleName(name);
  // A message's menu and editor belong to the conversation shown when they opened.
  if (auto* v = ComponentAt<AIMessageMenuView>(root, "MessageMenu"); v && v->Shown()) v->StartHidden();
  if (auto* v = ComponentAt<AIEditMessageView>(root, "EditMessageView"); v && v->Shown()) v->StartHidden();

  // 5. The lists; the newest reply is the character's latest one in the message list.
  _gptMessageHandler->RecordLatestReply();
  const int count = static_cast<int>(Shown().size());
  auto h = HandleAs<AIChatUiCtl>();
  if (auto* history = ComponentAt<engine::ListView>(root, "HistoryScroll")) {
    // The list calls this whenever it needs a row, which may be after the window is gone; the
    // handle then gives null and no row is made.
    history->InitListView(count, [h](engine::ListView& l, int i) -> engine::Node* {
      AIChatUiCtl* self = h.get();
      return self ? self->ProvideHistory(l, i) : nullptr;
    });
  }
  if (auto* newest = ComponentAt<engine::ListView>(root, "MessageScroll")) {
    newest->InitListView(std::min(count, 2), [h](engine::ListView& l, int i) -> engine::Node* {
      AIChatUiCtl* self = h.get();
      return self ? self->ProvideNewest(l, i) : nullptr;
    });
  }

  // 6–7.
  ConfigureOptions();
  // Subscribing comes before step 8, so that refresh messages sent in the course of that request
  // already reach this window.
  RegisterHandlers();

  // 8. A conversation that waits for a reply asks for it (unless that reply is on its way).
  const auto& history = _gptMessageHandler->GptMessageHistory;
  // A history ending in a player's message or a waiting entry triggers a request; one ending in a
  // finished reply does not. RequestGptMessage applies its gem check here too, so just opening
  // such a conversation without gems leads to the shop.
  if (!_gptMessageHandler->AwaitingReply() && !history.empty() &&
      (history.back().isWaiting || history.back().Role == GptRole::User))
    RequestGptMessage("");
  // Needed even after a request: RequestGptMessage returns early without syncing when it sends
  // nothing, and a reply from an earlier visit may still be awaited.
  SyncSendControls();

  // 9–11.
  LogEventManager::Instance().LogEvent(LogEventType::EnterAIChat, {{"role", name}});
  if (auto* header = ComponentAt<AIChatSetting>(root, "AIProgressAvatar")) {
    header->SetRoleAvatar(*_roleModel);
    RefreshHeader();
  }
  if (auto* panel = ComponentAt<AIHistoryMessagePanel>(root, "HistoryMessagePanel")) {
    panel->Init(_gptMessageHandler, name);
    panel->IsShow(false);
  }
}

void AIChatUiCtl::RegisterHandlers() {
  _subs.Add(EMessageSubject::GPTMessageRefresh, this, &AIChatUiCtl::GptMessageRefreshResponse);
  _subs.Add(EMessageSubject::GPTChooseOption, this, &AIChatUiCtl::GptChooseOptionResponse);
  _subs.Add(EMessageSubject::ReGenerateAIMessage, this, &AIChatUiCtl::ReGenerateAIMessageResponse);
  _subs.Add(EMessageSubject::ResetAI, this, &AIChatUiCtl::ResetAIResponse);
  _subs.Add(EMessageSubject::RefreshSelectDrawingBtnShow, this, &AIChatUiCtl::RefreshSelectDrawingBtnShow);
  _subs.Add(EMessageSubject::ApplyCurrentLevelVerticalDrawing, this, &AIChatUiCtl::ApplyCurrentLevelVerticalDrawing);
  _subs.Add(EMessageSubject::RoleIntimacyLevelUp, this, &AIChatUiCtl::RoleIntimacyLevelUp);
}

// Returns a copy, so a caller that keeps a reference to an entry must keep the vector alive, as
// ProvideNewest does. Its indices belong to the displayed list and must not be used on
// GptMessageHistory.
std::vector<GptMessage> AIChatUiCtl::Shown() const {
  return _gptMessageHandler ? _gptMessageHandler->ShowedMessageHistory() : std::vector<GptMessage>{};
}

void AIChatUiCtl::RefreshHeader() {
  if (auto* header = ComponentAt<AIChatSetting>(node(), "AIProgressAvatar")) {
    header->SetProgressBar(_roleName);
    header->SetLevel(_roleName);
  }
}

// ---------------------------------------------------------------- requests

bool AIChatUiCtl::Sending() const { return _gptMessageHandler && _gptMessageHandler->AwaitingReply(); }

void AIChatUiCtl::ShowGemShortage() {
  HintUiCtl::Open("Get more gems to chat more with " + _roleName);
  // Repeated shortages within the one-second wait show the hint again but share one trip to the
  // shop. A new trip starts only when there is none or the last one is done or stopped.
  if (!_toShop || _toShop.IsDone() || _toShop.IsStopped())
    _toShop = engine::SpawnBound(Lifetime(), GoToShopLater(), "AI chat to the shop");
}

// The text and the retry are taken by value because the coroutine outlives the call that started
// it; references would dangle after the first suspension.
engine::Task<void> AIChatUiCtl::ShowReply(engine::Task<GptResponse> reply, std::string content,
                                          std::function<void()> retry) {
  // Remembers which conversation the reply belongs to without keeping it alive. If that handler
  // has since been released, lock() gives null, which does not match the handler now bound, and
  // the result is not shown.
  std::weak_ptr<GPTMessageHandler> conversation = _gptMessageHandler;
  GptResponse response = co_await reply;
  // The screen may have been closed, or opened for another character, meanwhile.
  if (mIsOpen && conversation.lock() == _gptMessageHandler) OnReply(response, content, retry);
}

void AIChatUiCtl::AwaitReply(engine::Task<GptResponse> reply, const std::string& content, std::function<void()> retry) {
  // Lifetime() ties the waiting to this window, so OnReply does not run on a destroyed one.
  engine::SpawnBound(Lifetime(), ShowReply(std::move(reply), content, std::move(retry)), "AI chat reply shown");
}

void AIChatUiCtl::RequestGptMessage(const std::string& content) {
  if (!_gptMessageHandler) return;
  // One reply at a time: a message typed meanwhile stays in the input line.
  if (_gptMessageHandler->AwaitingReply()) return;
  // This is the local balance and spares a request that could not be paid for. The server may
  // still find it short, in which case OnReply takes the same path on a 402.
  if (UserInfoManager::Instance().Gem() <= 0) {
    ShowGemShortage();
    return;
  }
  engine::Task<GptResponse> reply = _gptMessageHandler->Send(content);
  // An empty task means the handler started nothing, so the typed text is left in the field.
  if (!reply) return;
  AwaitReply(std::move(reply), content);
  // Cleared only once the request has started; the early returns above keep the player's text. The
  // order also matters because content may refer to the field's own text: Send and AwaitReply must
  // have received it before it is emptied.
  if (auto* input = ComponentAt<engine::InputField>(node(), "UserInputField")) input->SetText("");
  SyncSendControls();
}

// Derives the state from the field and the handler and keeps no flag, so it can be called at any
// time. With "hi" typed while a reply is awaited the button is off; the next call after the reply
// ends turns it on without further typing.
void AIChatUiCtl::SyncSendControls() {
  const bool awaiting = Sending();
  if (auto* input = ComponentAt<engine::InputField>(node(), "UserInputField"))
    if (auto* send = ComponentAt<engine::Button>(node(), "UserInputField/SendButton"))
      send->SetInteractable(!input->text().empty() && !awaiting);
  // The suggested answers cannot be chosen while a reply is awaited.
  if (engine::Node* bottom = node().Find("Bottom")) {
    auto* group = bottom->GetOrAddComponent<engine::CanvasGroup>();
    group->interactable = !awaiting;
    group->blocksRaycasts = !awaiting;
  }
}

engine::Task<void> AIChatUiCtl::GoToShopLater() {
  co_await engine::Delay(1.0);
  // The window may be gone once this returns, so the next line works through the manager singleton
  // and a static constant and touches no member.
  UiManager::Instance().CloseWindow(kUiName, true);
  UiManager::Instance().SelectMainTab(kShopTab);
}

// The first matching case wins: success, then 402, transport failure, refused content, and finally
// the plain error hint. A transport failure falls through to the later cases when the layout has
// no ConnectionView.
void AIChatUiCtl::OnReply(const GptResponse& response, const std::string& content, const std::function<void()>& retry) {
  if (response.Success) return;
  if (response.HttpStatus == 402) {
    // The server found the balance short: the same path as a local balance of 0.
    ShowGemShortage();
    return;
  }
  if (response.TransportFailure) {
    // A new message goes back into the input line, so "Not now" loses nothing either (an
    // edited one is still in the history, unchanged).
    if (!content.empty() && !retry)
      if (auto* input = ComponentAt<engine::InputField>(node(), "UserInputField"); input && input->text().empty())
        input->SetText(content);
    if (auto* dialog = ComponentAt<AIConnectionView>(node(), "ConnectionView")) {
      auto h = HandleAs<AIChatUiCtl>();
      dialog->SetRoleName(_roleName);
      // Regenerating and editing bring their own retry, since sending the text again would add a
      // new message instead of repeating the action. A plain message goes through
      // RequestGptMessage, which repeats its checks and clears the text put back above once the
      // request starts.
      if (retry) {
        dialog->Show(retry);
      } else {
        dialog->Show([h, content] {
          if (AIChatUiCtl* self = h.get()) self->RequestGptMessage(content);
        });
      }
      return;
    }
  }
  if (response.HasLimitContent) {
    auto* notice = ComponentAt<AILimitContentView>(node(), "LimitContentView");
    if (!notice) return;
    // The notice's wording is replaced only by a text that is present and not empty; otherwise it
    // stays as it was.
    if (_gptMessageHandler && _gptMessageHandler->LimitContent.ReplacePremium &&
        !_gptMessageHandler->LimitContent.ReplacePremium->empty())
      notice->SetCopyWriting(*_gptMessageHandler->LimitContent.ReplacePremium);
    notice->SetRoleName(_roleName);
    notice->Show();
    return;
  }
  HintUiCtl::Open(response.Error);
}

// ---------------------------------------------------------------- the lists

void AIChatUiCtl::GptMessageRefreshResponse(const MsgParams& param) {
  // ResetAIResponse also calls this directly with no arguments. The flag read at the end then
  // counts as false, and the header is left alone.
  SyncSendControls();
  const int count = static_cast<int>(Shown().size());
  if (auto* newest = ComponentAt<engine::ListView>(node(), "MessageScroll")) {
    // At most three rows: 2 messages give 2, 40 give 3. The refresh below is needed as well,
    // because a waiting entry that turns into a reply can leave the count unchanged.
    newest->SetListItemCount(std::min(count, 3), false);
    newest->RefreshAllShownItem();
  }
  ConfigureOptions();
  // A finished exchange: the header shows the intimacy its reply brought, wherever the mood
  // was applied.
  if (Param<bool>(param, 0).value_or(false)) RefreshHeader();
}

void AIChatUiCtl::ConfigureOptions() {
  std::vector<GptMessage> shown = Shown();
  if (shown.empty()) return;
  auto* bottom = ComponentAt<AIChatBottomView>(node(), "Bottom");
  const GptMessage& newest = shown.back();
  // Suggested answers belong to a finished reply that is the newest entry; a waiting entry or a
  // player's message empties the row. _lastResponse is not reset then, so LastResponse() goes on
  // returning the previous finished reply.
  if (newest.Role == GptRole::Assistant && !newest.isWaiting) {
    _lastResponse = GetFormattedMessage(newest);
    if (bottom) bottom->SetOption(_lastResponse.Options);
  } else if (bottom) {
    bottom->SetOption({});
  }
}

// The reference stays valid while more replies are cached, since std::map does not move its
// elements, and ends when OnOpenWindow clears the map. An entry is never parsed again, so a
// message's content must not change under the same UniqueID; callers therefore skip waiting
// entries.
const FormattedGptResponse& AIChatUiCtl::GetFormattedMessage(const GptMessage& message) {
  const std::string id = message.UniqueID();
  auto it = _formattedGptResponses.find(id);
  if (it != _formattedGptResponses.end()) return it->second;
  return _formattedGptResponses.emplace(id, FormattedGptResponse(message.Content)).first->second;
}

engine::Node* AIChatUiCtl::CreateItem(engine::ListView& listView, const std::string& itemName, const GptMessage& gptMessage,
                                      int indexInMessageHistory, int historyCount) {
  engine::Node* item = listView.NewListItem(itemName);
  if (!item) return nullptr;
  const bool fromCharacter = FromCharacter(gptMessage);
  std::string name = fromCharacter ? _roleName : UserDataManager::LocalData().BasicData.UserName;
  std::string text = gptMessage.Content;
  std::string thought;
  // Player messages and waiting entries keep their raw text and have no thought. Only finished
  // replies are parsed, so no unfinished text enters the cache.
  if (fromCharacter && !gptMessage.isWaiting) {
    const FormattedGptResponse& reply = GetFormattedMessage(gptMessage);
    text = ComposeReplyText(reply);
    thought = reply.Thought;
  }
  auto* slot = item->GetOrAddComponent<AIMessageSlotView>();
  slot->InitMessage(name, text, thought, gptMessage.isWaiting, indexInMessageHistory, historyCount,
                    _roleModel ? _roleModel->Speaker : "");
  // With historyCount 10, entry 9 is the newest and may show its versions, while entry 8 is the
  // one that may show the menu button, provided the player wrote it.
  const bool newest = indexInMessageHistory + 1 == historyCount;
  if (newest && fromCharacter && !gptMessage.isWaiting) slot->SetVersion(gptMessage.Chosen, gptMessage.VersionCount());
  const bool lastOfPlayer = !fromCharacter && indexInMessageHistory + 2 == historyCount;
  // Called with false as well, because GetOrAddComponent may return a slot that already served
  // another message with its button on.
  slot->SetMenuButton(lastOfPlayer && _gptMessageHandler && _gptMessageHandler->CanEditLastMessage());
  auto h = HandleAs<AIChatUiCtl>();
  // The index is fixed when the row is drawn, so OpenMessageMenu compares it with the message
  // count at the time of the tap.
  slot->SetActions({[h](int step) {
                      if (AIChatUiCtl* self = h.get()) self->StepVersion(step);
                    },
                    [h, indexInMessageHistory] {
                      if (AIChatUiCtl* self = h.get()) self->OpenMessageMenu(indexInMessageHistory);
                    }});
  return item;
}

engine::Node* AIChatUiCtl::ProvideNewest(engine::ListView& list, int index) {
  std::vector<GptMessage> shown = Shown();
  const int count = static_cast<int>(shown.size());
  if (index < 0 || index >= count) return nullptr;
  // This list runs newest first while the history runs oldest first. With 10 messages, row 0 is
  // entry 9 and row 2 is entry 7.
  const int entry = count - 1 - index;
  const GptMessage& m = shown[static_cast<size_t>(entry)];
  engine::Node* item = CreateItem(list, FromCharacter(m) ? "MessageSlotL" : "MessageSlotR", m, entry, count);
  // Another version of the same reply is no new entry: the list does not push.
  const std::string identity = m.Versions.empty() ? m.UniqueID() : "versions|" + m.Versions.front();
  // The "|w" suffix separates a waiting entry from the finished reply that replaces it: "10|x|w"
  // and then "10|x" are two arrivals, and each pushes the list once.
  if (item && index == 0) AnimateNewest(*item, std::to_string(count) + "|" + identity + (m.isWaiting ? "|w" : ""));
  return item;
}

// Rows run oldest first, so the index is the entry itself, unlike in ProvideNewest. Drawing here
// does not start the push animation.
engine::Node* AIChatUiCtl::ProvideHistory(engine::ListView& list, int index) {
  std::vector<GptMessage> shown = Shown();
  const int count = static_cast<int>(shown.size());
  if (index < 0 || index >= count) return nullptr;
  const GptMessage& m = shown[static_cast<size_t>(index)];
  return CreateItem(list, FromCharacter(m) ? "HMessageSlotL" : "HMessageSlotR", m, index, count);
}

void AIChatUiCtl::AnimateNewest(engine::Node& item, const std::string& key) {
  // Only a newly arrived entry pushes the list; refreshing the same entry again does not.
  if (key == _animatedNewest) return;
  _animatedNewest = key;
  engine::Node* container = node().Find("ScrollContainer");
  auto* list = ComponentAt<engine::ListView>(node(), "MessageScroll");
  if (!container || !list) return;
  // A push still running is cut off. The new one starts from the resting size, not the current
  // one, so quick arrivals do not add up.
  engine::KillTweens(container);
  // With a resting height of 600, an item of 80 and a spacing of 10, the container jumps to 690
  // and eases back to 600 within half a second.
  container->rect().sizeDelta = {containerSizeDelta.x, containerSizeDelta.y + item.Size().y + list->itemSpacing};
  engine::ResizeTo(container, containerSizeDelta, 0.5f).SetEase(engine::Ease::OutSine);
}

// ---------------------------------------------------------------- events

void AIChatUiCtl::GptChooseOptionResponse(const MsgParams& param) {
  // A message that carries no string is ignored; treating it as empty text would ask for a reply
  // without a player message.
  if (auto text = Param<std::string>(param, 0)) RequestGptMessage(*text);
}

void AIChatUiCtl::ReGenerateAIMessageResponse(const MsgParams&) {
  if (!_gptMessageHandler || _gptMessageHandler->AwaitingReply()) return;
  auto& history = _gptMessageHandler->GptMessageHistory;
  // There must be a finished reply to replace, so a history that ends in a player's message or a
  // waiting entry is left alone.
  if (history.empty() || history.back().Role != GptRole::Assistant || history.back().isWaiting) return;
  if (UserInfoManager::Instance().Gem() <= 0) {
    // Without gems nothing can be asked for: the reply stays where it is.
    ShowGemShortage();
    return;
  }
  // The request names every version so far, so the new one differs from them all.
  auto h = HandleAs<AIChatUiCtl>();
  // The retry comes back through this method, so the reply, history and gem checks run again with
  // the values of that moment. The empty content leaves nothing to put back into the input line.
  if (engine::Task<GptResponse> reply = _gptMessageHandler->Regenerate())
    AwaitReply(std::move(reply), "", [h] {
      if (AIChatUiCtl* self = h.get()) self->ReGenerateAIMessageResponse({});
    });
  SyncSendControls();
}

// CreateItem gives every slot the same step action, so the step applies to the newest entry
// whichever slot it came from.
void AIChatUiCtl::StepVersion(int step) {
  if (!_gptMessageHandler || _gptMessageHandler->AwaitingReply()) return;
  const auto& history = _gptMessageHandler->GptMessageHistory;
  if (history.empty()) return;
  _gptMessageHandler->ShowVersion(history.back().Chosen + step);
}

void AIChatUiCtl::OpenMessageMenu(int index) {
  if (!_gptMessageHandler) return;
  const int count = static_cast<int>(Shown().size());
  // Edit and delete apply to the player's last message, the one before the newest reply.
  const bool lastOfPlayer = index + 2 == count && _gptMessageHandler->CanEditLastMessage();
  AIMessageMenuView::Rows rows;
  rows.edit = lastOfPlayer;
  rows.remove = lastOfPlayer && _gptMessageHandler->CanDeleteLastMessage();
  // Copy joins the card that opens anyway; other messages copy through their own menu.
  rows.copy = rows.edit || rows.remove;
  // The index was captured when the row was drawn and may no longer exist; it then yields an empty
  // text instead of reading past the end. Formatting tags are stripped so that the menu receives
  // plain text.
  std::string text = index >= 0 && index < count ? engine::StripRichText(Shown()[index].Content) : std::string();
  if (auto* menu = ComponentAt<AIMessageMenuView>(node(), "MessageMenu")) menu->Show(rows, std::move(text));
}

void AIChatUiCtl::EditLastMessage(const std::string& message) {
  if (!_gptMessageHandler || _gptMessageHandler->AwaitingReply()) return;
  if (UserInfoManager::Instance().Gem() <= 0) {
    ShowGemShortage();
    return;
  }
  auto h = HandleAs<AIChatUiCtl>();
  // The retry holds its own copy of the message, as it may run long after this call's argument is
  // gone. Because a retry is given, OnReply does not put the words into the input line.
  if (engine::Task<GptResponse> reply = _gptMessageHandler->EditLastMessage(message))
    AwaitReply(std::move(reply), message, [h, message] {
      if (AIChatUiCtl* self = h.get()) self->EditLastMessage(message);
    });
  SyncSendControls();
}

// Asks for no new reply, so unlike editing it has no gem check.
void AIChatUiCtl::DeleteLastMessage() {
  if (_gptMessageHandler) _gptMessageHandler->DeleteLastMessage();
}

void AIChatUiCtl::ResetAIResponse(const MsgParams&) {
  if (!_gptMessageHandler) return;
  if (_gptMessageHandler->AwaitingReply()) {
    // The reply on its way is charged and joins this conversation; a reset waits for it.
    HintUiCtl::Open("Wait for " + _roleName + "'s reply first");
    return;
  }
  _gptMessageHandler->ClearMessageHistory();
  // Redraws before the request, so the views follow the cleared conversation even when the request
  // below is not sent for lack of gems.
  GptMessageRefreshResponse({});
  RequestGptMessage("");
}

// ---------------------------------------------------------------- pictures

AIChatPictureBrowser* AIChatUiCtl::Pictures() const { return node().GetComponent<AIChatPictureBrowser>(); }

void AIChatUiCtl::RefreshSelectDrawingBtnShow(const MsgParams& param) {
  // Browsing takes the screen: the conversation's controls step aside meanwhile.
  const bool on = Param<bool>(param, 0).value_or(false);
  engine::Node& root = node();
  // A message without a flag reads as off, so the controls come back rather than stay hidden.
  for (const char* control : {"InteractiveMode", "UserInputField", "Top"}) UiUtil::SetActive(&root, control, !on);
  if (!on)
    if (auto* card = ComponentAt<AIChatRoleMessageCtrl>(root, "RoleMessage")) card->SetShow(false);
  if (AIChatPictureBrowser* pictures = Pictures()) pictures->SetBrowsing(on);
}

void AIChatUiCtl::ApplyCurrentLevelVerticalDrawing(const MsgParams&) {
  if (AIChatPictureBrowser* pictures = Pictures()) pictures->ApplyCurrentLevelPicture();
}

void AIChatUiCtl::RoleIntimacyLevelUp(const MsgParams&) {
  if (AIChatPictureBrowser* pictures = Pictures()) pictures->PresentLevelUp();
}

// ---------------------------------------------------------------- header actions

void AIChatUiCtl::OnReplay() {
  // Nothing is cleared here. The conversation is reset in ResetAIResponse, when a ResetAI message
  // arrives on the bus.
  if (auto* v = ComponentAt<AIResetView>(node(), "ResetView")) v->Show();
}

void AIChatUiCtl::OnSetting() {
  if (auto* v = ComponentAt<AIModelSwitchView>(node(), "LLMSetting")) v->Show();
}

void AIChatUiCtl::OnHistory(bool open) {
  engine::Node* chat = node().Find("InteractiveMode");
  engine::Node* history = node().Find("ChatHistoryMode");
  auto h = HandleAs<AIChatUiCtl>();
  // One closure serves both the header's toggle and the receiver of the message sent below. It
  // holds a handle because that receiver may call it after the window is gone.
  std::function<void()> back = [h] {
    AIChatUiCtl* self = h.get();
    if (!self) return;
    FadeGroup(self->node().Find("InteractiveMode"), 1, true, 0.3f);
    SetGroup(self->node().Find("ChatHistoryMode"), 0, false);
    if (auto* panel = ComponentAt<AIHistoryMessagePanel>(self->node(), "HistoryMessagePanel")) panel->IsShow(false);
  };
  if (!open) {
    back();
    return;
  }
  // The chat stops taking input at once although it is still fading, so a touch cannot reach both
  // the chat and the history shown on the next line.
  FadeGroup(chat, 0, false, 0.3f);
  SetGroup(history, 1, true);
  if (auto* panel = ComponentAt<AIHistoryMessagePanel>(node(), "HistoryMessagePanel")) panel->IsShow(true);
  // The receiver must cast the std::any to exactly std::function<void()>, which is why the closure
  // is declared with that type and not with auto.
  MsgEventCenter::Instance().Send(EMessageSubject::OpenHistoryMessagePanel, std::any(back));
}

void AIChatUiCtl::OnInfo(bool show) {
  auto* card = ComponentAt<AIChatRoleMessageCtrl>(node(), "RoleMessage");
  if (!card) return;
  // The card is filled at each showing, since the same window can be opened for another character.
  // Hiding needs no character data.
  if (show && _roleModel) {
    card->SetNameText(_roleModel->Name);
    card->SetConstellationIcon(_roleModel->Constellation);
    card->SetSignatureText(_roleModel->Signature);
    card->SetDescribeText(_roleModel->Description);
  }
  card->SetShow(show);
}

// Also called by OnBack, so the back action and the on-screen button take the same path.
void AIChatUiCtl::OnBackBtn() {
  ADManager::Instance().IsShowRewardAdPopUI();
  Close();
  UiManager::Instance().SelectMainTab(kMessageTab);
}

void AIChatUiCtl::OnKey(const engine::InputEvent& e) {
  // The listener stays registered while the window is closed but not destroyed, hence the test for
  // mIsOpen.
  if (!DevelopmentShortcuts || !mIsOpen || e.type != engine::InputType::KeyDown) return;
  if (e.key != "M" && e.key != "m") return;
  auto h = HandleAs<AIChatUiCtl>();
  IntimacyManager::Instance().IntimacyChange(_roleName, GPTMood::Happy, [h] {
    if (AIChatUiCtl* self = h.get()) self->RefreshHeader();
  });
}

// ---------------------------------------------------------------- closing

void AIChatUiCtl::OnCloseWindow(bool destroy) {
  // A close without destroy keeps the subscriptions and the key listener. The listener in
  // particular must survive, because OnCreateWindow adds it and a later OnOpenWindow does not.
  if (!destroy) return;
  LogEventManager::Instance().LogEvent(LogEventType::ExitAIChat, {{"role", _roleName}});
  // A reply still on its way is not cancelled: its handler keeps it and stores it.
  if (AIChatPictureBrowser* pictures = Pictures()) pictures->StopLevelUp();
  // Stops a pending trip to the shop, which would otherwise switch the main tab after the player
  // has already left the chat.
  _toShop.Stop();
  _subs.RemoveAll();
  if (_keyListener) engine::UiSystem::Instance().RemoveKeyListener(_keyListener);
  _keyListener = 0;
}

}  // namespace solvane
