/*
 * Runs a live conversation with an AI character inside the story chat screen. Begin opens the
 * conversation handler, prepares the input area and subscribes to refresh messages; each refresh
 * leads to Rebuild, which turns the handler's history into story messages for the screen's list. A
 * typed message passes through Send and Request to the handler, and ShowReply waits for the
 * outcome and acts only on failures. An empty _handler means that no conversation is open, which
 * late callbacks have to expect.
 */
#include "client/aichat/ui/chatting_ai_mode.h"

#include <algorithm>
#include <cmath>

#include "client/aichat/ai_message_format.h"
#include "client/aichat/formatted_gpt_response.h"
#include "client/aichat/gpt_message_handler.h"
#include "client/aichat/ui/ai_chat_ui_ctl.h"
#include "client/services/user_info_manager.h"
#include "client/core/resource_manager.h"
#include "client/core/ui_util.h"
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/ui_manager.h"
#include "engine/task/tasks.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace solvane {
namespace {
template <typename T>
T* At(engine::Node* root, const char* path) {
  engine::Node* n = root ? root->Find(path) : nullptr;
  return n ? n->GetComponent<T>() : nullptr;
}
}  // namespace

void ChattingAiMode::Begin(const RoleModel& role, std::function<void()> refreshList) {
  // Ending first drops the previous conversation's subscription, messages and pending jump to the
  // shop, so Begin can follow another Begin directly.
  End();
  _roleName = role.Name;
  _refreshList = std::move(refreshList);
  _handler = GPTMessageHandler::Open(role.Prompt, role.OpeningCues, role.Name, role.LogContent);
  _handler->PromptVersion = role.PromptVersion;
  if (auto notice = _handler->TakeRecoveryNotice()) HintUiCtl::Open(*notice);
  _texts.clear();

  engine::Node* bottom = Bottom();
  if (bottom) {
    // The story chat's layout leaves the area empty; the AI mode brings its input line.
    if (!bottom->Find("InputField")) ResourceManager::Instance().InstantiateUi("AIGPTBottomInput", bottom);
    bottom->SetActive(true);
    _bottomY = bottom->rect().anchoredPosition.y;
    // The sizes are taken only while _textHeight is still negative: on a later Begin the area may
    // have grown with typed text, and that height would pass for the designed one.
    if (auto* text = At<engine::Text>(bottom, "InputField/Text"); text && _textHeight < 0) {
      _textHeight = text->node().Size().y;
      _heightMargin = bottom->Size().y - _textHeight;
    }
  }
  auto h = HandleAs<ChattingAiMode>();
  if (auto* input = At<engine::InputField>(bottom, "InputField")) {
    input->characterLimit = 200;
    // The input line can outlive one conversation, so the listener of an earlier Begin is removed
    // first; otherwise one change would run OnInputChanged several times.
    input->onValueChanged.RemoveListeners(this);
    input->onValueChanged.AddListener([h](const std::string&) {
      if (auto* self = h.get()) self->OnInputChanged();
    }, this);
  }
  UiUtil::AddButtonListener(bottom, "SendButton", [h] {
    if (auto* self = h.get()) self->Send();
  });
  _subs.Add(EMessageSubject::GPTMessageRefresh, this, &ChattingAiMode::GptMessageRefreshResponse);
  _handler->RecordLatestReply();
  Rebuild();
  const auto& history = _handler->GptMessageHistory;
  if (!_handler->AwaitingReply() && !history.empty() && (history.back().isWaiting || history.back().Role == GptRole::User))
    Request("");
}

void ChattingAiMode::End() {
  // A reply still on its way is not cancelled: the conversation keeps and stores it.
  _toShop.Stop();
  _subs.RemoveAll();
  // ShowReply compares against this pointer, so emptying it keeps a late failure from showing a
  // hint after leaving.
  _handler.reset();
  _messages.clear();
  _keyboard = -1;
  if (engine::Node* bottom = Bottom()) {
    bottom->SetActive(false);
    bottom->rect().anchoredPosition.y = _bottomY;
  }
}

void ChattingAiMode::OnDestroy() { End(); }

MessagePtr ChattingAiMode::HistoryAt(int index) const {
  if (index < 0 || index >= HistoryCount()) return nullptr;
  return _messages[static_cast<size_t>(index)];
}

void ChattingAiMode::Rebuild() {
  _messages.clear();
  if (!_handler) return;
  std::vector<GptMessage> shown = _handler->ShowedMessageHistory();
  for (size_t i = 0; i < shown.size(); ++i) {
    const GptMessage& m = shown[i];
    auto message = std::make_shared<MessageBase>();
    message->phraseId = std::to_string(i);
    if (m.Role == GptRole::User) {
      message->type = "User";
      message->phrase = m.Content;
    } else {
      message->type = "Mate";
      if (m.isWaiting) {
        message->phrase = "...";
      } else {
        // Rebuild runs on every refresh, so composed replies are kept by UniqueID and only a new
        // one is parsed.
        auto [it, added] = _texts.try_emplace(m.UniqueID());
        if (added) it->second = ComposeReplyText(FormattedGptResponse(m.Content));
        message->phrase = it->second;
      }
    }
    _messages.push_back(std::move(message));
  }
  if (_refreshList) _refreshList();
}

