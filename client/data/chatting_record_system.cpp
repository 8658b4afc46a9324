/*
 * Keeps the chat's photo, choice and emoji records in memory and mirrors each change to disk,
 * while story records live in the user document. A getter or setter first loads the table it needs
 * through ReadTable, which sets damaged files aside and continues with an empty table. Setters
 * then change the table and rewrite its complete file, so loading must come before changing or the
 * earlier entries would be lost. Photos share one file for all characters; choices and emoji use
 * one file per character and the same IndexFiles code.
 */
#include "client/data/chatting_record_system.h"

#include <algorithm>
#include <stdexcept>

#include "client/core/debug_util.h"
#include "client/core/msg_event_center.h"
#include "client/data/record_file.h"
#include "client/data/user_data_manager.h"
#include "engine/core/store_notices.h"
#include "engine/platform/data_folder.h"

namespace solvane {

namespace {
// Gives GetRolePhotoRecords something to refer to that outlives the call, without adding an entry
// for a character who has no photos.
const std::vector<PhotoData>& NoPhotos() {
  static const std::vector<PhotoData> none;
  return none;
}

constexpr const char* kDamagedRecordNotice =
    "Some saved chat photos or choices could not be read. A copy was kept aside.";

// LogException takes an exception, so the plain error text is wrapped in one.
void LogWriteFailure(const std::string& error) { DebugUtil::LogException(std::runtime_error(error)); }

// Reads a record file through `parse`. A file that does not parse is moved aside (never
// overwritten by the next write) and reads as empty.
template <typename Table, typename Parse>
Table ReadTable(const std::string& path, Parse parse) {
  Table table;
  RecordFileText file = ReadRecordFile(path);
  switch (file.state) {
    case RecordFileText::State::Missing:
      // Not logged: a character with nothing recorded yet has no file.
      return table;
    case RecordFileText::State::Empty: {
      // A record is never written empty: an empty file is a write the device lost.
      std::string aside = SetRecordFileAside(path);
      DebugUtil::LogError("record file " + path + " is empty; " +
                          (aside.empty() ? std::string("it could not be moved aside") : "kept as " + aside));
      engine::StoreNotices::Add(kDamagedRecordNotice);
      return table;
    }
    case RecordFileText::State::Text: {
      std::string error;
      // The parser fills table only on success, and its error text goes into the log line below,
      // which also says where the file went.
      if (parse(file.text, table, error)) return table;
      std::string aside = SetRecordFileAside(path);
      DebugUtil::LogError("record file " + path + " cannot be read (" + error + "); " +
                          (aside.empty() ? std::string("it could not be moved aside") : "kept as " + aside));
      engine::StoreNotices::Add(kDamagedRecordNotice);
      return Table{};
    }
    case RecordFileText::State::Unreadable: {
      // Moved away like a file that does not parse, so that the next write starts a new file at
      // this path.
      std::string aside = SetRecordFileAside(path);
      DebugUtil::LogError("record file " + path + " cannot be opened; " +
                          (aside.empty() ? std::string("it could not be moved aside") : "kept as " + aside));
      engine::StoreNotices::Add(kDamagedRecordNotice);
      return table;
    }
  }
  return table;
}
}  // namespace

std::string ChattingRecordSystem::RecordDirectory() { return engine::DataFolder::Path() + "/Record"; }
std::string ChattingRecordSystem::PhotoFilePath() { return RecordDirectory() + "/p.json"; }
// Builds the same path as IndexFilePath does for the "v" folder, so a change to the layout has to
// be made in both.
std::string ChattingRecordSystem::VariantFilePath(const std::string& roleName) {
  return RecordDirectory() + "/v/" + RecordFileName(roleName) + ".json";
}
std::string ChattingRecordSystem::EmojiFilePath(const std::string& roleName) {
  return RecordDirectory() + "/e/" + RecordFileName(roleName) + ".json";
}

// ---- story records ----

std::optional<StoryRecorde> ChattingRecordSystem::LoadStoryRecorde(const std::string& roleName) const {
  // The caller gets a copy, so edits to it count only once they are passed to SaveStoryRecord.
  const auto& records = UserDataManager::LocalData().ChattingRecordData.StoryRecords;
  auto it = records.find(roleName);
  if (it == records.end()) return std::nullopt;
  return it->second;
}

void ChattingRecordSystem::SaveStoryRecord(const std::string& roleName, const StoryRecorde& record) {
  UserDataManager::LocalData().ChattingRecordData.StoryRecords[roleName] = record;
  UserDataManager::ForceStorageSave();
}

// ---- photo records ----

void ChattingRecordSystem::EnsurePhotosLoaded() {
  if (_photosLoaded) return;
  // Set before the read, so the file is read once per run whatever the outcome. After a damaged
  // file the empty table stands, and later writes build on it.
  _photosLoaded = true;
  _photoRecords = ReadTable<PhotoRecordTable>(PhotoFilePath(), ReadPhotoRecordFile);
}

// Writes the photos of all characters at once. A change whose write failed is therefore carried by
// the next successful write, with no list of pending names as the index tables need.
bool ChattingRecordSystem::WritePhotos() {
  std::string error;
  if (!WriteRecordFile(PhotoFilePath(), WritePhotoRecordFile(_photoRecords), error)) {
    LogWriteFailure(error);
    return false;
  }
  return true;
}

// The reference points into the live table: adding a photo for the same character may move the
// list's elements, and removing the character destroys the list. Take a copy to keep it across
// such calls.
const std::vector<PhotoData>& ChattingRecordSystem::GetRolePhotoRecords(const std::string& roleName) {
  EnsurePhotosLoaded();
  auto it = _photoRecords.find(roleName);
  return it == _photoRecords.end() ? NoPhotos() : it->second;
}

std::optional<PhotoData> ChattingRecordSystem::GetRolePhotoRecord(const std::string& roleName,
                                                                  const std::string& photoName) {
  for (const auto& p : GetRolePhotoRecords(roleName))
    if (p.PhotoName == photoName) return p;
  return std::nullopt;
}

int ChattingRecordSystem::GetLockedPhotoCount(const std::string& roleName) {
  const auto& photos = GetRolePhotoRecords(roleName);
  return static_cast<int>(std::count_if(photos.begin(), photos.end(), [](const PhotoData& p) { return !p.Unlock; }));
}

bool ChattingRecordSystem::SetRolePhotoRecord(const std::string& roleName, const PhotoData& photo) {
  EnsurePhotosLoaded();
  auto& photos = _photoRecords[roleName];
  auto it = std::find_if(photos.begin(), photos.end(), [&](const PhotoData& p) { return p.PhotoName == photo.PhotoName; });
  // Replacing in place keeps the photo's position; only a new name goes to the end.
  if (it != photos.end())
    *it = photo;
  else
    photos.push_back(photo);
  // Sent after the table holds the photo but before the write, so the message goes out even when
  // the write then fails.
  MsgEventCenter::Instance().Send(EMessageSubject::RefreshPhoto, std::any(photo));
  return WritePhotos();
}

bool ChattingRecordSystem::RemoveRolePhotoRecord(const std::string& roleName) {
  // Without the load the erase would find nothing and report success while the file still held the
  // photos.
  EnsurePhotosLoaded();
  // Nothing was removed, so the file already matches and is left alone.
  if (_photoRecords.erase(roleName) == 0) return true;
  if (!_photoRecords.empty()) return WritePhotos();
  std::string error;
  if (!DeleteRecordFile(PhotoFilePath(), error)) {
    LogWriteFailure(error);
    return false;
  }
  return true;
}

// ---- variant and emoji records ----

std::string ChattingRecordSystem::IndexFilePath(const IndexFiles& files, const std::string& roleName) {
  return RecordDirectory() + "/" + files.folder + "/" + RecordFileName(roleName) + ".json";
}

// Tables are keyed by the plain character name; only the path uses the encoded form. An empty
// result is stored too, so a missing file is looked up once. Loading other characters does not
// invalidate the returned reference, but RemoveIndexTable for this one does.
IndexRecordTable& ChattingRecordSystem::LoadIndexTable(IndexFiles& files, const std::string& roleName) {
  auto it = files.tables.find(roleName);
  if (it != files.tables.end()) return it->second;
  IndexRecordTable table = ReadTable<IndexRecordTable>(IndexFilePath(files, roleName), ReadIndexRecordFile);
  return files.tables.emplace(roleName, std::move(table)).first->second;
}

// The result speaks for roleName alone. If A failed earlier and B changes now, both are tried;
// should A fail again while B succeeds, the call returns true and A stays in unsaved for the next
// write.
bool ChattingRecordSystem::WriteIndexTable(IndexFiles& files, const std::string& roleName) {
  // The changed character's file, and any whose last write failed.
  files.unsaved.insert(roleName);
  bool ok = true;
  for (auto it = files.unsaved.begin(); it != files.unsaved.end();) {
    auto table = files.tables.find(*it);
    std::string error;
    // A name without a table has nothing to write, so it leaves the set just as a written one
    // does.
    if (table == files.tables.end() ||
        WriteRecordFile(IndexFilePath(files, *it), WriteIndexRecordFile(table->second), error)) {
      it = files.unsaved.erase(it);
      continue;
    }
    LogWriteFailure(error);
    if (*it == roleName) ok = false;
    ++it;
  }
  return ok;
}

// Needs no load first, since the file is deleted whatever it holds. The memory copy goes even when
// the deletion fails, and the next access then reads the file again.
bool ChattingRecordSystem::RemoveIndexTable(IndexFiles& files, const std::string& roleName) {
  files.tables.erase(roleName);
  // A name left here could be written by another character's change once its table had been loaded
  // again, bringing back a file with "{}".
  files.unsaved.erase(roleName);
  std::string error;
  if (!DeleteRecordFile(IndexFilePath(files, roleName), error)) {
    LogWriteFailure(error);
    return false;
  }
  return true;
}

const IndexRecordTable& ChattingRecordSystem::GetRoleVariantRecords(const std::string& roleName) {
  return LoadIndexTable(_variantRecords, roleName);
}

// Uses find so that asking does not add an entry. A stored 0 and a missing key look alike here;
// GetRoleVariantRecords can tell them apart.
int ChattingRecordSystem::GetRoleVariantRecord(const std::string& roleName, const std::string& variantId) {
  const auto& table = LoadIndexTable(_variantRecords, roleName);
  auto it = table.find(variantId);
  return it == table.end() ? 0 : it->second;
}

bool ChattingRecordSystem::SetRoleVariantRecord(const std::string& roleName, const std::string& variantId, int index) {
  // Loading first matters because the file is rewritten in full: a fresh table would replace all
  // earlier choices with this single one.
  LoadIndexTable(_variantRecords, roleName)[variantId] = index;
  return WriteIndexTable(_variantRecords, roleName);
}

bool ChattingRecordSystem::RemoveRoleVariantRecord(const std::string& roleName) {
  return RemoveIndexTable(_variantRecords, roleName);
}

const IndexRecordTable& ChattingRecordSystem::GetRoleEmojiRecords(const std::string& roleName) {
  return LoadIndexTable(_emojiRecords, roleName);
}

int ChattingRecordSystem::GetRoleEmojiRecord(const std::string& roleName, const std::string& emojiIndex) {
  const auto& table = LoadIndexTable(_emojiRecords, roleName);
  auto it = table.find(emojiIndex);
  return it == table.end() ? 0 : it->second;
}

// The index is stored as given, with no check against the two valid picks.
bool ChattingRecordSystem::SetRoleEmojiRecord(const std::string& roleName, const std::string& emojiIndex, int index) {
  LoadIndexTable(_emojiRecords, roleName)[emojiIndex] = index;
  return WriteIndexTable(_emojiRecords, roleName);
}

bool ChattingRecordSystem::RemoveRoleEmojiRecord(const std::string& roleName) {
  return RemoveIndexTable(_emojiRecords, roleName);
}

// Can be called again after a failure: parts already removed have no file or entry left and count
// as success, so the second run gets through to the one that failed.
bool ChattingRecordSystem::RemoveRoleRecord(const std::string& roleName) {
  if (!RemoveRoleEmojiRecord(roleName)) return false;
  if (!RemoveRoleVariantRecord(roleName)) return false;
  return RemoveRolePhotoRecord(roleName);
}

}  // namespace solvane
