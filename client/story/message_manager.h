#pragma once
// Story chapters for every character: loaded once per process, cached by chapter name (the
// chapter's address; unique across characters), with a per-chapter lookup of the player's
// choices; and the rebuild of a character's message history from its saved position.
// Main thread only.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/core/singleton.h"
#include "client/data/user_local_data.h"
#include "client/story/message_model.h"
#include "engine/task/tasks.h"

namespace solvane {

// A rebuilt history: per chapter name, in chapter order, its messages; and the message id of
// every message, in the same order as the messages flattened chapter by chapter.
struct RebuiltHistory {
  std::vector<std::pair<std::string, std::vector<MessagePtr>>> chapters;
  std::vector<std::string> ids;
};

class MessageManager : public SingletonClass<MessageManager> {
 public:
  // Loads every chapter of the character not cached yet, one after another. A chapter that
  // is missing or unreadable is logged (naming the chapter and the field) and left out of
  // the cache, so a runner that reaches it stops there.
  engine::Task<void> LoadAllChaptersAsync(std::string roleName);

  // Puts a newly read version of a chapter in the cache in place of the old one (a preview's
  // reload on save); runners take it up with MessageHandler::ReloadChapter.
  void ReplaceChapter(const std::string& chapterName, std::shared_ptr<MessageModel> model);

  // The cached chapter, or nullptr.
  std::shared_ptr<MessageModel> GetMessageModel(const std::string& chapterName) const;
  // The choice message with that phraseId in the chapter, or nullptr (logged
  // "<chapter>>><id> is not exist"). It is a "User" message sharing the choice's emoji list.
  MessagePtr GetMessage(const std::string& chapterName, const std::string& id) const;
  // "{chapterId}_{order}_{index}"; the message does not take part.
  static std::string GetMessageId(const MessageBase* message, const std::string& chapterId, int order, int index);

  // The history a character has seen up to `record` (chapter C, entry E, message M):
  //  - every entry of chapters 1..C-1 and entries 0..E-1 of chapter C in full, and the first
  //    M messages of entry E when it is a straight entry;
  //  - date chapters contribute nothing (their lines are shown in the date window);
  //  - a past variative entry adds the player's choice (from the variant records; a missing
  //    record reads as choice 0, id ending "_-1") and that choice's whole branch;
  //  - a current variative entry adds the choice when one is recorded for it, and the first
  //    M messages of its branch (the runner goes on with that choice after a restart); without
  //    a record it adds nothing (the choice is still to be offered);
  //  - messages the runner never shows (kind None, such as "Waite", or kinds that are not
  //    lines) are left out, so the rebuilt history is exactly what the runner had shown;
  //  - a photo message becomes a "Mate" message, and a straight one costs 15 gems, as when
  //    the runner shows it.
  // A finished record (C one beyond the last chapter) gives the whole story. A chapter
  // missing from the cache or a C further beyond the list ends the rebuild there (logged).
  RebuiltHistory GetMessages(const std::string& roleName, const StoryRecorde& record);

  // Number of chapters cached (tests, diagnostics).
  size_t CachedChapterCount() const { return _chapters.size(); }

 private:
  void BuildChoiceLookup(const std::string& chapterName, const MessageModel& model);

  std::unordered_map<std::string, std::shared_ptr<MessageModel>> _chapters;
  std::unordered_map<std::string, std::unordered_map<std::string, MessagePtr>> _choices;
};

// The gem price every straight photo message is shown with.
inline constexpr int kStoryPhotoPrice = 15;

// True for the messages the runner adds to a history: Mate, User, Bubble, Description.
bool IsShownKind(MsgOrderType kind);

}  // namespace solvane
