/*
 * Plays a character's date one step at a time. Opening resets the screen, subscribes to the bus
 * and starts a set-up that fetches the story runner and takes the first step. The runner's events
 * come back through the bus and show a line, offer options, change the background or end the date;
 * a tap or a chosen option then asks for the next step. Asynchronous work carries the number of
 * the opening it was started for and is dropped when that is no longer current.
 */
#include "client/story/ui/date_ui_ctl.h"

#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/core/ui_util.h"
#include "client/services/log_event_manager.h"
#include "client/story/message_converter.h"
#include "client/story/message_handler.h"
#include "client/story/message_handler_manager.h"
#include "client/story/ui/chatting_ui_ctl.h"
#include "client/story/ui/date_manager.h"
#include "client/ui/ui_manager.h"
#include "engine/ui/image.h"

namespace solvane {

namespace {
// The panels a line can appear in. HideAll clears them all before ShowLine activates one, so a new
// line panel has to be listed here too.
const char* kPanels[] = {"AsideChatBG", "BubblePanel", "MyChatPanel", "MateChatPanel"};

engine::Image* ImageOf(engine::Node* n) { return n ? n->GetComponent<engine::Image>() : nullptr; }
}  // namespace

void DateUiCtl::Open(const std::string& roleName) {
  auto& ui = UiManager::Instance();
  if (UiBase* tab = ui.Find("MainTopTab")) tab->CloseWindow(false);
  // The name must travel as a std::string, because OnOpenWindow's any_cast accepts exactly that
  // type and otherwise leaves the name empty.
  ui.OpenNormalWindow("DateUi", nullptr, UiArgs{roleName});
}

void DateUiCtl::OnCreateWindow() {
  UiUtil::SetActive(&node(), "NormalOption", false);
  UiUtil::SetActive(&node(), "PriceOption", false);
  HideAll();
}

void DateUiCtl::OnOpenWindow(const UiArgs& objs) {
  std::string name;
  if (!objs.empty())
    if (auto* s = std::any_cast<std::string>(&objs[0])) name = *s;
  // The window can be opened again while an earlier date is still bound, so old subscriptions,
  // set-up, runner and options go before anything new starts.
  _subs.RemoveAll();
  _setUp.Stop();
  _handler.reset();
  DestroyOptions();
  HideAll();
  _couldTouchToContinue = false;
  _exitPending = false;
  _changeIndex = 0;
  // Picture loads are not stopped on reopening, so they compare this number after waiting. If one
  // opening gets 1 and the next gets 2, a picture requested under 1 is discarded when it arrives.
  const unsigned binding = ++_binding;
  _roleName = name;
  UiUtil::SetText(&node(), "MateChatPanel/NameText", name);
  UiUtil::SetActive(&node(), "NormalOption", false);
  UiUtil::SetActive(&node(), "PriceOption", false);
  engine::SpawnBound(Lifetime(), LoadCharacter(name, binding), "date character");

  _subs.Add(EMessageSubject::DateChangeBack, this, &DateUiCtl::ChangeBackResponse);
  _subs.Add(EMessageSubject::ShowUserDialog, this, &DateUiCtl::ShowUserDialogResponse);
  _subs.Add(EMessageSubject::ShowMateDialog, this, &DateUiCtl::ShowMateDialogResponse);
  _subs.Add(EMessageSubject::ShowUserChoose, this, &DateUiCtl::ShowUserChooseResponse);
  _subs.Add(EMessageSubject::ShowNarrator, this, &DateUiCtl::ShowNarrator);
  _subs.Add(EMessageSubject::ShowBubble, this, &DateUiCtl::ShowBubble);
  _subs.Add(EMessageSubject::ExitData, this, &DateUiCtl::ExistDate);
  // Started after the subscriptions are in place, since its first Step may raise events that would
  // otherwise find no listener.
  _setUp = engine::SpawnBound(Lifetime(), SetUpRunner(name, binding), "date runner");
}

engine::Task<void> DateUiCtl::SetUpRunner(std::string roleName, unsigned binding) {
  co_await DateManager::Instance().LoadDateConfigAsync();
  std::shared_ptr<MessageHandler> handler = co_await MessageHandlerManager::Instance().GetMessageHandler(roleName);
  // Checked after both waits and before any member is touched, so a late runner cannot replace
  // that of a newer opening.
  if (binding != _binding) co_return;
  if (!handler) {
    DebugUtil::LogError("the date of " + roleName + " has no story runner");
    co_return;
  }
  _handler = handler;
  // Needs `_handler` set, so that the logged chapter name is filled in.
  LogEnterDate();
  Step();
}

void DateUiCtl::Step() {
  if (!_handler) return;
  // Cleared before the runner is asked, so that ExistDate can tell whether this very step put a
  // line on screen.
  _lineShown = false;
  _handler->HandleDateMsg();
}

engine::Task<void> DateUiCtl::LoadCharacter(std::string roleName, unsigned binding) {
  engine::TexturePtr picture = co_await LoadManager::Instance().LoadPictureAsync("dating_" + roleName);
  if (binding != _binding) co_return;
  engine::Node* mate = node().Find("MateChatPanel");
  engine::Node* small = mate ? mate->Find("Character") : nullptr;
  engine::Node* tall = node().FindChild("Character");
  // Both places are hidden before the picture is checked, so a failed load leaves no portrait from
  // an earlier character.
  UiUtil::SetActive(tall, false);
  UiUtil::SetActive(mate, "CharacterBG", false);
  if (!picture) {
    DebugUtil::LogError("No Character Sprite");
    co_return;
  }
  const std::string name = "dating_" + roleName;
  // The shape picks the place: 600 wide by 900 high goes to the standing figure, while 900 by 600,
  // or a square 800 by 800, goes into the mate's chat panel.
  if (picture->height() > picture->width()) {
    if (engine::Image* image = ImageOf(tall)) image->SetSprite(picture, name);
    UiUtil::SetActive(tall, true);
  } else {
    if (engine::Image* image = ImageOf(small)) image->SetSprite(picture, name);
    UiUtil::SetActive(mate, "CharacterBG", true);
  }
}

void DateUiCtl::LogEnterDate() {
  LogEventManager::Instance().LogEvent(LogEventType::EnterDate,
                                       {{"role", _roleName}, {"Chapter", _handler ? _handler->GetCurrentChapterName() : ""}});
}

// ---------------------------------------------------------------- lines and options

void DateUiCtl::HideAll() {
  for (const char* panel : kPanels) UiUtil::SetActive(&node(), panel, false);
  for (auto& h : _options) UiUtil::SetActive(h.get(), false);
}

// The handles yield null for nodes that are already gone, which makes this harmless to repeat.
void DateUiCtl::DestroyOptions() {
  for (auto& h : _options)
    if (engine::Node* n = h.get()) n->Destroy();
  _options.clear();
}

std::vector<engine::Node*> DateUiCtl::Options() const {
  std::vector<engine::Node*> out;
  for (auto& h : _options)
    if (engine::Node* n = h.get(); n && !n->IsDestroying()) out.push_back(n);
  return out;
}

void DateUiCtl::OnTap() {
  // Tested first: once the end is pending, a tap leaves and must not ask the runner for another
  // step.
  if (_exitPending) {
    Exit();
    return;
  }
  // False while options are offered, so a tap beside them cannot skip the choice.
  if (!_couldTouchToContinue) return;
  Step();
}

void DateUiCtl::ShowLine(const char* panel, const MsgParams& param) {
  auto message = Param<MessagePtr>(param, 0);
  HideAll();
  // Both flags are set before the panel is looked up, so the date can still be tapped onwards when
  // the layout lacks that panel.
  _couldTouchToContinue = true;
  _lineShown = true;
  engine::Node* p = node().Find(panel);
  if (!p) return;
  p->SetActive(true);
  const std::string text = message && *message ? MessageConverter::ConvertMsg((*message)->phrase, _roleName) : "";
  UiUtil::SetTextPro(p, std::string(panel) == "BubblePanel" ? "BubbleText" : "Text", text);
}

void DateUiCtl::ShowUserDialogResponse(const MsgParams& param) { ShowLine("MyChatPanel", param); }
void DateUiCtl::ShowMateDialogResponse(const MsgParams& param) { ShowLine("MateChatPanel", param); }
void DateUiCtl::ShowNarrator(const MsgParams& param) { ShowLine("AsideChatBG", param); }
void DateUiCtl::ShowBubble(const MsgParams& param) { ShowLine("BubblePanel", param); }

void DateUiCtl::ShowUserChooseResponse(const MsgParams& param) {
  auto variants = Param<std::vector<MessageVariant>>(param, 0);
  HideAll();
  _couldTouchToContinue = false;
  // Earlier options are destroyed, not just hidden, because each offer builds its own set from the
  // template.
  DestroyOptions();
  engine::Node* templ = node().Find("NormalOption");
  if (!templ || !variants) return;
  engine::Node* parent = templ->parent();
  for (size_t i = 0; i < variants->size(); ++i) {
    engine::Node* copy = parent->AdoptChild(templ->Clone());
    copy->SetName("NormalOption");
    copy->SetActive(true);
    UiUtil::SetTextPro(copy, "MessageText", MessageConverter::ConvertMsg((*variants)[i].phrase, _roleName));
    engine::Vec2 p = copy->rect().anchoredPosition;
    // Places come from the index alone: option 0 sits at kOptionBaseY and option 2 at kOptionBaseY
    // plus two steps, whatever the template's own height.
    p.y = kOptionBaseY + kOptionStepY * static_cast<float>(i);
    copy->rect().anchoredPosition = p;
    // Captured by value, so each button keeps its own number, which is the variant's position in
    // the list the runner sent.
    const int index = static_cast<int>(i);
    UiUtil::AddButtonListener(copy, "", [this, index] { OnClickOption(index); });
    UiUtil::AddButtonListener(copy, "SendBtn", [this, index] { OnClickOption(index); });
    _options.push_back(copy->handle());
  }
}

void DateUiCtl::OnClickOption(int index) {
  _couldTouchToContinue = false;
  if (!_handler) return;
  // The choice has to reach the runner before Step asks it to go on.
  _handler->SelectVariant(index);
  Step();
}

void DateUiCtl::ChangeBackResponse(const MsgParams&) {
  // Each change of the date moves on through its list of backgrounds.
  const int changeIndex = _changeIndex++;
  const std::string chapter = _handler ? _handler->GetCurrentChapterName() : "";
  engine::SpawnBound(Lifetime(), LoadBackground(_roleName, chapter, changeIndex, _binding), "date background");
}

engine::Task<void> DateUiCtl::LoadBackground(std::string roleName, std::string chapter, int changeIndex, unsigned binding) {
  engine::TexturePtr picture = co_await DateManager::Instance().GetRoleDateBg(roleName, chapter, changeIndex);
  if (binding != _binding) co_return;
  if (!picture) {
    DebugUtil::LogError("the date background " + std::to_string(changeIndex) + " of " + roleName + " did not load; it stays");
    co_return;
  }
  if (engine::Image* image = ImageOf(node().Find("BackgroundImage"))) {
    // The name can be looked up synchronously here because GetRoleDateBg has already waited for
    // the configuration.
    image->SetSprite(picture, DateManager::Instance().GetRoleDateBgName(roleName, chapter, changeIndex));
    image->color = engine::Color::White();  // the layout's colour stands in until a picture arrives
  }
}

void DateUiCtl::ExistDate(const MsgParams&) {
  // The closing line has just been shown: the player reads it and taps to leave.
  if (_lineShown) {
    // Makes the next tap call Exit, so the closing line stays readable until then. When the step
    // showed no line, the date ends at once.
    _exitPending = true;
    _couldTouchToContinue = true;
    return;
  }
  Exit();
}

void DateUiCtl::Exit() {
  _exitPending = false;
  // A local copy, because closing with destroy may end this object before the name is used in the
  // message below.
  const std::string name = _roleName;
  // The chat is opened for this character before RefreshMsg is sent, so that it can be there to
  // receive it.
  ChattingUiCtl::Open(name);
  UiManager::Instance().CloseWindow("DateUi", true);
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshMsg, std::any(name));
}

// ---------------------------------------------------------------- shown again, closing

void DateUiCtl::OnReloadWindow() { LogEnterDate(); }

void DateUiCtl::OnCloseWindow(bool destroy) {
  LogEventManager::Instance().LogEvent(LogEventType::ExitDate, {{"role", _roleName}});
  // A close without destroy keeps the subscriptions and any running set-up, so the date can be
  // shown again where it stood; OnReloadWindow then logs a new entry to match the exit logged
  // here.
  if (destroy) {
    _subs.RemoveAll();
    _setUp.Stop();
  }
}

}  // namespace solvane
