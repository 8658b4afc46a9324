/*
 * Runs the chat screen of one character, either with a story runner supplying scripted lines or
 * with a ChattingAiMode component supplying the history. Opening drops everything tied to the
 * previous character and, for a story, waits for the runner before the bottom, the header and the
 * centre are set up and subscribed. From then on events drive the screen: new lines rebuild the
 * list, offers fill the two answer options, and favor, photo and online changes update the rest.
 * Other characters' stories use the same subjects, so names or phrase ids are compared with the
 * character on screen before most of these events take effect.
 */
#include "client/story/ui/chatting_ui_ctl.h"

#include <set>

#include <fmt/format.h>

#include "client/aichat/ui/chatting_ai_mode.h"
#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/ui_util.h"
#include "client/data/chatting_record_system.h"
#include "client/services/log_event_manager.h"
#include "client/story/message_handler.h"
#include "client/story/message_handler_manager.h"
#include "client/story/message_manager.h"
#include "client/story/ui/chatting_msg_option.h"
#include "client/story/ui/chatting_msg_slot.h"
#include "client/story/ui/date_ui_ctl.h"
#include "client/story/ui/favor_hint.h"
#include "client/story/ui/favor_reward_ui_ctl.h"
#include "client/story/ui/off_line_ui_ctl.h"
#include "client/ui/ui_manager.h"
#include "client/widgets/avatar.h"
#include "engine/tween/node_tweens.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/list_view.h"
#include "engine/ui/slider.h"

