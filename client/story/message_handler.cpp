/*
 * Runs one character's scripted story as a position of three numbers, chapter (from 1), entry and
 * message (from 0), and turns each step into bus events and timers. In chat mode HandleNextMsg
 * plays the message at the position, a timer or the player brings it to AppendMessage, and
 * CheckChapter moves the position, saves it and calls HandleNextMsg again. In date mode
 * HandleDateMsg and DateMsgIndexCheck step without saving until EndDate closes the chapter.
 * UpdateCurrent must run after an index changes or the models reload, since the steps work through
 * the chapter and entry it caches.
 */
#include "client/story/message_handler.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <stdexcept>

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/msg_event_center.h"
#include "client/core/timer_manager.h"
#include "client/core/util.h"
#include "client/data/chatting_record_system.h"
#include "client/data/user_data_manager.h"
#include "client/services/log_event_manager.h"
#include "client/story/message_handler_manager.h"
#include "client/story/message_manager.h"

namespace solvane {

namespace {
MsgEventCenter& Bus() { return MsgEventCenter::Instance(); }

// One part of an offline duration: a whole number, surrounding spaces allowed.
int ParseDurationPart(std::string_view part, const std::string& duration) {
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  // std::from_chars does not accept a leading plus sign, so it is taken off here.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Comparing `end` rejects trailing characters such as "5x", and `ec` rejects a number too large
  // for int as well as text that is no number.
  if (part.empty() || ec != std::errc() || end != part.data() + part.size())
    throw std::invalid_argument("offline duration '" + duration + "' is not three whole numbers h:m:s");
  return value;
}

// Reads the first three colon-separated parts of an offline duration as whole numbers.
void CheckOfflineDuration(const std::string& duration) {
  std::string_view rest = duration;
  // The first two parts must be followed by a colon and the third may end the text: "1:30:0"
  // passes, "1:30" throws at the second part, and in "1:2:3:4" the fourth part is not looked at.
  for (int i = 0; i < 3; ++i) {
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos && i < 2)
      throw std::invalid_argument("offline duration '" + duration + "' is not three whole numbers h:m:s");
    ParseDurationPart(rest.substr(0, colon), duration);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
}
}  // namespace

// ---- creation ----

engine::Task<void> MessageHandler::InitMessages(std::string roleName) {
  _msgList.clear();
  _dateMsgList.clear();
  _msgIds.clear();
  _roleName = roleName;
  RoleModelPtr role = RoleManager::Instance().GetRoleModel(roleName);
  if (!role) throw std::runtime_error("no character named '" + roleName + "': no story runner");
  _chapterNames = role->Chapters;

  // A character without a record starts from a default one. The chapter is raised to at least 1
  // and the entry to at least 0, while the message index is taken as stored, because
  // ResumeSavedPosition deals with -1.
  StoryRecorde record = ChattingRecordSystem::Instance().LoadStoryRecorde(roleName).value_or(StoryRecorde{});
  _currentChapterIndex = std::max(record.ChapterId, 1);
  _currentEntryIndex = std::max(record.Order, 0);
  _currentMsgIndex = record.MessageIndex;

  // The chapters must be loaded before LoadChapterModels, which only looks them up by name.
  co_await MessageManager::Instance().LoadAllChaptersAsync(roleName);
  LoadChapterModels();
  ResumeSavedPosition();
  UpdateCurrent();
  CheckDate();

  // The history is rebuilt from the record as it was loaded, not from the position that
  // ResumeSavedPosition may have moved on since.
  RebuiltHistory history = MessageManager::Instance().GetMessages(roleName, record);
  for (auto& [chapterName, messages] : history.chapters) {
    for (auto& m : messages) {
      if (m->IsPhoto()) m->type = "Mate";
      _msgList.push_back(m);
    }
  }
  _msgIds = std::move(history.ids);
  LogEventManager::Instance().SetRoleChatDuration(roleName, _currentChapterIndex);
}

int MessageHandler::ChapterCount() const { return static_cast<int>(_chapterNames.size()); }

bool MessageHandler::IsFinished() const { return _currentChapterIndex > ChapterCount(); }

void MessageHandler::LoadChapterModels() {
  _messageModels.clear();
  // A finished story has an index one past the last chapter, so the limit keeps the name lookup in
  // range: with 5 chapters and index 6, chapters 1 to 5 are loaded.
  const int upTo = std::min(_currentChapterIndex, ChapterCount());
  auto& messages = MessageManager::Instance();
  for (int s = 1; s <= upTo; ++s) {
    std::shared_ptr<MessageModel> model = messages.GetMessageModel(_chapterNames[s - 1]);
    if (!model) {
      DebugUtil::LogError(fmt::format("now chapter index:{}", s));
      // Stopping at the first gap keeps chapter s at position s - 1. Skipping the missing chapter
      // would shift the later ones, and UpdateCurrent would then pick the wrong model.
      break;
    }
    _messageModels.push_back(std::move(model));
  }
}

void MessageHandler::ResumeSavedPosition() {
  auto& records = ChattingRecordSystem::Instance();
  // Each round either returns at an entry that still has something to do or moves past one already
  // shown in full. Entry kinds other than Straight and Variant return at once and are carried out
  // again.
  while (!IsFinished() && UpdateCurrent()) {
    MessageEntry& entry = *_currentMsgeEntry;
    int length = 0;
    switch (entry.Kind()) {
      case MsgOrderType::Straight:
        length = static_cast<int>(entry.messages.size());
        break;
      case MsgOrderType::Variant: {
        const IndexRecordTable& taken = records.GetRoleVariantRecords(_roleName);
        auto it = taken.find(FormatVariantKey(_currentMsgModel->chapterId, entry.order));
        // No record: the choice is still to be made. A record naming no choice is stale.
        if (it == taken.end() || it->second < 0 || it->second >= static_cast<int>(entry.variants.size())) return;
        entry.SelectingVariantIndex = it->second;
        // SelectVariant leaves the index at -1, and that value can have been saved. With the
        // choice known from its record, the branch goes on from its first message.
        _currentMsgIndex = std::max(_currentMsgIndex, 0);
        length = static_cast<int>(entry.variants[static_cast<size_t>(it->second)].branch.size());
        break;
      }
      default:
        return;
    }
    // With three messages, a saved index of 2 stops here because the third is still due, while 3
    // goes on to the next entry at index 0. An entry with no messages is passed over the same way.
    if (_currentMsgIndex < length) return;
    // Everything of this entry was shown before the restart: the next one is due.
    _currentMsgIndex = 0;
    if (++_currentEntryIndex < static_cast<int>(_currentMsgModel->entries.size())) continue;
    _currentEntryIndex = 0;
    ++_currentChapterIndex;
    // Models are loaded only up to the current chapter, so the new one has to be fetched before
    // the loop's UpdateCurrent can find it.
    LoadChapterModels();
  }
}

bool MessageHandler::IsLinePending() const {
  // Exists is asked first so that a mere query does not reach for the timer manager when there is
  // none.
  return TimerManager::Exists() && TimerManager::Instance().DuplicateTimer(PopWaitTag());
}

bool MessageHandler::UpdateCurrent() {
  _currentMsgModel = nullptr;
  _currentMsgeEntry = nullptr;
  // Checked against the loaded models and not against ChapterCount, because loading may have
  // stopped early at a missing chapter.
  if (_currentChapterIndex < 1 || _currentChapterIndex > static_cast<int>(_messageModels.size())) return false;
  _currentMsgModel = _messageModels[_currentChapterIndex - 1];
  if (_currentEntryIndex < 0 || _currentEntryIndex >= static_cast<int>(_currentMsgModel->entries.size())) return false;
  // A raw pointer into the model's entry list. It stays valid because _currentMsgModel shares
  // ownership of the model, even after LoadChapterModels has cleared the vector.
  _currentMsgeEntry = &_currentMsgModel->entries[_currentEntryIndex];
  return true;
}

void MessageHandler::CheckDate() {
  IsDate = _currentMsgModel && _currentMsgModel->isDate;
  if (IsDate) {
    Bus().Send(EMessageSubject::StartDate);
    // Date steps do not save, so a restart in the middle of a date comes back to the position
    // stored here.
    SaveRecord();
  }
}

void MessageHandler::SaveRecord() {
  StoryRecorde record;
  record.ChapterId = _currentChapterIndex;
  record.Order = _currentEntryIndex;
  record.MessageIndex = _currentMsgIndex;
  ChattingRecordSystem::Instance().SaveStoryRecord(_roleName, record);
}

std::string MessageHandler::GetMsgId(int index) const {
  if (index < 0 || index >= static_cast<int>(_msgIds.size())) return "";
  return _msgIds[index];
}

void MessageHandler::ReloadChapter(const std::string& chapterName, bool restartEntry) {
  const bool current = GetCurrentChapterName() == chapterName;
  int selected = -1;
  std::string pendingStep;  // the timer of the message being stepped to, if any
  // The choice and the timer tag are read before the models are reloaded, because the tag contains
  // the phraseId of the old text, which the new version may have changed.
  if (current && UpdateCurrent()) {
    selected = _currentMsgeEntry->SelectingVariantIndex;
    const std::vector<MessagePtr>* list = _currentMsgeEntry->Kind() == MsgOrderType::Variant
                                              ? _currentMsgeEntry->TakenBranch()
                                              : &_currentMsgeEntry->messages;
    if (list && _currentMsgIndex >= 0 && _currentMsgIndex < static_cast<int>(list->size()))
      pendingStep = _roleName + "_msg_handle_" + (*list)[static_cast<size_t>(_currentMsgIndex)]->phraseId;
  }
  LoadChapterModels();
  if (!current) return;
  if (!restartEntry) {
    // The choice is kept in the entry itself, so it is carried over to the reloaded one. Without
    // it a half-played branch could be offered as a choice again.
    if (UpdateCurrent()) _currentMsgeEntry->SelectingVariantIndex = selected;
    return;
  }
  if (TimerManager::Exists())
    for (const std::string& tag : {pendingStep, PopWaitTag(), LaterNextMsgTag()})
      if (!tag.empty()) TimerManager::Instance().Remove(tag);
  _currentMsgIndex = 0;
  if (!_messageModels.empty() && _currentChapterIndex <= static_cast<int>(_messageModels.size())) {
    const int entries = static_cast<int>(_messageModels[_currentChapterIndex - 1]->entries.size());
    // The new version may have fewer entries: at entry 7 of a chapter that now has 5, the story
    // restarts at entry 4, and a chapter with none gives 0.
    _currentEntryIndex = std::clamp(_currentEntryIndex, 0, std::max(entries - 1, 0));
  }
  Bus().Send(EMessageSubject::NoneMsgOption);
  // In date mode nothing is played here, because the date window asks for each step itself.
  if (!IsDate) HandleNextMsg();
}

std::string MessageHandler::GetCurrentChapterName() const {
  if (_currentChapterIndex < 1 || _currentChapterIndex > ChapterCount()) return "";
  return _chapterNames[_currentChapterIndex - 1];
}

void MessageHandler::LogStepFailure(const std::exception& e) {
  DebugUtil::LogError(fmt::format(
      "{}: story step failed at chapter {} (message index {}, {} chapters loaded, entry {}, entry type '{}', {} "
      "messages)",
      _roleName, _currentChapterIndex, _currentMsgIndex, _messageModels.size(), _currentEntryIndex,
      _currentMsgeEntry ? _currentMsgeEntry->type : std::string(), _currentMsgeEntry ? _currentMsgeEntry->messages.size() : 0));
  DebugUtil::LogException(e);
}

// ---- chat mode ----

void MessageHandler::HandleNextMsg() {
  try {
    if (IsFinished()) {
      DebugUtil::Log(_roleName + ": the story is finished");
      return;
    }
    if (!UpdateCurrent())
      throw std::out_of_range(fmt::format("no entry {} in chapter {}", _currentEntryIndex, _currentChapterIndex));
    MessageEntry& entry = *_currentMsgeEntry;
    switch (entry.Kind()) {
      case MsgOrderType::Variant: {
        if (entry.SelectingVariantIndex < 0) {
          OfferChoices();
          break;
        }
        const std::vector<MessagePtr>* branch = entry.TakenBranch();
        if (!branch) throw std::out_of_range(fmt::format("no choice {}", entry.SelectingVariantIndex));
        // Right after SelectVariant the index is still -1. Converted to size_t it becomes a huge
        // number, so at() throws and the step is logged instead of reading outside the branch.
        HandleMessage(branch->at(static_cast<size_t>(_currentMsgIndex)));
        break;
      }
      case MsgOrderType::Straight: {
        DebugUtil::Log(fmt::format("messages:{} index:{}", entry.messages.size(), _currentMsgIndex));
        MessagePtr message = entry.messages.at(static_cast<size_t>(_currentMsgIndex));
        // Set before HandleMessage, which copies the price into the photo's record.
        if (message->IsPhoto()) message->price = kStoryPhotoPrice;
        HandleMessage(message);
        break;
      }
      case MsgOrderType::Offline: {
        // Copied because CheckChapter moves to another entry and may replace the models, after
        // which `entry` must no longer be used.
        const std::string duration = entry.duration;
        ++_currentMsgIndex;
        // The story moves on before the offline step, so a malformed duration, which makes Offline
        // throw, does not hold it at this entry.
        CheckChapter(true);
        Offline(duration);
        break;
      }
      case MsgOrderType::ChangeBack: {
        ++_currentMsgIndex;
        // The position moves on but nothing is played yet: the receiver of DateChangeBack
        // continues the story by calling `next`.
        CheckChapter(false);
        std::weak_ptr<MessageHandler> weak = weak_from_this();
        // Declared as std::function<void()> so that std::any holds exactly that type, which the
        // receiver has to name to get it out. The weak pointer turns a late call into nothing once
        // the runner is gone.
        std::function<void()> next = [weak] {
          if (auto self = weak.lock()) self->HandleNextMsg();
        };
        Bus().Send(EMessageSubject::DateChangeBack, std::any(next));
        break;
      }
      case MsgOrderType::Appear:
      case MsgOrderType::Disappear:
        ++_currentMsgIndex;
        CheckChapter(true);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    LogStepFailure(e);
  }
}

void MessageHandler::OfferChoices() {
  const MessageEntry& entry = *_currentMsgeEntry;
  // Exactly the first two choices are offered, and further ones are ignored. The position does not
  // move here, so the entry waits until SelectVariant is called.
  if (entry.variants.size() < 2)
    throw std::length_error(fmt::format("a variative entry needs two choices, it has {}", entry.variants.size()));
  // ResumeSavedPosition looks for the taken choice under this same key, so both places must build
  // it alike.
  const std::string key = FormatVariantKey(_currentMsgModel->chapterId, entry.order);
  const std::string chapter = GetCurrentChapterName();
  auto& messages = MessageManager::Instance();
  MessagePtr first = messages.GetMessage(chapter, entry.variants[0].phraseId);
  MessagePtr second = messages.GetMessage(chapter, entry.variants[1].phraseId);
  if (!first || !second) throw std::runtime_error("a choice of " + key + " is missing from the choice lookup");
  Bus().Send(EMessageSubject::RefreshMsgOption, MsgParams{std::vector<MessagePtr>{first, second}, true, key});
}

void MessageHandler::RecordShownPhoto(const MessageBase& message) {
  auto& records = ChattingRecordSystem::Instance();
  // A photo the player has already unlocked stays unlocked when its message is shown again
  // (a story resumed after a restart replays the branch it was in).
  if (auto existing = records.GetRolePhotoRecord(_roleName, message.photoId); existing && existing->Unlock) return;
  records.SetRolePhotoRecord(_roleName, PhotoData{message.photoId, false, message.price});
}

void MessageHandler::HandleMessage(const MessagePtr& message) {
  if (message->IsPhoto()) {
    // Retyped before the kind is read below. The type also gives the photo the pause that
    // AddNewMsgPop keeps for "Mate" messages.
    message->type = "Mate";
    RecordShownPhoto(*message);
  }
  const MsgOrderType kind = message->Kind();
  switch (kind) {
    case MsgOrderType::None:
      ++_currentMsgIndex;
      CheckChapter(true);
      break;
    case MsgOrderType::Mate:
    case MsgOrderType::Bubble:
    case MsgOrderType::Description: {
      const float delay = kind == MsgOrderType::Mate ? 0.0f : kBubbleDelay;
      // The timer holds the runner weakly, so a pending pause does not keep it alive, but holds
      // the message itself, which therefore survives a reload of the chapter.
      std::weak_ptr<MessageHandler> weak = weak_from_this();
      MessagePtr shown = message;
      TimerManager::Instance().ResisterTimerEvent(
          _roleName + "_msg_handle_" + message->phraseId, delay, nullptr,
          [weak, shown](float) {
            auto self = weak.lock();
            if (!self) return;
            Bus().Send(EMessageSubject::NoneMsgOption);
            self->AddNewMsgPop(shown);
          },
          delay, true, 1);
      break;
    }
    case MsgOrderType::User:
      // No timer is started and the position stays: the story goes on once this message is added
      // through AddNewMsgPop.
      Bus().Send(EMessageSubject::RefreshMsgOption, MsgParams{std::vector<MessagePtr>{message}, false, std::string()});
      break;
    default:
      break;
  }
}

void MessageHandler::AddNewMsgPop(const MessagePtr& message) {
  if (!message) return;
  std::weak_ptr<MessageHandler> weak = weak_from_this();
  MessagePtr shown = message;
  auto add = [weak, shown] {
    if (auto self = weak.lock()) self->AppendMessage(shown);
  };
  if (message->type != "Mate") {
    add();
    return;
  }
  TimerManager::Instance().ResisterTimerEvent(PopWaitTag(), kPopWait, nullptr, [add](float) { add(); }, kPopWait, true, 1);
}

void MessageHandler::AppendMessage(const MessagePtr& message) {
  try {
    if (IsDate) {
      _dateMsgList.push_back(message);
    } else {
      UpdateCurrent();
      const std::string chapterId = _currentMsgModel ? _currentMsgModel->chapterId : std::string();
      _msgList.push_back(message);
      // The id is built before the index goes up, so it carries the line's own position; a line
      // added right after SelectVariant gets -1. Both lists grow together, so GetMsgId(i) belongs
      // to history line i.
      _msgIds.push_back(FormatMessageId(chapterId, _currentEntryIndex, _currentMsgIndex));
    }
    // After a choice this turns -1 into 0, the first message of the branch.
    ++_currentMsgIndex;
    Bus().Send(EMessageSubject::RefreshMsg, std::any(_roleName));
    // Only a line with exactly one emoji changes favour and gets the extra pause; with none, or
    // with two or more, the story steps on directly.
    if (message->emojis && message->emojis->size() == 1) {
      // The line is shown now; the pause only delays the next step, so the position that
      // includes the line is saved now too.
      if (!IsDate) SaveRecord();
      RoleManager::Instance().ProveFavor(_roleName, message->emojis->front().rp, message->type == "User");
      std::weak_ptr<MessageHandler> weak = weak_from_this();
      TimerManager::Instance().ResisterTimerEvent(
          LaterNextMsgTag(), kLaterNextMsg, nullptr,
          [weak](float) {
            if (auto self = weak.lock()) self->CheckChapter(true);
          },
          kLaterNextMsg, true, 1);
    } else {
      CheckChapter(true);
    }
  } catch (const std::exception& e) {
    LogStepFailure(e);
  }
}

void MessageHandler::SelectVariant(int index) {
  if (!UpdateCurrent()) return;
  // An index outside the choices is ignored and leaves an earlier choice as it was.
  if (index < 0 || index >= static_cast<int>(_currentMsgeEntry->variants.size())) return;
  _currentMsgeEntry->SelectingVariantIndex = index;
  _currentMsgIndex = -1;
}

void MessageHandler::CheckChapter(bool autoNext) {
  try {
    if (!UpdateCurrent())
      throw std::out_of_range(fmt::format("no entry {} in chapter {}", _currentEntryIndex, _currentChapterIndex));
    const MessageEntry& entry = *_currentMsgeEntry;
    const int i = _currentMsgIndex;
    bool unfinished = false;
    // The index already points at the next message. In a Straight entry of two messages, 1 means
    // one is left and 2 means the entry is done. Kinds that fall to the default are done after a
    // single step.
    switch (entry.Kind()) {
      case MsgOrderType::Straight:
        unfinished = i < static_cast<int>(entry.messages.size());
        break;
      case MsgOrderType::Variant:
        // An entry without choices counts as finished, since it would otherwise wait for a choice
        // nobody can make.
        if (!entry.variants.empty()) {
          // Without a taken choice the entry waits for one.
          const std::vector<MessagePtr>* branch = entry.TakenBranch();
          unfinished = !branch || i < static_cast<int>(branch->size());
        }
        break;
      case MsgOrderType::ChangeBack:
        unfinished = i < 1;
        break;
      default:
        break;
    }
    if (unfinished) {
      if (autoNext) {
        // Saved before the next step runs, so the record already covers the line just shown even
        // if that step fails.
        if (!IsDate) SaveRecord();
        HandleNextMsg();
      }
      return;
    }
    ++_currentEntryIndex;
    _currentMsgIndex = 0;
    if (_currentEntryIndex < static_cast<int>(_currentMsgModel->entries.size())) {
      if (autoNext) {
        if (!IsDate) SaveRecord();
        HandleNextMsg();
      }
      return;
    }
    ++_currentChapterIndex;
    _currentEntryIndex = 0;
    if (IsFinished()) {
      // Saved whatever autoNext says, because no later step would do it. With 5 chapters the
      // record now holds chapter 6, which IsFinished recognises after a restart.
      SaveRecord();
      return;
    }
    LoadChapterModels();
    UpdateCurrent();
    CheckDate();
    // A date is not stepped from here: CheckDate has announced and saved it, and HandleDateMsg
    // plays it.
    if (autoNext && !IsDate) {
      SaveRecord();
      HandleNextMsg();
    }
  } catch (const std::exception& e) {
    LogStepFailure(e);
  }
}

void MessageHandler::Offline(const std::string& duration) {
  if (duration.empty()) return;
  // Only the form is checked. The numbers themselves do not affect how long the character stays
  // away.
  CheckOfflineDuration(duration);
  // Whatever the story says, the character is back after 20 s. The stored time has whole
  // seconds, so it is rounded up: the countdown read back from it is the full 20 s.
  auto back = std::chrono::ceil<std::chrono::seconds>(engine::WallClock::UtcNow()) + std::chrono::seconds(kOfflineSeconds);
  // Rounding up comes before the 20 s are added: at 12:00:00.4 the stored time is 12:00:21.
  const std::string backText = Util::FormatLocalTime(engine::WallClock::ToLocal(back));
  auto& roles = RoleManager::Instance();
  RoleContactData* contact = roles.GetRoleContact(_roleName);
  // Without a contact there is nobody to take offline, so no time is stored and no event is sent.
  if (!contact) return;
  contact->Online = false;
  contact->NextOnlineTime = backText;
  DebugUtil::LogError(fmt::format("offline time:{}", backText));
  roles.SaveContact(*contact);
  UserDataManager::ForceStorageSave();
  roles.WaitRoleOnLine(*roles.GetRoleContact(_roleName));
  MessageHandlerManager::Instance().OpenChatScreen(_roleName);
  Bus().Send(EMessageSubject::OffLine, std::any(_roleName));
}

// ---- date mode ----

void MessageHandler::HandleDateMsg() {
  try {
    // SelectVariant leaves -1, and here the taken branch starts directly with its first message.
    if (_currentMsgIndex < 0) _currentMsgIndex = 0;
    if (!UpdateCurrent())
      throw std::out_of_range(fmt::format("no entry {} in chapter {}", _currentEntryIndex, _currentChapterIndex));
    MessageEntry& entry = *_currentMsgeEntry;
    switch (entry.Kind()) {
      case MsgOrderType::Variant: {
        const std::vector<MessagePtr>* branch = entry.TakenBranch();
        if (!branch) {
          Bus().Send(EMessageSubject::ShowUserChoose, std::any(entry.variants));
          // Without a taken choice this returns with the position unchanged, so the next
          // HandleDateMsg after SelectVariant plays the branch.
          DateMsgIndexCheck(false);
          return;
        }
        // PlayDateLine would throw on an empty list. Raising the index to 1 lets the check see 1
        // >= 0 and move to the next entry.
        if (branch->empty()) {
          ++_currentMsgIndex;
          DateMsgIndexCheck(true);
          return;
        }
        PlayDateLine(*branch);
        return;
      }
      case MsgOrderType::Straight:
        PlayDateLine(entry.messages);
        return;
      case MsgOrderType::ChangeBack:
        // Unlike in chat mode no callback is sent along, and the date steps on at once.
        Bus().Send(EMessageSubject::DateChangeBack);
        ++_currentMsgIndex;
        DateMsgIndexCheck(true);
        return;
      case MsgOrderType::Appear:
      case MsgOrderType::Disappear:
        ++_currentMsgIndex;
        DateMsgIndexCheck(true);
        return;
      case MsgOrderType::Description:
        ++_currentMsgIndex;
        DateMsgIndexCheck(false);
        return;
      default:
        // Passed over: on to the next entry.
        ++_currentEntryIndex;
        _currentMsgIndex = 0;
        if (_currentEntryIndex >= static_cast<int>(_currentMsgModel->entries.size()))
          EndDate();
        else
          HandleDateMsg();
        return;
    }
  } catch (const std::exception& e) {
    LogStepFailure(e);
  }
}

void MessageHandler::PlayDateLine(const std::vector<MessagePtr>& list) {
  MessagePtr message = list.at(static_cast<size_t>(_currentMsgIndex));
  EMessageSubject subject;
  switch (message->Kind()) {
    case MsgOrderType::Mate: subject = EMessageSubject::ShowMateDialog; break;
    case MsgOrderType::User: subject = EMessageSubject::ShowUserDialog; break;
    case MsgOrderType::Bubble: subject = EMessageSubject::ShowBubble; break;
    case MsgOrderType::Description: subject = EMessageSubject::ShowNarrator; break;
    default:
      // Nothing to show: step on at once, or the date window would wait for a tap on an
      // empty scene (its taps continue only after a line was shown).
      ++_currentMsgIndex;
      DateMsgIndexCheck(true);
      return;
  }
  Bus().Send(subject, std::any(message));
  ++_currentMsgIndex;
  // The position moves on now but the next line is not played, so it waits for the next
  // HandleDateMsg call.
  DateMsgIndexCheck(false);
}

void MessageHandler::DateMsgIndexCheck(bool handleNextAfterCheck) {
  try {
    if (_currentMsgIndex < 0) _currentMsgIndex = 0;
    if (!UpdateCurrent())
      throw std::out_of_range(fmt::format("no entry {} in chapter {}", _currentEntryIndex, _currentChapterIndex));
    const MessageEntry& entry = *_currentMsgeEntry;
    const std::vector<MessagePtr>* list = &entry.messages;
    if (!entry.variants.empty()) {
      list = entry.TakenBranch();
      if (!list) return;  // waiting for the choice
    }
    // After the second of two messages the index is 2, so the position becomes the next entry at
    // message 0.
    if (_currentMsgIndex >= static_cast<int>(list->size())) {
      ++_currentEntryIndex;
      _currentMsgIndex = 0;
    }
    // Checked whether or not a step follows, so the date closes as soon as its last line has been
    // sent, without another call.
    if (_currentEntryIndex >= static_cast<int>(_currentMsgModel->entries.size())) {
      EndDate();
      return;
    }
    if (handleNextAfterCheck) HandleDateMsg();
  } catch (const std::exception& e) {
    LogStepFailure(e);
  }
}

void MessageHandler::EndDate() {
  _currentEntryIndex = 0;
  _currentMsgIndex = 0;
  // Cleared before the finished check: when no chapter is left CheckDate does not run, and a flag
  // still set would keep the save below from happening.
  IsDate = false;
  ++_currentChapterIndex;
  LoadChapterModels();
  UpdateCurrent();
  // The next chapter begins like any other: a date right after a date starts its own.
  if (!IsFinished()) CheckDate();
  // The date is behind the player: saving here keeps a restart (or a quit before the next
  // line) from playing it again, and records a story that ends with a date as finished.
  if (!IsDate) SaveRecord();
  // Sent after the position is settled. If the next chapter is a date too, its StartDate has
  // already gone out before this event.
  Bus().Send(EMessageSubject::ExitData);
}

}  // namespace solvane
