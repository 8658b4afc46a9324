/*
 * Keeps a list of listeners for each subject and calls them in the order they were registered.
 * MsgSubscriptions sits on top of the bus: it registers a listener and keeps an equal copy, which
 * later serves as the key for removing it. Both sides therefore depend on listener equality, not
 * on the address of a stored object.
 */
#include "client/core/msg_event_center.h"

#include <algorithm>
#include <exception>

#include "client/core/debug_util.h"

namespace solvane {

void MsgEventCenter::Register(EMessageSubject subject, MsgListener listener) {
  _messageEvents[subject].push_back(std::move(listener));
}

void MsgEventCenter::Remove(EMessageSubject subject, std::optional<MsgListener> listener) {
  auto it = _messageEvents.find(subject);
  if (it == _messageEvents.end()) return;
  if (!listener) {
    // Dropping the entry makes the next Send log the subject as invalid, whereas a list emptied
    // one listener at a time stays and is sent to silently.
    _messageEvents.erase(it);
    return;
  }
  auto& list = it->second;
  for (auto r = list.rbegin(); r != list.rend(); ++r) {
    if (*r == *listener) {
      // A reverse iterator's base() lies one element further on, hence the std::next: for a match
      // at index 1, r.base() is index 2 and std::next(r).base() is index 1. The erase invalidates
      // the loop's iterators, so the method returns at once.
      list.erase(std::next(r).base());
      return;
    }
  }
}

void MsgEventCenter::Send(EMessageSubject subject, const MsgParams& params) {
  auto it = _messageEvents.find(subject);
  if (it == _messageEvents.end()) {
    DebugUtil::Log(fmt::format("Invalid Message:{}", SubjectName(subject)));
    return;
  }
  // A copy: listeners may register or remove while being called.
  std::vector<MsgListener> listeners = it->second;
  // The try encloses the whole loop, so if the second of three listeners throws, the third is not
  // called. The sender sees no exception from a listener.
  try {
    for (auto& l : listeners)
      if (l) l(params);
  } catch (const std::exception& e) {
    DebugUtil::LogException(e);
  } catch (...) {
    DebugUtil::LogException(std::runtime_error("unknown exception"));
  }
}

size_t MsgEventCenter::ListenerCount(EMessageSubject subject) const {
  auto it = _messageEvents.find(subject);
  return it == _messageEvents.end() ? 0 : it->second.size();
}

void MsgSubscriptions::Add(EMessageSubject s, MsgListener l) {
  // The bus gets a copy first, because the next line moves the listener into the local record.
  MsgEventCenter::Instance().Register(s, l);
  _added.emplace_back(s, std::move(l));
}

void MsgSubscriptions::RemoveAll() {
  if (_added.empty()) return;
  // The bus may already be gone at shutdown; then only the local record is cleared.
  if (MsgEventCenter::Exists()) {
    auto& bus = MsgEventCenter::Instance();
    for (auto it = _added.rbegin(); it != _added.rend(); ++it) bus.Remove(it->first, it->second);
  }
  // Clearing makes a second call harmless, such as the destructor's after an explicit RemoveAll.
  _added.clear();
}

const char* SubjectName(EMessageSubject s) {
  switch (s) {
// The macro turns a subject into a case that returns its own spelling: SUBJECT(OnLine) returns
// "OnLine". A new subject needs an entry here, or it is logged as "Unknown".
#define SUBJECT(x) case EMessageSubject::x: return #x;
    SUBJECT(SetMainBottomTab) SUBJECT(RefreshMainBottomTabRedDot) SUBJECT(RefreshUserInfo)
    SUBJECT(RefreshSeedBottom) SUBJECT(RefreshSeedGuide) SUBJECT(HideSeedGuide) SUBJECT(AutoSelectSeed)
    SUBJECT(RefreshMatchingRoles) SUBJECT(RefreshMatchedRoles) SUBJECT(RefreshMsg) SUBJECT(RefreshAiMsg)
    SUBJECT(RefreshMsgOption) SUBJECT(NoneMsgOption) SUBJECT(HideMsgOption) SUBJECT(FavorUp)
    SUBJECT(FavorFull) SUBJECT(ChattingPhotoView) SUBJECT(ProfilePhotoView) SUBJECT(PhotoUnlocked)
    SUBJECT(RefreshChattingCurrency) SUBJECT(RefreshPhoto) SUBJECT(OffLine) SUBJECT(OnLine)
    SUBJECT(GPTMessageRefresh) SUBJECT(GPTChooseOption) SUBJECT(ReGenerateAIMessage) SUBJECT(ResetAI)
    SUBJECT(LimitContentOkay) SUBJECT(StartDate) SUBJECT(DateChangeBack) SUBJECT(ShowUserDialog)
    SUBJECT(ShowMateDialog) SUBJECT(ShowUserChoose) SUBJECT(ShowNarrator) SUBJECT(ShowBubble)
    SUBJECT(ExitData) SUBJECT(AdRewardNotAvailable) SUBJECT(AdRewardStart) SUBJECT(AdRewardComplete)
    SUBJECT(RefreshGem) SUBJECT(Hint) SUBJECT(ShopUIScrollIndexPos) SUBJECT(RefreshSelfMessage)
    SUBJECT(RefreshSelectDrawingBtnShow) SUBJECT(ApplyCurrentLevelVerticalDrawing)
    SUBJECT(RoleIntimacyLevelUp) SUBJECT(OpenHistoryMessagePanel) SUBJECT(ControllAIChatSettingShow)
    SUBJECT(CloseAIChatSettingShow)
#undef SUBJECT
  }
  return "Unknown";
}

}  // namespace solvane