namespace solvane {

namespace {
MsgEventCenter& Bus() { return MsgEventCenter::Instance(); }
constexpr int kMessageTab = 1;
}  // namespace

// The role name travels as the window's only argument and is read back in OnOpenWindow.
void ChattingUiCtl::Open(const std::string& roleName) {
  auto& ui = UiManager::Instance();
  if (UiBase* tab = ui.Find("MainTopTab")) tab->CloseWindow(false);
  ui.OpenNormalWindow("ChattingUi", nullptr, UiArgs{roleName});
}

// An empty type and "Waite" share the left-hand cell with "Mate". An unknown type gives an empty
// name, for which ProvideItem supplies no cell.
std::string ChattingUiCtl::TemplateOf(const std::string& type) {
  if (type == "User") return "MessageSlotR";
  if (type.empty() || type == "Waite" || type == "Mate") return "MessageSlotL";
  if (type == "Bubble") return "MessageSlotBubble";
  if (type == "Description") return "MessageSlotDescription";
  return "";
}

// Does the set-up that does not depend on the character. The option and hint components are added
// here so that Option() and Hint() find them later.
void ChattingUiCtl::OnCreateWindow() {
  BindEvent("Preview", nullptr, [](engine::Node* preview) { preview->SetActive(false); });
  for (const char* hidden : {"Preview", "GoDate", "GPTBottom", "ChattingBottom"}) UiUtil::SetActive(&node(), hidden, false);
  for (const char* option : {"Option1", "Option2"})
    if (engine::Node* n = node().Find(option)) n->GetOrAddComponent<ChattingMsgOption>();
  if (engine::Node* hint = node().Find("FavorHint")) hint->GetOrAddComponent<FavorHint>();
}

// Like the lookups below, this gives null when the node or its component is absent, so callers
// test the result. Nothing is cached; each call searches again.
ChattingMsgOption* ChattingUiCtl::Option(int i) const {
  engine::Node* n = node().Find(i == 0 ? "Option1" : "Option2");
  return n ? n->GetComponent<ChattingMsgOption>() : nullptr;
}

engine::ListView* ChattingUiCtl::List() const {
  engine::Node* n = node().Find("MessageScroll");
  return n ? n->GetComponent<engine::ListView>() : nullptr;
}

FavorHint* ChattingUiCtl::Hint() const {
  engine::Node* n = node().Find("FavorHint");
  return n ? n->GetComponent<FavorHint>() : nullptr;
}

engine::Slider* ChattingUiCtl::FavorSlider() const {
  engine::Node* n = node().Find("FavorSlider");
  return n ? n->GetComponent<engine::Slider>() : nullptr;
}

// Asks whoever owns the history in the current mode and does not count the typing dots. While a
// story's runner is still being fetched the count is 0, so the list has nothing to show.
int ChattingUiCtl::HistoryCount() const {
  if (_mode == ChatMode::Scripted && _handler) return static_cast<int>(_handler->CurrentMessageList().size());
  if (_mode == ChatMode::AI)
    if (auto* ai = node().GetComponent<ChattingAiMode>()) return ai->HistoryCount();
  return 0;
}

// The range check also protects the dereferences below: a count above 0 is only possible when the
// AI component or the runner exists.
MessagePtr ChattingUiCtl::HistoryAt(int index) const {
  if (index < 0 || index >= HistoryCount()) return nullptr;
  if (_mode == ChatMode::AI) return node().GetComponent<ChattingAiMode>()->HistoryAt(index);
  return _handler->CurrentMessageList()[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- opening

void ChattingUiCtl::Unbind() {
  // The same window can be opened for another character while it still holds the last one, so AI
  // mode, subscriptions, a pending set-up and the runner are all let go here. Subscriptions left
  // in place would be added a second time by the next set-up.
  if (auto* ai = node().GetComponent<ChattingAiMode>()) ai->End();
  _subs.RemoveAll();
  _setUp.Stop();
  _handler.reset();
  _mode = ChatMode::None;
  _typingExpected = false;
  _typingShown = false;
  _offer = {};
  _restoreOffer = false;
  for (const char* hidden : {"Preview", "GoDate", "GPTBottom", "ChattingBottom"}) UiUtil::SetActive(&node(), hidden, false);
}

void ChattingUiCtl::OnOpenWindow(const UiArgs& objs) {
  // Stays empty when the argument is absent or is not a string, since the pointer form of any_cast
  // gives null on a type mismatch.
  std::string name;
  if (!objs.empty())
    if (auto* s = std::any_cast<std::string>(&objs[0])) name = *s;
  Unbind();
  // A second guard besides stopping _setUp: a set-up that still resumes after a newer open finds a
  // different number and leaves the screen alone.
  const unsigned binding = ++_binding;
  _roleName = name;
  UiUtil::SetText(&node(), "RoleNameText", name);
  _roleModel = RoleManager::Instance().GetRoleModel(name);
  RoleContactData* contact = RoleManager::Instance().GetRoleContact(name);
  // A character without contact data counts as online.
  _online = contact ? contact->Online : true;

  if (engine::ListView* list = List()) {
    list->InitListView(0, [this](engine::ListView& lv, int index) { return ProvideItem(lv, index); });
  }
  if (_roleModel && _roleModel->IsAI()) {
    StartAiMode();
  } else {
    _mode = ChatMode::Scripted;
    _setUp = engine::SpawnBound(Lifetime(), SetUpScripted(name, binding), "chat set-up");
  }
  LogEventManager::Instance().LogEvent(LogEventType::EnterChat, {{"role", name}});
}

// The name is taken by value because the coroutine outlives the call that started it; a reference
// to the caller's local would dangle after the first wait.
engine::Task<void> ChattingUiCtl::SetUpScripted(std::string roleName, unsigned binding) {
  std::shared_ptr<MessageHandler> handler = co_await MessageHandlerManager::Instance().GetMessageHandler(roleName);
  // Bound to the window, so it is alive; a newer open owns the screen now.
  if (binding != _binding) co_return;
  if (!handler) {
    DebugUtil::LogError("the chat of " + roleName + " has no story runner");
    co_return;
  }
  _handler = handler;
  _subs.Add(EMessageSubject::OffLine, this, &ChattingUiCtl::OffLineResponse);
  _subs.Add(EMessageSubject::OnLine, this, &ChattingUiCtl::OnLineResponse);
  // The centre comes last because it may end by stepping the runner. The lines and offers that
  // step produces then meet handlers that are already subscribed, and options already cleared.
  SetUpBottom();
  SetUpHeader();
  SetUpCentre();
}

// Only the header's subscriptions are made in this mode; lines, offers and online changes of the
// stories are not listened to. New AI lines reach the list through the RefreshList callback.
void ChattingUiCtl::StartAiMode() {
  _mode = ChatMode::AI;
  SetUpHeader();
  if (engine::ListView* list = List()) list->SetListItemCount(0, true);
  if (_roleModel) node().GetOrAddComponent<ChattingAiMode>()->Begin(*_roleModel, [this] { RefreshList(); });
}

void ChattingUiCtl::SetUpBottom() {
  UiUtil::SetActive(&node(), "ChattingBottom", true);
  // An empty offer puts both options in the None state, which removes the answers of the character
  // shown before.
  SetMsgOptions({}, false, "");
  _subs.Add(EMessageSubject::RefreshMsgOption, this, &ChattingUiCtl::MsgOptionResponse);
  _subs.Add(EMessageSubject::NoneMsgOption, this, &ChattingUiCtl::NoneMsgOptionResponse);
  _subs.Add(EMessageSubject::HideMsgOption, this, &ChattingUiCtl::HideMsgOptionResponse);
  _subs.Add(EMessageSubject::StartDate, this, &ChattingUiCtl::StartDateResponse);
}

void ChattingUiCtl::SetUpHeader() {
  RoleContactData* contact = RoleManager::Instance().GetRoleContact(_roleName);
  if (engine::Slider* slider = FavorSlider()) {
    // A favor animation started for the previous character may still be running and would move the
    // bar away from the value set next.
    engine::KillTweens(&slider->node());
    slider->SetValueWithoutNotify(static_cast<float>(contact ? contact->Favor : 0));
  }
  BindEvent("BackBtn", nullptr, [this](engine::Node*) {
    Close();
    UiManager::Instance().SelectMainTab(kMessageTab);
  });
  SetAvatarOnline(_online);
  BindEvent("ChattingTop/Avatar", nullptr, [this](engine::Node*) { OpenProfile(); });
  BindEvent("PhotoBtn", nullptr, [this](engine::Node*) { OpenProfile(); });
  CountLockedPhotos();
  _subs.Add(EMessageSubject::RefreshChattingCurrency, this, &ChattingUiCtl::RefreshCurrencyResponse);
  _subs.Add(EMessageSubject::RefreshPhoto, this, &ChattingUiCtl::RefreshPhotoResponse);
}

void ChattingUiCtl::SetUpCentre() {
  RefreshList();
  _subs.Add(EMessageSubject::RefreshMsg, this, &ChattingUiCtl::MsgRefreshResponse);
  _subs.Add(EMessageSubject::FavorUp, this, &ChattingUiCtl::FavorUpResponse);
  _subs.Add(EMessageSubject::FavorFull, this, &ChattingUiCtl::FavorFullResponse);
  _subs.Add(EMessageSubject::ChattingPhotoView, this, &ChattingUiCtl::PhotoViewResponse);
  // Called directly and not sent over the bus: it clears the offer and typing state and redraws
  // the list for this screen alone.
  MsgRefreshResponse(MsgParams{_roleName});
  OfferDueFavorGift();
  // An offline character's story is not stepped here; OnLineResponse does that on the return. A
  // runner that stands at a date gets the date button in place of its next line.
  if (!_online || !_handler) return;
  if (_handler->IsDate) ShowGoDate();
  else _handler->HandleNextMsg();
}

// Ends when no gift is due or a reward window is already open, so gifts never stack. The callback
// holds a handle, because the chat may be gone by the time a gift is collected.
void ChattingUiCtl::OfferDueFavorGift() {
  if (RoleManager::Instance().FavorGiftsDue(_roleName) <= 0) return;
  if (UiManager::Instance().GetOpenedWindow<FavorRewardUiCtl>()) return;
  // One window per gift: collecting one offers the next still due.
  auto self = HandleAs<ChattingUiCtl>();
  FavorRewardUiCtl::Open(_roleName, [self] {
    if (ChattingUiCtl* c = self.get()) c->OfferDueFavorGift();
  });
}

void ChattingUiCtl::SetAvatarOnline(bool online) {
  if (engine::Node* n = node().Find("ChattingTop/Avatar"))
    if (auto* avatar = n->GetComponent<Avatar>()) {
      // An avatar that already shows this character only needs its online state changed; a full
      // Init is for a new name.
      if (avatar->RoleName() == _roleName) avatar->ResetAvatar(online);
      else avatar->Init(_roleName, online);
    }
}

void ChattingUiCtl::OpenProfile() {
  const std::string name = _roleName;
  // The profile hides the chat; its back button shows it again.
  CloseWindowWithinUIMgr(false);
  UiManager::Instance().OpenPopWindow("RoleUi", nullptr, UiArgs{name});
}

void ChattingUiCtl::CountLockedPhotos() {
  // The number on the red dot is the count of photos still locked. At 0 the dot is hidden and its
  // old text does not matter.
  int locked = ChattingRecordSystem::Instance().GetLockedPhotoCount(_roleName);
  engine::Node* btn = node().Find("PhotoBtn");
  if (!btn) return;
  UiUtil::SetActive(btn, "RedDot", locked > 0);
  if (locked > 0) UiUtil::SetText(btn, "RedDotText", locked);
}

// ---------------------------------------------------------------- the list

void ChattingUiCtl::RefreshList() {
  engine::ListView* list = List();
  if (!list) return;
  // The typing dots are an extra item behind the history, not a message in it: with 12 lines and
  // the dots showing, the count is 13 and index 12 is the dots.
  list->SetListItemCount(HistoryCount() + (_typingShown ? 1 : 0), false);
  ScrollToEnd();
}

// Runs on each refresh, so a new line brings the view to the end even when the player had scrolled
// up.
void ChattingUiCtl::ScrollToEnd() {
  engine::ListView* list = List();
  if (!list) return;
  list->MovePanelToItemIndex(list->ItemCount(), kScrollEndOffset);
  list->SetVerticalNormalizedPosition(0);
}

// Supplies the cell for one list index. The dots are tested first because HistoryAt gives null for
// an index equal to the count. Null is returned for a negative index, one past the end or a type
// without a template.
engine::Node* ChattingUiCtl::ProvideItem(engine::ListView& list, int index) {
  if (index < 0) return nullptr;
  const int count = HistoryCount();
  if (index == count && _typingShown) {
    engine::Node* item = list.NewListItem("MessageSlotL");
    if (item) item->GetOrAddComponent<ChattingMsgSlot>()->InitTyping(_roleName);
    return item;
  }
  MessagePtr message = HistoryAt(index);
  if (!message) return nullptr;
  const std::string templ = TemplateOf(message->type);
  if (templ.empty()) return nullptr;
  engine::Node* item = list.NewListItem(templ);
  if (!item) return nullptr;
  // In AI mode _handler is null, so the cell finds no message id to look up an emoji pick with.
  item->GetOrAddComponent<ChattingMsgSlot>()->Init(index, message, _roleName, true, false, _handler);
  return item;
}

void ChattingUiCtl::Update() {
  // Polling begins once NoneMsgOptionResponse expects a line. As long as the runner holds nothing,
  // both flags are false and polling goes on; when a line becomes pending the dots appear, and
  // when it no longer is they go and polling stops. The list is rebuilt only on those two changes.
  if (!_typingExpected || _mode != ChatMode::Scripted) return;
  // The runner holds the character's next line for a moment: the typing dots show meanwhile.
  const bool pending = _handler && _handler->IsLinePending();
  if (pending == _typingShown) return;
  _typingShown = pending;
  if (!pending) _typingExpected = false;
  RefreshList();
}

// ---------------------------------------------------------------- events

void ChattingUiCtl::MsgRefreshResponse(const MsgParams& param) {
  auto name = Param<std::string>(param, 0);
  if (!name) return;
  if (*name != _roleName) {
    // Another character's line: the options it cleared on its way are this story's again.
    if (_restoreOffer && HistoryCount() == _historyAtClear) {
      _restoreOffer = false;
      _typingExpected = false;
      SetMsgOptions(_offer.messages, _offer.isVariant, _offer.variantKey);
    }
    return;
  }
  // This story moved on: what it offered before is taken or gone.
  _restoreOffer = false;
  _offer = {};
  _typingExpected = false;
  // Cleared before the refresh, so the new line takes the place of the dots and does not appear
  // above them.
  _typingShown = false;
  RefreshList();
}

// Gathers the phrase ids of the runner's current entry, from its messages, its variants and their
// branches, and requires each offered message to be among them. One foreign or null message
// refuses the whole offer. An empty offer passes once the entry is found, as it holds nothing
// foreign.
bool ChattingUiCtl::OfferBelongsHere(const std::vector<MessagePtr>& messages) const {
  if (!_handler) return false;
  auto model = MessageManager::Instance().GetMessageModel(_handler->GetCurrentChapterName());
  const int entryIndex = _handler->CurrentEntryIndex();
  if (!model || entryIndex < 0 || entryIndex >= static_cast<int>(model->entries.size())) return false;
  // Phrase ids are unique within a chapter (and chapters belong to one character).
  const MessageEntry& entry = model->entries[static_cast<size_t>(entryIndex)];
  std::set<std::string> ids;
  for (const MessagePtr& m : entry.messages) ids.insert(m->phraseId);
  for (const MessageVariant& v : entry.variants) {
    ids.insert(v.phraseId);
    for (const MessagePtr& m : v.branch) ids.insert(m->phraseId);
  }
  for (const MessagePtr& m : messages)
    if (!m || !ids.count(m->phraseId)) return false;
  return true;
}

// Both options are set each time, so a shorter offer also clears what the last one left. One free
// message gives Normal and None; two messages priced 0 and 5 give Normal and Pay. Init comes
// before SetState because the state is shown with the message's phrase or price.
void ChattingUiCtl::SetMsgOptions(const std::vector<MessagePtr>& messages, bool isVariant, const std::string& variantKey) {
  for (int i = 0; i < 2; ++i) {
    ChattingMsgOption* option = Option(i);
    if (!option) continue;
    // Each option has its own try, so when the first one fails it is logged and the second is
    // still set.
    try {
      MessagePtr message = i < static_cast<int>(messages.size()) ? messages[static_cast<size_t>(i)] : nullptr;
      option->Init(_roleName, message, i, isVariant, variantKey, false, _handler);
      using State = ChattingMsgOption::MsgOptionState;
      option->SetState(!message ? State::None : message->price > 0 ? State::Pay : State::Normal);
    } catch (const std::exception& e) {
      DebugUtil::LogError(fmt::format("answer option {} of {} could not be set", i + 1, _roleName));
      DebugUtil::LogException(e);
    }
  }
}

void ChattingUiCtl::MsgOptionResponse(const MsgParams& param) {
  // Parameters that are absent or of another type fall back to an empty offer without a variant.
  Offer offer{Param<std::vector<MessagePtr>>(param, 0).value_or(std::vector<MessagePtr>{}),
              Param<bool>(param, 1).value_or(false), Param<std::string>(param, 2).value_or("")};
  // Every runner offers on the same subject: another character's offer (a story going on in
  // the background) must not become this one's answers.
  if (!OfferBelongsHere(offer.messages)) return;
  // Kept because another story's event may clear the options; MsgRefreshResponse then puts them
  // back from this copy.
  _offer = offer;
  _restoreOffer = false;
  SetMsgOptions(offer.messages, offer.isVariant, offer.variantKey);
}

// The parameters are not read, so any story's event clears the options. The offer itself stays
// stored, and the next line to arrive decides whether it is dropped or shown again.
void ChattingUiCtl::NoneMsgOptionResponse(const MsgParams&) {
  using State = ChattingMsgOption::MsgOptionState;
  if (ChattingMsgOption* o = Option(0)) o->SetState(State::None);
  if (ChattingMsgOption* o = Option(1)) o->SetState(State::Hide);
  // A character line is on its way; should it be another character's, the offer comes back
  // when that line arrives.
  _typingExpected = true;
  _restoreOffer = !_offer.messages.empty();
  _historyAtClear = HistoryCount();
}

// Unlike NoneMsgOptionResponse this expects no line and leaves the stored offer and its restore
// flag alone.
void ChattingUiCtl::HideMsgOptionResponse(const MsgParams&) {
  using State = ChattingMsgOption::MsgOptionState;
  if (ChattingMsgOption* o = Option(0)) o->SetState(State::Hide);
  if (ChattingMsgOption* o = Option(1)) o->SetState(State::Hide);
}

// Both favor events carry the character's name as their third parameter. An event without a name
// counts as someone else's and is ignored.
bool ChattingUiCtl::FavorIsForAnother(const MsgParams& param) const {
  auto name = Param<std::string>(param, 2);
  return !name || *name != _roleName;
}

void ChattingUiCtl::FavorUpResponse(const MsgParams& param) {
  if (FavorIsForAnother(param)) return;
  const bool fromMate = Param<bool>(param, 0).value_or(false);
  const int value = Param<int>(param, 1).value_or(0);
  auto self = HandleAs<ChattingUiCtl>();
  // Handed to the hint as a callback, or run at once when there is no hint. It looks up the window
  // and the slider when it runs, since either may be gone by then.
  auto moveBar = [self, value] {
    if (ChattingUiCtl* c = self.get())
      if (engine::Slider* slider = c->FavorSlider()) engine::SliderTo(slider, static_cast<float>(value), kFavorUpSeconds);
  };
  if (FavorHint* hint = Hint()) hint->InitHint(_roleName, fromMate, moveBar);
  else moveBar();
}

// The steps are chained by callbacks: the bar runs to 100, the reward window opens, and once the
// gift is collected the bar starts again from 0. With a remainder of 15 it goes to 100, drops to 0
// and climbs to 15.
void ChattingUiCtl::FavorFullResponse(const MsgParams& param) {
  if (FavorIsForAnother(param)) return;
  const bool fromMate = Param<bool>(param, 0).value_or(false);
  const int remainder = Param<int>(param, 1).value_or(0);
  auto self = HandleAs<ChattingUiCtl>();
  const std::string name = _roleName;
  auto collected = [self, remainder] {
    ChattingUiCtl* c = self.get();
    engine::Slider* slider = c ? c->FavorSlider() : nullptr;
    if (!slider) return;
    slider->SetValue(0);
    engine::SliderTo(slider, static_cast<float>(remainder), kFavorFullSeconds);
  };
  auto fill = [self, name, collected] {
    ChattingUiCtl* c = self.get();
    engine::Slider* slider = c ? c->FavorSlider() : nullptr;
    // Without a slider there is no tween whose end could open the reward window, so it opens
    // directly: the gift must not depend on the bar or on the chat still being there.
    if (!slider) {
      FavorRewardUiCtl::Open(name, collected);
      return;
    }
    // A move begun by FavorUpResponse may still be running and would compete for the same slider.
    engine::KillTweens(&slider->node());
    engine::SliderTo(slider, 100, kFavorFullSeconds).OnComplete([name, collected] { FavorRewardUiCtl::Open(name, collected); });
  };
  if (FavorHint* hint = Hint()) hint->InitHint(_roleName, fromMate, fill);
  else fill();
}

void ChattingUiCtl::PhotoViewResponse(const MsgParams& param) {
  auto photo = Param<std::string>(param, 0);
  if (!photo) return;
  UiUtil::SetActive(&node(), "Preview", true);
  // Emptied at once, so the preview does not show the last photo while the new one loads.
  if (engine::Node* n = node().Find("PreviewImage"))
    if (auto* image = n->GetComponent<engine::Image>()) image->SetSprite(nullptr);
  engine::SpawnBound(Lifetime(), ShowPreview(*photo, ++_preview), "chat photo preview");
}

engine::Task<void> ChattingUiCtl::ShowPreview(std::string photo, unsigned preview) {
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync(photo);
  // Only the latest request may set the picture; a slow load of an earlier photo would otherwise
  // replace the one tapped after it.
  if (preview != _preview) co_return;
  if (engine::Node* n = node().Find("PreviewImage"))
    if (auto* image = n->GetComponent<engine::Image>()) image->SetSprite(picture, photo);
}

void ChattingUiCtl::RefreshCurrencyResponse(const MsgParams&) {}

void ChattingUiCtl::RefreshPhotoResponse(const MsgParams&) { CountLockedPhotos(); }

void ChattingUiCtl::OffLineResponse(const MsgParams& param) {
  auto name = Param<std::string>(param, 0);
  // The runner opens this screen for its character before it announces the character offline.
  if (!name || *name != _roleName) return;
  _online = false;
  OffLineUiCtl::Open(_roleName);
  SetAvatarOnline(false);
  // Comes back to MsgRefreshResponse, which drops the stored offer and the dots and redraws the
  // list. Sent over the bus, it reaches any other listener as well.
  Bus().Send(EMessageSubject::RefreshMsg, std::any(_roleName));
}

void ChattingUiCtl::OnLineResponse(const MsgParams& param) {
  auto name = Param<std::string>(param, 0);
  if (!name) return;
  if (*name == _roleName) {
    _online = true;
  } else {
    // Another character's return does not bring this one back; its runner is stepped all the
    // same, as on any return.
    RoleContactData* contact = RoleManager::Instance().GetRoleContact(_roleName);
    _online = contact ? contact->Online : true;
  }
  SetAvatarOnline(_online);
  Bus().Send(EMessageSubject::RefreshMsg, std::any(_roleName));
  if (_handler) _handler->HandleNextMsg();
}

void ChattingUiCtl::StartDateResponse(const MsgParams&) { ShowGoDate(); }

void ChattingUiCtl::ShowGoDate() {
  UiUtil::SetActive(&node(), "GoDate", true);
  BindEvent("DateBtn", nullptr, [this](engine::Node*) {
    // Copied before Close, because the date has to be opened after the chat has shut.
    const std::string name = _roleName;
    Close();
    DateUiCtl::Open(name);
  });
}

// ---------------------------------------------------------------- shown again, closing

void ChattingUiCtl::OnReloadWindow() {
  // Nothing is bound anew when the window is shown again: the runner and the subscriptions of the
  // last open still hold, and RefreshMsg brings the list up to date.
  LogEventManager::Instance().LogEvent(LogEventType::EnterChat, {{"role", _roleName}});
  Bus().Send(EMessageSubject::RefreshMsg, std::any(_roleName));
}

void ChattingUiCtl::OnCloseWindow(bool destroy) {
  LogEventManager::Instance().LogEvent(LogEventType::ExitChat);
  // A window that is closed but not destroyed keeps its subscriptions and any set-up under way, so
  // it goes on following the story while out of sight.
  if (destroy) {
    _subs.RemoveAll();
    _setUp.Stop();
  }
}

}  // namespace solvane
