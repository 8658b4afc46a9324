#pragma once
// The story runner of one scripted character: walks its chapters entry by entry and message
// by message, decides when a line appears (typing pauses on named timers), when the player
// must choose, when the character goes offline and when a date begins, saves the position
// each time it moves on (chat mode), and owns the history the chat screen shows.
//
// It draws nothing and holds no window: it publishes event-bus subjects, and reaches the chat
// screen only through MessageHandlerManager's chat-screen opener (when the character goes
// offline). Two modes:
//  - chat mode: the chat screen calls HandleNextMsg, and the runner steps on by itself
//    through the timers "<name>_msg_handle_<phraseId>" (0 s for a Mate line, 1 s for a
//    Bubble or Description line), "<name>_PopWait" (1 s before a Mate line joins the
//    history) and "<name>_LaterNextMsg" (1.5 s after a line that carries exactly one emoji);
//  - date mode (a chapter whose isDate is set): the date window calls HandleDateMsg once
//    per tap.
// Every timer tag names the runner's character, so runners never cancel each other's pauses.
//
// The saved position always covers what the history shows: a line that joins the history
// is saved with it at once (also when a pause follows it), and a choice taken at the current
// entry (its variant record) is taken again when the runner is created after a restart, so
// the choice and the part of its branch already shown stay shown and the branch goes on.
//
// Every step catches its failures, logs them and leaves the position unchanged. Created by
// MessageHandlerManager; lives for the process. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "client/data/user_local_data.h"
#include "client/story/message_model.h"
#include "engine/task/tasks.h"

namespace solvane {

class MessageHandler : public std::enable_shared_from_this<MessageHandler> {
 public:
  using MsgOrderType = solvane::MsgOrderType;

  static constexpr float kBubbleDelay = 1.0f;       // "_msg_handle_" for Bubble and Description
  static constexpr float kPopWait = 1.0f;           // before a Mate line joins the history
  static constexpr float kLaterNextMsg = 1.5f;      // after a line with exactly one emoji
  static constexpr int kOfflineSeconds = 20;        // an offline entry lasts this long

  // Loads the saved position, the character's chapters and the history rebuilt from them.
  // Throws std::runtime_error for a character the catalogue does not know.
  engine::Task<void> InitMessages(std::string roleName);

  // Chat-mode step.
  void HandleNextMsg();
  // Records the taken choice on the current variative entry (an index not below the number
  // of choices is ignored) and sets the message index to -1.
  void SelectVariant(int index);
  // Shows a message: into the history (the date list in date mode), with RefreshMsg [name].
  // A "Mate" message joins after "PopWait"; any other at once.
  void AddNewMsgPop(const MessagePtr& message);
  // Moves the position on after a step; with autoNext it saves (chat mode) and steps again.
  void CheckChapter(bool autoNext);
  void SaveRecord();

  // A preview's reload on save: takes up the version of `chapterName` now in MessageManager's
  // cache. At an unchanged current entry the story goes on from the same message (a pending
  // step then shows the new text); with `restartEntry` the current entry starts again from
  // its first message, its pending pauses cancelled (chat mode steps on at once). The history
  // already shown stays as it was.
  void ReloadChapter(const std::string& chapterName, bool restartEntry);

  // Date-mode step and moving on.
  void HandleDateMsg();
  void DateMsgIndexCheck(bool handleNextAfterCheck);

  const std::vector<MessagePtr>& CurrentMessageList() const { return _msgList; }
  const std::vector<MessagePtr>& DateMessageList() const { return _dateMsgList; }
  // The message id at that history position; "" past the end.
  std::string GetMsgId(int index) const;
  const std::vector<std::string>& MessageIds() const { return _msgIds; }
  // The current chapter's name; "" once the story is finished.
  std::string GetCurrentChapterName() const;

  const std::string& RoleName() const { return _roleName; }
  bool IsDate = false;
  int CurrentChapterIndex() const { return _currentChapterIndex; }
  int CurrentEntryIndex() const { return _currentEntryIndex; }
  int CurrentMsgIndex() const { return _currentMsgIndex; }
  // The chapter number is one beyond the last chapter.
  bool IsFinished() const;
  // A Mate line of this runner is in its typing pause (its "_PopWait" timer runs).
  bool IsLinePending() const;
  std::string PopWaitTag() const { return _roleName + "_PopWait"; }
  std::string LaterNextMsgTag() const { return _roleName + "_LaterNextMsg"; }

 private:
  void LoadChapterModels();
  // After a restart: takes the recorded choice of the current variative entry again and
  // steps over an entry the saved position has already shown in full.
  void ResumeSavedPosition();
  // Takes the current chapter and entry from the indices; false when there is none.
  bool UpdateCurrent();
  void CheckDate();
  void OfferChoices();
  void HandleMessage(const MessagePtr& message);
  void AppendMessage(const MessagePtr& message);
  void Offline(const std::string& duration);
  void RecordShownPhoto(const MessageBase& message);
  void PlayDateLine(const std::vector<MessagePtr>& list);
  void EndDate();
  void LogStepFailure(const std::exception& e);
  int ChapterCount() const;

  std::string _roleName;
  int _currentChapterIndex = 1;
  int _currentEntryIndex = 0;
  int _currentMsgIndex = 0;
  std::vector<std::shared_ptr<MessageModel>> _messageModels;
  std::shared_ptr<MessageModel> _currentMsgModel;
  MessageEntry* _currentMsgeEntry = nullptr;
  std::vector<MessagePtr> _msgList;
  std::vector<MessagePtr> _dateMsgList;
  std::vector<std::string> _msgIds;
  std::vector<std::string> _chapterNames;
};

}  // namespace solvane
