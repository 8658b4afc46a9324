/*
 * Shows the displayed entries of one AI conversation in a list view that recycles its items. Init
 * keeps the message handler, gives the list its item provider and subscribes to the event that
 * carries the way back. For an index the list wants, ProvideItem reads the history again, picks a
 * template by role and lets the slot size itself to its text. IsShow brings the item count up to
 * date on opening and spawns a task that fits the list below the history button one frame later.
 * Without an earlier Init there is no handler, and the list stays empty.
 */
#include "client/aichat/ui/ai_history_message_panel.h"

#include <algorithm>

#include "client/aichat/ai_message_format.h"
#include "client/aichat/formatted_gpt_response.h"
#include "client/aichat/gpt_message_handler.h"
#include "client/aichat/ui/ai_chat_ui_ctl.h"
#include "client/core/ui_util.h"
#include "client/data/user_data_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/task/tasks.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace solvane {

namespace {
engine::Text* TextAt(engine::Node* root, const char* path) {
  engine::Node* n = root ? root->Find(path) : nullptr;
  return n ? n->GetComponent<engine::Text>() : nullptr;
}

constexpr float kListGapBelowButton = 24;

// Takes the lowest y of the four corners, so the result does not depend on the order in which
// RootCorners fills them.
float RootBottom(const engine::Node& n) {
  engine::Vec2 c[4];
  n.RootCorners(c);
  return std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
}

// Puts the history button where the settings header's one sits, then lets the message list
// end just below it, so the button never covers the first message.
engine::Task<void> PlaceNextFrame(engine::NodeHandle button, engine::NodeHandle container) {
  // Either node can be destroyed during the wait, so both come in as handles and are resolved only
  // after it.
  co_await engine::NextFrame();
  engine::Node* b = button.get();
  if (!b) co_return;
  engine::UiSystem::Instance().SetWorldPosition(*b, {AIChatUiCtl::HistoryBtnPos.x, AIChatUiCtl::HistoryBtnPos.y});
  if (engine::Node* c = container.get()) {
    // With the button's bottom at 1500 and the container's at 200, the height is 1500 - 24 - 200 =
    // 1276. A result of zero or less leaves the container at the height IsShow gave it.
    float height = RootBottom(*b) - kListGapBelowButton - RootBottom(*c);
    if (height > 0) c->SetSize({c->Size().x, height});
    // Shown from the newest message again, now that the list is shorter.
    if (engine::Node* list = c->Find("MessageScroll"))
      if (auto* lv = list->GetComponent<engine::ListView>()) lv->MovePanelToItemIndex(lv->ItemCount(), 0);
  }
}
}  // namespace

// Runs its body once per slot. The heights must be read before SetContent first resizes the slot;
// read later, they would include the growth of an earlier message.
void AIHistoryMessageSlot::Init() {
  if (_inited) return;
  _inited = true;
  _baseHeight = node().Size().y;
  if (engine::Node* body = node().Find("MessageIconBody/ContentText")) _baseBodyHeight = body->Size().y;
}

void AIHistoryMessageSlot::SetContent(const std::string& name, const std::string& content) {
  Init();
  if (engine::Text* tag = TextAt(&node(), "MessageIconHead/ContentText")) {
    tag->SetText(name);
    if (engine::Node* head = node().Find("MessageIconHead")) head->SetSize({tag->PreferredWidth() + 40, head->Size().y});
  }
  engine::Text* body = TextAt(&node(), "MessageIconBody/ContentText");
  if (!body) return;
  body->SetText(content);
  // Recycled items start again from the template's size.
  node().SetSize({node().Size().x, _baseHeight});
  body->node().SetSize({body->node().Size().x, _baseBodyHeight});
  // With a template slot of 120, a template body of 40 and text that needs 100, grow is 100 - 40 +
  // 50 = 110 and the slot becomes 230 high.
  float grow = body->PreferredHeight() - _baseBodyHeight + 50;
  node().SetSize({node().Size().x, _baseHeight + grow});
}

// The player's words are returned as they are; other entries hold a raw reply that has to be
// parsed before it can be read.
std::string AIHistoryMessagePanel::BodyOf(const std::string& content, bool fromCharacter) {
  if (!fromCharacter) return content;
  return ComposeReplyText(FormattedGptResponse(content));
}