void ChattingAiMode::GptMessageRefreshResponse(const MsgParams&) { Rebuild(); }

bool ChattingAiMode::Sending() const { return _handler && _handler->AwaitingReply(); }

engine::Task<void> ChattingAiMode::GoToShopLater() {
  co_await engine::Delay(1.0);
  UiManager::Instance().CloseWindow("ChattingUi", true);
  UiManager::Instance().SelectMainTab(AIChatUiCtl::kShopTab);
}

void ChattingAiMode::ShowGemShortage() {
  HintUiCtl::Open("Get more gems to chat more with " + _roleName);
  // A second shortage within the one-second delay repeats the hint but keeps the running
  // countdown, so the shop is opened once.
  if (!_toShop || _toShop.IsDone() || _toShop.IsStopped())
    _toShop = engine::SpawnBound(Lifetime(), GoToShopLater(), "story chat to the shop");
}

bool ChattingAiMode::Request(const std::string& message) {
  if (!_handler || _handler->AwaitingReply()) return false;
  if (UserInfoManager::Instance().Gem() <= 0) {
    ShowGemShortage();
    return false;
  }
  engine::Task<GptResponse> reply = _handler->Send(message);
  if (!reply) return false;
  engine::SpawnBound(Lifetime(), ShowReply(std::move(reply), message), "story chat AI reply shown");
  return true;
}

engine::Task<void> ChattingAiMode::ShowReply(engine::Task<GptResponse> reply, std::string message) {
  // Remembers before the wait which conversation the reply belongs to; the pointer is weak, so it
  // does not itself keep a closed conversation alive.
  std::weak_ptr<GPTMessageHandler> conversation = _handler;
  GptResponse response = co_await reply;
  // Ended, or begun for another character, meanwhile: nothing to show here.
  if (response.Success || !_handler || conversation.lock() != _handler) co_return;
  if (response.HttpStatus == 402) {
    ShowGemShortage();
  } else if (response.TransportFailure) {
    // The plain sentence; a typed message goes back into the input line to send again.
    HintUiCtl::Open(response.Error);
    // The request made by Begin has an empty message, so there is nothing to restore. Text typed
    // during the wait takes precedence and is not overwritten.
    if (!message.empty())
      if (auto* input = At<engine::InputField>(Bottom(), "InputField"); input && input->text().empty())
        input->SetText(message);
  } else {
    HintUiCtl::Open(kFailedHint);
  }
}

void ChattingAiMode::Send() {
  auto* input = At<engine::InputField>(Bottom(), "InputField");
  if (!input || input->text().empty() || !_handler) return;
  // One reply at a time: while one is awaited the message stays in the input line.
  if (_handler->AwaitingReply()) return;
  const auto& history = _handler->GptMessageHistory;
  if (!history.empty() && history.back().Role == GptRole::User) return;
  std::string text = input->text();
  // The input is cleared only once an exchange has started, so a refusal for lack of gems leaves
  // the text in place.
  if (Request(text)) input->SetText("");
}

void ChattingAiMode::OnInputChanged() {
  engine::Node* bottom = Bottom();
  auto* input = At<engine::InputField>(bottom, "InputField");
  auto* measure = At<engine::Text>(bottom, "InputField/CalculatText");
  if (!input || !measure || _textHeight < 0) return;
  measure->SetText(input->text());
  // The designed height is the lower limit. With a text height of 40 in an area of 100 the margin
  // is 60, so text needing 80 gives an area of 140, and short text brings it back to 100.
  float needed = std::max(measure->PreferredHeight(), _textHeight);
  float current = bottom->Size().y - _heightMargin;
  if (std::fabs(needed - current) > 1) {
    bottom->SetSize({bottom->Size().x, needed + _heightMargin});
    if (_refreshList) _refreshList();
  }
}

void ChattingAiMode::Update() {
  if (!_handler) return;
  engine::Node* bottom = Bottom();
  if (!bottom) return;
  float keyboard = engine::UiSystem::Instance().KeyboardHeight();
  if (std::fabs(keyboard - _keyboard) > 1) {
    _keyboard = keyboard;
    float scale = UiManager::Exists() ? UiManager::Instance().CanvasScale() : 1.0f;
    // The keyboard height is scaled to canvas units: 600 at scale 0.5 gives 300 - 50 = 250. The
    // larger of that and the resting position wins, so a low keyboard cannot pull the area down.
    bottom->rect().anchoredPosition.y = keyboard > 0 ? std::max(_bottomY, keyboard * scale - 50) : _bottomY;
    if (_refreshList) _refreshList();
  }
  auto* input = At<engine::InputField>(bottom, "InputField");
  auto* send = At<engine::Button>(bottom, "SendButton");
  if (input && send) {
    const auto& history = _handler->GptMessageHistory;
    bool playerLast = !history.empty() && history.back().Role == GptRole::User;
    // Mirrors the tests in Send. The gem balance plays no part here, so a player with none can
    // still press and get the shortage hint from Request.
    bool enabled = !input->text().empty() && !playerLast && !_handler->AwaitingReply();
    if (send->interactable != enabled) send->SetInteractable(enabled);
  }
}

}  // namespace solvane
