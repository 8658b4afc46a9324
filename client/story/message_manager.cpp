/*
 * Loads a character's chapters into a cache keyed by chapter name and rebuilds a message history
 * from a saved position. Each chapter enters the cache together with a lookup of its choice
 * messages by phraseId, which GetMessage answers from. GetMessages reads the cache and loads
 * nothing, so LoadAllChaptersAsync has to finish first, or the history ends at the first chapter
 * that is not cached. The story messages in a rebuilt history are the cached objects themselves,
 * while the player's choices are made anew on each rebuild.
 */
#include "client/story/message_manager.h"

#include <algorithm>

#include "client/characters/role_manager.h"
#include "client/core/debug_util.h"
#include "client/core/load_manager.h"
#include "client/data/chatting_record_system.h"

namespace solvane {

bool IsShownKind(MsgOrderType kind) {
  return kind == MsgOrderType::Mate || kind == MsgOrderType::User || kind == MsgOrderType::Bubble ||
         kind == MsgOrderType::Description;
}

// The name is taken by value because the coroutine suspends at its co_await; a reference could
// dangle by the time it resumes.
engine::Task<void> MessageManager::LoadAllChaptersAsync(std::string roleName) {
  RoleModelPtr role = RoleManager::Instance().GetRoleModel(roleName);
  if (!role) {
    DebugUtil::LogError("no character named '" + roleName + "': no chapters to load");
    co_return;
  }
  for (const std::string& chapterName : role->Chapters) {
    // Makes a repeated call cheap: it loads just the chapters that are not cached, which includes
    // the ones that failed last time.
    if (_chapters.count(chapterName)) continue;
    std::optional<std::string> text = co_await LoadManager::Instance().LoadTextAsync(chapterName);
    if (!text) {
      DebugUtil::LogError("chapter " + chapterName + " of " + roleName + " is missing from the content package");
      continue;
    }
    auto model = std::make_shared<MessageModel>();
    std::string error;
    if (!ReadMessageModel(*text, *model, error, chapterName)) {
      DebugUtil::LogError("chapter " + chapterName + " of " + roleName + " cannot be read: " + error);
      continue;
    }
    DebugUtil::Log("Adding New Chapter: " + chapterName);
    // The check at the top of the loop ran before the co_await, so it has to be made again here.
    // Without it the lookup would be filled a second time and log its choice ids as used twice.
    if (_chapters.count(chapterName)) continue;  // another load finished meanwhile
    BuildChoiceLookup(chapterName, *model);
    _chapters.emplace(chapterName, std::move(model));
  }
}

// Adds to whatever lookup the chapter already has and clears nothing, so a caller replacing a
// chapter must erase the old lookup first. A chapter without choices still gets an empty lookup.
void MessageManager::BuildChoiceLookup(const std::string& chapterName, const MessageModel& model) {
  auto& lookup = _choices[chapterName];
  for (const auto& entry : model.entries) {
    for (const auto& variant : entry.variants) {
      if (!lookup.emplace(variant.phraseId, MakeChoiceMessage(variant)).second)
        DebugUtil::LogError(fmt::format("chapter {}: the choice id '{}' is used twice; the first one is kept",
                                        chapterName, variant.phraseId));
    }
  }
}

// The model must not be null. A holder of the old model keeps it alive and unchanged; just the
// cache entry is swapped.
void MessageManager::ReplaceChapter(const std::string& chapterName, std::shared_ptr<MessageModel> model) {
  // The lookup keeps the first message stored for an id, so without this erase the old choices
  // would win over the new ones.
  _choices.erase(chapterName);
  // Has to come before the move below, which leaves the pointer empty.
  BuildChoiceLookup(chapterName, *model);
  _chapters[chapterName] = std::move(model);
}

std::shared_ptr<MessageModel> MessageManager::GetMessageModel(const std::string& chapterName) const {
  auto it = _chapters.find(chapterName);
  return it == _chapters.end() ? nullptr : it->second;
}

// An unknown chapter and an unknown id end in the same log line and the same nullptr.
MessagePtr MessageManager::GetMessage(const std::string& chapterName, const std::string& id) const {
  if (auto chapter = _choices.find(chapterName); chapter != _choices.end()) {
    if (auto it = chapter->second.find(id); it != chapter->second.end()) return it->second;
  }
  DebugUtil::LogError(chapterName + ">>" + id + " is not exist");
  return nullptr;
}

std::string MessageManager::GetMessageId(const MessageBase* /*message*/, const std::string& chapterId, int order,
                                         int index) {
  return FormatMessageId(chapterId, order, index);
}

namespace {
// Applies the runner's presentation of a message and tells whether it belongs in a history.
bool PrepareForHistory(const MessagePtr& m, bool straight) {
  if (!m) return false;
  if (m->IsPhoto()) {
    // This edits the shared cached message, and doing it again changes nothing. It must precede
    // the Kind() test: a photo with neither type nor phrase would otherwise count as None and be
    // dropped.
    m->type = "Mate";
    if (straight) m->price = kStoryPhotoPrice;
  }
  return IsShownKind(m->Kind());
}
}  // namespace

// ChapterId counts from 1, Order and MessageIndex from 0. With C=2, E=1, M=3 the result holds
// chapter 1 in full, entry 0 of chapter 2 in full and, if entry 1 is straight, its messages 0 to 2
// as far as they are shown kinds.
RebuiltHistory MessageManager::GetMessages(const std::string& roleName, const StoryRecorde& record) {
  RebuiltHistory history;
  const int C = record.ChapterId;
  const int E = record.Order;
  const int M = record.MessageIndex;
  if (C < 1) return history;
  RoleModelPtr role = RoleManager::Instance().GetRoleModel(roleName);
  if (!role) {
    DebugUtil::LogError("no character named '" + roleName + "': no history");
    return history;
  }
  const int count = static_cast<int>(role->Chapters.size());
  // With 3 chapters, 4 is a finished story and 5 is logged. In both cases the loop stops at
  // chapter 3 and treats it as wholly past, since 3 < C.
  if (C > count + 1)
    DebugUtil::LogError(fmt::format("{}: the saved chapter {} is beyond its {} chapters", roleName, C, count));
  auto& records = ChattingRecordSystem::Instance();
  const int last = std::min(C, count);
  for (int s = 1; s <= last; ++s) {
    const std::string& chapterName = role->Chapters[s - 1];
    std::shared_ptr<MessageModel> model = GetMessageModel(chapterName);
    if (!model) {
      DebugUtil::LogError(fmt::format("{}: chapter {} ({}) is not loaded; the history ends before it", roleName, s,
                                      chapterName));
      break;
    }
    // The chapter is added before the date test, so a date chapter still appears in the result,
    // with an empty message list.
    auto& out = history.chapters.emplace_back(chapterName, std::vector<MessagePtr>{}).second;
    if (model->isDate) continue;
    const int entryCount = static_cast<int>(model->entries.size());
    // Entry E is included because it may be partly shown. The min covers a position beyond the
    // chapter's end, and an empty chapter gives -1, so the loop does not run.
    const int lastEntry = s < C ? entryCount - 1 : std::min(E, entryCount - 1);
    try {
      for (int i = 0; i <= lastEntry; ++i) {
        const MessageEntry& entry = model->entries[i];
        const bool past = s < C || i < E;
        switch (entry.Kind()) {
          case MsgOrderType::Straight: {
            const int n = past ? static_cast<int>(entry.messages.size())
                               : std::clamp(M, 0, static_cast<int>(entry.messages.size()));
            for (int k = 0; k < n; ++k) {
              const MessagePtr& m = entry.messages[k];
              if (!PrepareForHistory(m, true)) continue;
              out.push_back(m);
              // The id uses the place in the entry, not in the history, so skipped messages leave
              // gaps: if message 1 of entry 4 is hidden, the ids end in _4_0 and _4_2. Each push
              // to out is paired with one to ids to keep the two in step.
              history.ids.push_back(FormatMessageId(model->chapterId, i, k));
            }
            break;
          }
          case MsgOrderType::Variant: {
            if (entry.variants.empty()) break;
            // The key is built from the entry's order label, whereas message ids use its position
            // i.
            const std::string key = FormatVariantKey(model->chapterId, entry.order);
            int taken = 0;
            int shown = 0;
            if (past) {
              taken = records.GetRoleVariantRecord(roleName, key);
              if (taken < 0 || taken >= static_cast<int>(entry.variants.size())) {
                DebugUtil::LogError(fmt::format("{}: the recorded choice {} at {} does not exist; choice 0 is shown",
                                                roleName, taken, key));
                taken = 0;
              }
            } else {
              // The current entry: only a choice already taken (recorded) is in the history,
              // with the part of its branch the position has passed.
              const IndexRecordTable& recorded = records.GetRoleVariantRecords(roleName);
              // The table is searched directly because GetRoleVariantRecord reads a missing record
              // as 0, which would show choice 0 as taken while it is still to be offered.
              auto it = recorded.find(key);
              if (it == recorded.end() || it->second < 0 || it->second >= static_cast<int>(entry.variants.size())) break;
              taken = it->second;
            }
            const MessageVariant& variant = entry.variants[taken];
            const int branchSize = static_cast<int>(variant.branch.size());
            shown = past ? branchSize : std::clamp(M, 0, branchSize);
            // The choice does not go through PrepareForHistory, so one with a photo stays a "User"
            // message and keeps its own price.
            out.push_back(MakeChoiceMessage(variant));
            history.ids.push_back(FormatMessageId(model->chapterId, i, -1));
            for (int k = 0; k < shown; ++k) {
              const MessagePtr& m = variant.branch[k];
              // Passing false leaves a branch photo its own price; the fixed photo price is for
              // straight entries.
              if (!PrepareForHistory(m, false)) continue;
              out.push_back(m);
              history.ids.push_back(FormatMessageId(model->chapterId, i, k));
            }
            break;
          }
          default:
            break;
        }
      }
    } catch (const std::exception& e) {
      // Messages gathered before the exception stay in the result; the break leaves the chapter
      // loop, so later chapters are not added.
      DebugUtil::LogException(e);
      break;
    }
  }
  return history;
}

}  // namespace solvane
