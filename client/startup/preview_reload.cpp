/*
 * Polls a source folder and feeds changed JSON files into the running managers. StartPreviewReload
 * records the present texts and spawns Poll, which hands each changed asset to Take, and Take
 * sends it on as a chapter or as configuration. Both paths first parse the new text into a
 * throwaway or fresh object, so a broken file leaves the managers untouched. The shared state is
 * one Watch, owned through Current(); Poll holds it weakly, so replacing it is what stops the
 * earlier loop.
 */
#include "client/startup/preview_reload.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "client/characters/role_manager.h"
#include "client/characters/role_model.h"
#include "client/story/emoji_manager.h"
#include "client/story/message_handler.h"
#include "client/story/message_handler_manager.h"
#include "client/story/message_manager.h"
#include "client/story/message_model.h"
#include "client/story/ui/date_manager.h"
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/ui_manager.h"
#include "engine/assets/source_watcher.h"
#include "engine/core/log.h"
#include "engine/task/awaitables.h"
#include "engine/task/tasks.h"

namespace fs = std::filesystem;

namespace solvane {

namespace {

// Only ReloadChapter reads the recorded texts back, to tell whether the entry being played was
// edited.
struct Watch {
  explicit Watch(const std::string& folder) : watcher(folder) {}
  engine::SourceFolderWatcher watcher;
  std::map<std::string, std::string> goodTexts;  // by address: the version in use
};

// Holds the lasting reference to the Watch. Assigning a new one frees the old, unless a pass is
// using it at that moment.
std::shared_ptr<Watch>& Current() {
  static std::shared_ptr<Watch> watch;
  return watch;
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened gives nullopt,
// whereas an empty one gives an empty text.
std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The reader's message for a hint: without the JSON library's exception tag and echo of the
// text it read, which say nothing the line and column do not.
std::string Shortened(std::string error) {
  for (size_t at; (at = error.find("[json.exception.")) != std::string::npos;) {
    const size_t end = error.find("] ", at);
    if (end == std::string::npos) break;
    error.erase(at, end + 2 - at);
  }
  if (size_t at = error.find("; last read: "); at != std::string::npos) {
    // 13 is the length of "; last read: ". What follows the echo is kept: "unexpected X; last
    // read: 'Y'; expected '}'" becomes "unexpected X; expected '}'".
    const size_t end = error.find("; ", at + 13);
    error.erase(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return error;
}

// A problem for the author: logged and shown as a hint.
void Hint(const std::string& text) {
  engine::Log::Warning("preview: {}", text);
  if (UiManager::Exists()) HintUiCtl::Open(text);
}

// A file taken up: logged only (the screen shows the change itself).
void Reloaded(const std::string& path) { engine::Log::Info("preview: {} reloaded", path); }

// The character whose Chapters names the chapter; "" when none does.
std::string ChapterOwner(const std::string& address) {
  // If several characters name the same chapter, the first in order is the owner.
  for (const RoleModelPtr& role : RoleManager::Instance().RoleModels().InOrder())
    for (const auto& chapter : role->Chapters)
      if (chapter == address) return role->Name;
  return "";
}

// Whether entry `index` reads differently in the two texts (a text that does not parse, or
// an entry missing from either, counts as changed).
bool EntryChanged(const std::string& before, const std::string& after, int index) {
  // With these arguments a bad text gives a discarded value instead of an exception, and that
  // value then fails the is_object test.
  nlohmann::json a = nlohmann::json::parse(before, nullptr, false), b = nlohmann::json::parse(after, nullptr, false);
  auto entry = [index](const nlohmann::json& j) -> const nlohmann::json* {
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) return nullptr;
    const auto& list = j["entries"];
    // Returns a pointer into `a` or `b`, valid only while those locals live. With index 4 and a
    // new text of three entries it is null, which counts as changed.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
  };
  // Parsed values are compared, not characters, so new indentation or reordered keys do not count
  // as a change.
  const nlohmann::json *x = entry(a), *y = entry(b);
  return !x || !y || *x != *y;
}

void ReloadChapter(Watch& watch, const engine::ScannedAsset& asset, const std::string& text) {
  auto model = std::make_shared<MessageModel>();
  std::string error;
  if (!ReadMessageModel(text, *model, error, asset.address)) {
    Hint(fmt::format("{} does not read: {}. The old version stays.", asset.path, Shortened(error)));
    return;
  }
  // Must be copied before the next line overwrites it. A chapter not seen before gives an empty
  // text, which does not parse and so counts as changed.
  const std::string before = watch.goodTexts[asset.address];
  watch.goodTexts[asset.address] = text;
  MessageManager::Instance().ReplaceChapter(asset.address, model);
  const std::string owner = ChapterOwner(asset.address);
  std::shared_ptr<MessageHandler> runner =
      owner.empty() ? nullptr : MessageHandlerManager::Instance().FindMessageHandler(owner);
  if (runner) {
    // The entry index refers to the runner's current chapter, so comparing entries only makes
    // sense when that is the chapter just saved.
    const bool atIt = runner->GetCurrentChapterName() == asset.address;
    runner->ReloadChapter(asset.address, atIt && EntryChanged(before, text, runner->CurrentEntryIndex()));
  }
  Reloaded(asset.path);
}

// The path is taken by value because the routine is spawned and can outlive the caller's asset.
// Nobody awaits it, so a failed load is caught here and shown as a hint.
engine::Task<void> ReloadRoles(std::string path) {
  try {
    co_await RoleManager::Instance().LoadAllRoleModelsAsync();
    Reloaded(path);
  } catch (const std::exception& e) {
    Hint(fmt::format("{} does not read: {}. The old version stays.", path, Shortened(e.what())));
  }
}

// The values parsed here serve only as a check and are dropped; the role, date and emoji managers
// then load their configuration themselves.
void ReloadConfiguration(Watch& watch, const engine::ScannedAsset& asset, const std::string& text) {
  std::string error;
  bool reads = true;
  if (asset.address == "RoleConfig") {
    std::vector<RoleModel> roles;
    reads = ReadRoleModelList(text, roles, error, asset.address);
  } else if (asset.address == "GPTRoleConfig") {
    GptRoleConfig gpt;
    reads = ReadGptRoleConfig(text, gpt, error, asset.address);
  } else if (nlohmann::json::parse(text, nullptr, false).is_discarded()) {
    // The check above gives no message, so the text is parsed a second time in throwing mode just
    // to obtain one.
    try {
      (void)nlohmann::json::parse(text);
    } catch (const std::exception& e) {
      error = e.what();
    }
    reads = false;
  }
  if (!reads) {
    Hint(fmt::format("{} does not read: {}. The old version stays.", asset.path, Shortened(error)));
    return;
  }
  watch.goodTexts[asset.address] = text;
  if (asset.address == "RoleConfig" || asset.address == "GPTRoleConfig") {
    // ReloadRoles logs the reload itself once loading has succeeded. The date and emoji branches
    // log right after spawning, without waiting for the load to finish.
    engine::Spawn(ReloadRoles(asset.path), "PreviewReloadRoles");
  } else if (asset.address == "DateConfig") {
    engine::Spawn(DateManager::Instance().LoadDateConfigAsync(), "PreviewReloadDates");
    Reloaded(asset.path);
  } else if (asset.address == "EmojisName") {
    engine::Spawn(EmojiManager::Instance().LoadEmojiConfigAsync(), "PreviewReloadEmoji");
    Reloaded(asset.path);
  }
  // Other configuration is read where it is used next.
}

void Take(Watch& watch, const engine::ScannedAsset& asset) {
  if (!asset.path.ends_with(".json")) return;  // pictures are read where they are shown next
  std::optional<std::string> text = ReadText(fs::path(watch.watcher.Folder()) / asset.path);
  if (!text) return;  // being replaced: the next look takes it
  // A chapter is known by its folder or by a character naming its address, and this test comes
  // before the configuration one. JSON files that match neither are ignored.
  if (asset.path.starts_with("chapters/") || !ChapterOwner(asset.address).empty()) ReloadChapter(watch, asset, *text);
  else if (asset.path.starts_with("config/")) ReloadConfiguration(watch, asset, *text);
}

engine::Task<void> Poll(std::weak_ptr<Watch> weak) {
  for (;;) {
    co_await engine::RealDelay(1.0);
    // Locked after the pause and released at the end of the pass. Holding it across the pause
    // would keep a replaced Watch alive, and two loops would take up the same files.
    std::shared_ptr<Watch> watch = weak.lock();
    if (!watch) co_return;
    for (const engine::ScannedAsset& asset : watch->watcher.Poll()) Take(*watch, asset);
  }
}

}  // namespace

void StartPreviewReload(const std::string& sourceDir) {
  auto watch = std::make_shared<Watch>(sourceDir);
  // Without these first texts, the first save of a chapter would have nothing to compare with and
  // would restart the current entry even if that entry was not edited.
  for (const auto& a : engine::ScanPackageFolder(sourceDir).assets)
    if (a.path.ends_with(".json"))
      if (auto text = ReadText(fs::path(sourceDir) / a.path)) watch->goodTexts[a.address] = *text;
  // Dropping the previous Watch makes its loop end at its next wake-up, so starting again leaves
  // one loop running.
  Current() = watch;
  engine::Spawn(Poll(watch), "PreviewReload");
}

}  // namespace solvane