void AIHistoryMessagePanel::Init(std::shared_ptr<GPTMessageHandler> gptMessageHandler, const std::string& roleName) {
  _handler = std::move(gptMessageHandler);
  _roleName = roleName;
  // The callbacks below hold a handle instead of `this`, so one that runs after the panel is gone
  // finds null and does nothing.
  auto h = HandleAs<AIHistoryMessagePanel>();
  UiUtil::AddButtonListener(&node(), "HistoryButton/Button_Selected", [h] {
    if (auto* p = h.get()) p->GoBack();
  });
  if (engine::Node* list = node().Find("MessageScroll"))
    if (auto* lv = list->GetComponent<engine::ListView>()) {
      int count = _handler ? static_cast<int>(_handler->ShowedMessageHistory().size()) : 0;
      lv->InitListView(count, [h](engine::ListView& l, int index) -> engine::Node* {
        AIHistoryMessagePanel* p = h.get();
        return p ? p->ProvideItem(l, index) : nullptr;
      });
    }
  // Clearing first keeps a second Init from subscribing the panel twice.
  _subs.RemoveAll();
  _subs.Add(EMessageSubject::OpenHistoryMessagePanel, this, &AIHistoryMessagePanel::OpenHistoryPanelEvent);
}

// The history may have changed since the list was given its count, so the index is checked against
// a fresh read. Null tells the list that there is no item for it.
engine::Node* AIHistoryMessagePanel::ProvideItem(engine::ListView& list, int index) {
  if (index < 0 || !_handler) return nullptr;
  std::vector<GptMessage> shown = _handler->ShowedMessageHistory();
  if (index >= static_cast<int>(shown.size())) return nullptr;
  const GptMessage& m = shown[static_cast<size_t>(index)];
  // Every role other than User counts as the character's side, which decides the template, the
  // name and whether the content is parsed.
  const bool fromCharacter = m.Role != GptRole::User;
  engine::Node* item = list.NewListItem(fromCharacter ? "MessageSlotL" : "MessageSlotR");
  if (!item) return nullptr;
  const std::string& name = fromCharacter ? _roleName : UserDataManager::LocalData().BasicData.UserName;
  item->GetOrAddComponent<AIHistoryMessageSlot>()->SetContent(name, m.isWaiting ? "..." : BodyOf(m.Content, fromCharacter));
  return item;
}

void AIHistoryMessagePanel::IsShow(bool isShow) {
  node().SetActive(isShow);
  if (!isShow) return;
  if (engine::Node* list = node().Find("MessageScroll"))
    if (auto* lv = list->GetComponent<engine::ListView>()) {
      int count = _handler ? static_cast<int>(_handler->ShowedMessageHistory().size()) : 0;
      // Entries may have been added or removed while the panel was hidden, so the count is set
      // first, then the items on show are filled again.
      lv->SetListItemCount(count, false);
      lv->RefreshAllShownItem();
      lv->MovePanelToItemIndex(count, 0);
    }
  engine::Node* container = node().Find("ScrollContainer");
  if (container) {
    // A first height from the canvas: with a canvas of 1920 and a banner of 60 it is 1920 - 60 -
    // 80 = 1780. PlaceNextFrame replaces it once the button has its place.
    float height = static_cast<float>(UiManager::Instance().CanvasSize().Height) - UiUtil::GetScreenTopBanner() - 80;
    container->SetSize({container->Size().x, height});
  }
  if (engine::Node* button = node().Find("HistoryButton"))
    engine::SpawnBound(Lifetime(), PlaceNextFrame(button->handle(), container ? container->handle() : engine::NodeHandle{}),
                       "history button");
}

// A message without a callable as its first parameter leaves the earlier way back in force.
void AIHistoryMessagePanel::OpenHistoryPanelEvent(const MsgParams& param) {
  if (auto back = Param<std::function<void()>>(param, 0)) _back = *back;
}

// The panel does not hide itself here; that is left to the callable. Before one has arrived, the
// button does nothing.
void AIHistoryMessagePanel::GoBack() {
  if (_back) _back();
}

// The subscription was made with a plain `this`, so it must end before the panel does.
void AIHistoryMessagePanel::OnDestroy() { _subs.RemoveAll(); }

}  // namespace solvane
