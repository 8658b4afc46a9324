/*
 * Shows one row per matched role, with rows borrowed from the pool and indexed by role name.
 * Creation binds the buttons, subscribes to two messages and builds the list. RefreshMatchedRoles
 * then throws the rows away and builds them again, while RefreshMsg only re-initialises the row it
 * names. The advert banner is separate from the list and is decided again at each opening.
 */
#include "client/story/ui/message_list_ui_ctl.h"

#include "client/characters/role_match_manager.h"
#include "client/core/app_hooks.h"
#include "client/core/debug_util.h"
#include "client/core/pool_manager.h"
#include "client/core/ui_util.h"
#include "client/services/log_event_manager.h"
#include "client/story/ui/message_list_slot.h"
#include "client/ui/ui_manager.h"

namespace solvane {


namespace {
constexpr int kMatchCardTab = 0;
}

void MessageListUiCtl::OnCreateWindow() {
  UiUtil::SetActive(&node(), "MatchedSlot", false);
  BindEvent("SwipingBtn", nullptr, [](engine::Node*) { UiManager::Instance().SelectMainTab(kMatchCardTab); });
  BindEvent("LumivarBanner", nullptr, [this](engine::Node*) {
    if (Hooks().OpenPromotedStore) Hooks().OpenPromotedStore();
    LogEventManager::Instance().LogEvent(LogEventType::LumivarAdClick, {{"type", "banner"}});
    ShowBanner(false);
  });
  BindEvent("LumivarBanner/CloseButton", nullptr, [this](engine::Node*) { ShowBanner(false); });
  _subs.Add(EMessageSubject::RefreshMatchedRoles, this, &MessageListUiCtl::OnRefreshMatchedResponse);
  _subs.Add(EMessageSubject::RefreshMsg, this, &MessageListUiCtl::OnRefreshMsgResponse);
  BuildList(false);
}

void MessageListUiCtl::OnOpenWindow(const UiArgs&) {
  // A hook that is not set counts as a no, so the banner stays hidden. The node is switched
  // directly here because ShowBanner(false) would also call ClearBanner.
  const bool banner = Hooks().ShouldShowBanner && Hooks().ShouldShowBanner();
  UiUtil::SetActive(&node(), "LumivarBanner", banner);
  if (banner) LogEventManager::Instance().LogEvent(LogEventType::LumivarAdShow, {{"type", "banner"}});
}

void MessageListUiCtl::ShowBanner(bool on) {
  if (!on && Hooks().ClearBanner) Hooks().ClearBanner();
  UiUtil::SetActive(&node(), "LumivarBanner", on);
}

MessageListSlot* MessageListUiCtl::Row(const std::string& roleName) const {
  auto it = _rows.find(roleName);
  return it == _rows.end() ? nullptr : it->second.get();
}

void MessageListUiCtl::BuildList(bool rebuild) {
  if (rebuild) {
    // The map is the record of which nodes are rows, so they go back to the pool before it is
    // cleared. A handle whose slot is gone yields null and is skipped.
    for (auto& [name, row] : _rows)
      if (MessageListSlot* slot = row.get()) PoolManager::Instance().PushPool(&slot->node());
    _rows.clear();
  }
  engine::Node* content = node().Find("MatchedContent");
  engine::Node* templ = content ? content->FindChild("MatchedSlot") : nullptr;
  try {
    if (!content || !templ) throw std::runtime_error("MessageListUi has no MatchedContent/MatchedSlot");
    // Advances only when a row is placed, so skipped roles leave no gap: the third row sits at y =
    // -280 * 2 = -560.
    int position = 0;
    for (const RoleModelPtr& role : RoleMatchManager::Instance().GetMatchedRoles()) {
      // Rows are keyed by name, so a second role with the same name gets no row of its own.
      if (!role || _rows.count(role->Name)) continue;
      engine::Node* row = PoolManager::Instance().PopPool(templ, content);
      if (!row) continue;
      row->SetName("MatchedSlot");
      row->SetActive(true);
      // Rows stack from the top of the content, one row height apart.
      row->rect().anchoredPosition = {row->rect().anchoredPosition.x, -kRowHeight * static_cast<float>(position++)};
      auto* slot = row->GetOrAddComponent<MessageListSlot>();
      // Stored before Init, so if Init throws the row is still in the map and the next rebuild can
      // return it to the pool.
      _rows[role->Name] = slot->HandleAs<MessageListSlot>();
      slot->Init(role);
    }
  } catch (const std::exception& e) {
    DebugUtil::LogError("the message list stopped building");
    DebugUtil::LogException(e);
  }
  // Runs after a caught failure too, so the labels and the content height follow the rows that
  // were really made.
  const bool any = !_rows.empty();
  UiUtil::SetActive(&node(), "NoMessage", !any);
  UiUtil::SetActive(&node(), "TitleText", any);
  UiUtil::SetActive(&node(), "MatchedScroll", any);
  if (content) {
    engine::Vec2 size = content->Size();
    // The height covers exactly the rows: five give 5 * 280 = 1400, none gives 0.
    content->SetSize({size.x, kRowHeight * static_cast<float>(_rows.size())});
  }
}

void MessageListUiCtl::OnRefreshMatchedResponse(const MsgParams&) { BuildList(true); }

void MessageListUiCtl::OnRefreshMsgResponse(const MsgParams& param) {
  // A message without a name, or naming a role that has no row, is ignored. The role is looked up
  // afresh in the match list, and the row stays as it was if the role is no longer there.
  auto name = Param<std::string>(param, 0);
  MessageListSlot* row = name ? Row(*name) : nullptr;
  if (!row) return;
  for (const RoleModelPtr& role : RoleMatchManager::Instance().GetMatchedRoles())
    if (role && role->Name == *name) {
      row->Init(role);
      return;
    }
}

void MessageListUiCtl::OnCloseWindow(bool destroy) {
  // A page that is only hidden keeps its subscriptions, so its rows are still updated while it is
  // out of sight.
  if (destroy) _subs.RemoveAll();
}

}  // namespace solvane
