#pragma once
// What the scripted chat remembers across restarts besides the texts, which are rebuilt from
// the story:
//  - story records (where each character's story stands), kept in the user document and
//    saved with it at once;
//  - photo records (which story photos each character sent and which are unlocked), in
//    "<data>/Record/p.json" for all characters;
//  - variant records (the choice taken at each variative entry), "Record/v/NAME.json";
//  - emoji records (which of two reactions the player picked), "Record/e/NAME.json".
//
// The files are the durable copy: every change rewrites them atomically (see record_file.h),
// so nothing needs saving at shutdown. A file that cannot be read is moved aside and logged,
// and the character starts from an empty record. Each table is read from its file the first
// time it is needed and then kept in memory. NAME is the character name made safe as a file
// name (RecordFileName). Main thread only; file access is synchronous.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/core/singleton.h"
#include "client/data/chatting_record_format.h"
#include "client/data/photo_data.h"
#include "client/data/user_local_data.h"

namespace solvane {

class ChattingRecordSystem : public SingletonClass<ChattingRecordSystem> {
 public:
  // "<data folder>/Record".
  static std::string RecordDirectory();
  static std::string PhotoFilePath();
  static std::string VariantFilePath(const std::string& roleName);
  static std::string EmojiFilePath(const std::string& roleName);

  // Start-up calls it in its fixed order; there is nothing to prepare (tables load on demand).
  void Init() override {}

  // Story records.
  std::optional<StoryRecorde> LoadStoryRecorde(const std::string& roleName) const;
  // Stores the record under the name and saves the user document at once.
  void SaveStoryRecord(const std::string& roleName, const StoryRecorde& record);

  // Photo records, in the order they were first recorded. An empty list (not stored) for a
  // character without photos.
  const std::vector<PhotoData>& GetRolePhotoRecords(const std::string& roleName);
  std::optional<PhotoData> GetRolePhotoRecord(const std::string& roleName, const std::string& photoName);
  // Photos of the character that are still locked.
  int GetLockedPhotoCount(const std::string& roleName);
  // Stores the record under its PhotoName (replacing one of the same name in place),
  // publishes RefreshPhoto [PhotoData] and writes the photo file. False (logged) when the
  // write failed; the change stays in memory and goes out with the next write.
  bool SetRolePhotoRecord(const std::string& roleName, const PhotoData& photo);
  // Drops the character's photos; the file is rewritten, or deleted when no character has
  // photos left. False (logged) on a file failure.
  bool RemoveRolePhotoRecord(const std::string& roleName);

  // Variant records: variant key → index of the taken choice (0 when never written).
  const IndexRecordTable& GetRoleVariantRecords(const std::string& roleName);
  int GetRoleVariantRecord(const std::string& roleName, const std::string& variantId);
  bool SetRoleVariantRecord(const std::string& roleName, const std::string& variantId, int index);
  // Drops the character's choices and deletes its file (whether or not it was read since
  // start). False (logged) when the file cannot be deleted.
  bool RemoveRoleVariantRecord(const std::string& roleName);

  // Emoji records: message id → picked emoji, 1 or 2 (0 when never picked).
  const IndexRecordTable& GetRoleEmojiRecords(const std::string& roleName);
  int GetRoleEmojiRecord(const std::string& roleName, const std::string& emojiIndex);
  bool SetRoleEmojiRecord(const std::string& roleName, const std::string& emojiIndex, int index);
  bool RemoveRoleEmojiRecord(const std::string& roleName);

  // Removes the character's emoji, variant and photo records, in that order; a failure is
  // logged and stops the rest. The story record stays (the position survives an un-match).
  bool RemoveRoleRecord(const std::string& roleName);

 private:
  struct IndexFiles {
    const char* folder;  // "v" or "e"
    std::map<std::string, IndexRecordTable> tables;  // characters read since start
    std::set<std::string> unsaved;                   // characters whose last write failed
  };

  void EnsurePhotosLoaded();
  bool WritePhotos();
  IndexRecordTable& LoadIndexTable(IndexFiles& files, const std::string& roleName);
  bool WriteIndexTable(IndexFiles& files, const std::string& roleName);
  bool RemoveIndexTable(IndexFiles& files, const std::string& roleName);
  static std::string IndexFilePath(const IndexFiles& files, const std::string& roleName);

  bool _photosLoaded = false;
  PhotoRecordTable _photoRecords;
  IndexFiles _variantRecords{"v", {}, {}};
  IndexFiles _emojiRecords{"e", {}, {}};
};

}  // namespace solvane
