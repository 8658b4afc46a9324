/*
 * Turns the command line's character, chapter and entry into a running preview. ResolvePreview
 * checks the target against the source folder and keeps the result in Session(). PreparePreview
 * calls it, then settles the device id and asks for gems. InstallPreviewSteps wraps the start-up
 * hooks, which read the same session later through ActivePreview, so it does nothing unless a
 * target was resolved first. EmptyPreviewFolder has to run before PreparePreview, because it would
 * delete the device id file written there.
 */
#include "client/startup/preview_start.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "client/aichat/intimacy_manager.h"
#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/characters/role_model.h"
#include "client/core/app_config.h"
#include "client/core/app_hooks.h"
#include "client/data/chatting_record_system.h"
#include "client/data/user_data_manager.h"
#include "client/startup/preview_reload.h"
#include "client/story/story_start.h"
#include "client/story/ui/date_ui_ctl.h"
#include "client/widgets/window_openers.h"
#include "engine/app/process_relaunch.h"
#include "engine/assets/package_scan.h"
#include "engine/automation/file_edits.h"
#include "engine/platform/data_folder.h"

namespace fs = std::filesystem;

namespace solvane {

namespace {

constexpr const char* kMarker = ".solvane-preview";
// Written by PreparePreview and removed by the next EmptyPreviewFolder, so an id lasts for one
// preview and the processes that go on with it.
constexpr const char* kDeviceIdFile = "preview-device-id";
constexpr const char* kPreviewPlayer = "Preview";

// Empty until ResolvePreview first succeeds. A later failed call leaves the earlier session in
// place.
std::optional<PreviewSession>& Session() {
  static std::optional<PreviewSession> session;
  return session;
}

// std::nullopt means the file could not be opened; an empty file gives an empty string. Binary
// mode keeps the bytes as they are.
std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source folder's files by address.
std::map<std::string, fs::path> Addresses(const std::string& sourceDir) {
  std::map<std::string, fs::path> out;
  // emplace keeps the first asset when two share an address; later ones are ignored.
  for (const auto& a : engine::ScanPackageFolder(sourceDir).assets)
    out.emplace(a.address, fs::path(sourceDir) / a.path);
  return out;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Compares prefixes only. The colon or slash after "localhost" keeps out a host such as
// "localhost.example", and an https address does not count as local.
bool IsLocalServer(const std::string& url) {
  for (const char* host : {"http://127.", "http://localhost:", "http://localhost/", "http://[::1]"})
    if (url.starts_with(host)) return true;
  return false;
}

// Each draw is padded to eight hex digits, so 0x1f becomes "0000001f" and the id has a fixed
// length.
std::string FreshDeviceId() {
  std::random_device random;
  return fmt::format("preview-{:08x}{:08x}", random(), random());
}

// The preview's gems: the local server's admin grant, run with the server program beside
// this one on the server's own database.
void GrantGems(const engine::AppOptions& options, const std::string& deviceId) {
  // Every early return here only prints a message: a preview without its grant still starts.
  const std::string url = AppConfig::Current().BackendBaseUrl;
  if (!IsLocalServer(url)) {
    std::fprintf(
        stderr,
        "solvane: preview: the server %s is not local, so no gems are granted; the preview has a new player's gems\n",
        url.c_str());
    return;
  }
  std::error_code ec;
  // On Linux this link names the running executable, so the server is looked for beside it
  // whatever the working directory is.
  const fs::path server = fs::read_symlink("/proc/self/exe", ec).parent_path() / "solvane-server";
  if (ec || !fs::exists(server)) {
    std::fprintf(stderr,
                 "solvane: preview: no server program beside this one, so no gems are granted; the preview has a new "
                 "player's gems\n");
    return;
  }
  // An empty result counts as success; other text is printed as the reason.
  const std::string why = engine::RunProgram({server.string(), "admin", "--data", options.serverDataDir, "grant",
                                              deviceId, std::to_string(kPreviewGems), "preview"});
  if (!why.empty())
    std::fprintf(
        stderr,
        "solvane: preview: the local server's grant failed (%s; its data folder: %s, set by --server-data); the "
        "preview has the gems its server gives\n",
        why.c_str(), options.serverDataDir.c_str());
}

// The preview player, as if onboarding had been done.
void Onboard() {
  // Fills only fields that are still unset, so a resumed scenario keeps the profile it already
  // saved.
  UserBasicData& basic = UserDataManager::LocalData().BasicData;
  if (basic.UserName.empty()) basic.UserName = kPreviewPlayer;
  if (basic.UserAvatar.empty()) basic.UserAvatar = "avatar_1";
  if (basic.UserConstellation.empty()) basic.UserConstellation = "Aries";
  if (basic.UserTargetGender < 0) basic.UserTargetGender = 2;
  UserDataManager::ForceStorageSave();
}

// The character matched and, for a story, placed at the start point (before its runner is made).
void MatchAndPlace(const PreviewSession& session) {
  auto& matches = RoleMatchManager::Instance();
  RoleModelPtr role = RoleManager::Instance().GetRoleModel(session.roleName);
  if (!role) throw std::runtime_error("preview: the character " + session.roleName + " is not in the content");
  // A resumed scenario may already have the match in its saved data; matching is then skipped.
  bool matched = false;
  for (const auto& m : matches.GetMatchedRoles()) matched = matched || m->Name == session.roleName;
  if (!matched) {
    // Matching takes two steps: the role is first made pending, then the pending entry is looked
    // up and turned into a match.
    matches.MatchingRole(role);
    if (RoleMatch* pending = matches.GetMatchingRoleMatch(session.roleName)) matches.MatchedRole(*pending);
  }
  // An AI character has no start record. A resumed scenario skips this because saving the start
  // again would throw away the position it had reached.
  if (session.start && !session.resumed) ChattingRecordSystem::Instance().SaveStoryRecord(session.roleName, *session.start);
  UserDataManager::ForceStorageSave();
}

}  // namespace

std::string PreviewDataFolder(const std::string& given) {
  // A given path is returned unchanged. Otherwise only the last part of the default path is
  // replaced: "/x/solvane" gives "/x/solvane-preview".
  if (!given.empty()) return given;
  return (fs::path(engine::DataFolder::DefaultPath()).parent_path() / "solvane-preview").string();
}

bool EmptyPreviewFolder(const std::string& folder, bool given, std::string& why) {
  std::error_code ec;
  // A failure here shows up in the listing below, which sets ec again and is checked after the
  // loop.
  fs::create_directories(folder, ec);
  // Must be looked up before the emptying below, which removes the marker too.
  bool empty = true, marked = fs::exists(fs::path(folder) / kMarker);
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename() != "app.lock") empty = false;
  if (ec) {
    why = "the preview data folder " + folder + " cannot be read: " + ec.message();
    return false;
  }
  // Only a folder given by the user needs the marker; the default one is emptied with or without
  // it.
  if (given && !empty && !marked) {
    why = "the data folder " + folder + " is not a preview's (it has no " + kMarker +
          "); a preview starts on an empty folder of its own, so it is left alone";
    return false;
  }
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename() != "app.lock") fs::remove_all(e.path(), ec);
  // Written last, since the loop above removed any old marker. It lets the next preview empty this
  // folder again.
  std::ofstream(fs::path(folder) / kMarker)
      << "A preview player's data folder (solvane --open); emptied at each preview.\n";
  return true;
}

std::string PreviewSourceFolder() {
  // The compiled-in folder is the fallback. PreparePreview stores the result in the configuration,
  // so later calls return the same folder.
  const std::string& dir = AppConfig::Current().PackageSourceDir;
  return dir.empty() ? std::string(SOLVANE_SOURCE_PACKAGE_DIR) : dir;
}

std::optional<PreviewSession> ResolvePreview(const engine::OpenTarget& target, const std::string& sourceDir,
                                             std::string& why) {
  const auto files = Addresses(sourceDir);
  // An unknown address and a file that cannot be opened both give std::nullopt. The lambda refers
  // to the local map, so it must not be kept beyond this call.
  auto read = [&](const std::string& address) -> std::optional<std::string> {
    auto it = files.find(address);
    return it == files.end() ? std::nullopt : ReadFile(it->second);
  };
  std::vector<RoleModel> scripted;
  GptRoleConfig gpt;
  std::string error;
  std::optional<std::string> roleText = read("RoleConfig"), gptText = read("GPTRoleConfig");
  if (!roleText || !ReadRoleModelList(*roleText, scripted, error)) {
    why = "the characters in " + sourceDir + " do not read: " + (roleText ? error : "no RoleConfig");
    return std::nullopt;
  }
  if (!gptText || !ReadGptRoleConfig(*gptText, gpt, error)) {
    why = "the AI characters in " + sourceDir + " do not read: " + (gptText ? error : "no GPTRoleConfig");
    return std::nullopt;
  }
  PreviewSession session;
  session.sourceDir = sourceDir;
  session.roleName = target.character;
  // The AI list is checked first, so a name present in both lists opens as an AI chat.
  for (const auto& r : gpt.roles)
    if (r.Name == target.character) session.isAI = true;
  if (session.isAI) {
    if (!target.chapter.empty()) {
      why = target.character + " is an AI character: it has no chapters (open it as --open " + target.character + ")";
      return std::nullopt;
    }
    // Stored without a start record, which is why MatchAndPlace later saves no story position for
    // an AI character.
    Session() = session;
    return session;
  }
  // Points into the local list, so whatever is needed from it is copied into the session before
  // returning.
  const RoleModel* role = nullptr;
  for (const auto& r : scripted)
    if (r.Name == target.character) role = &r;
  if (!role) {
    std::vector<std::string> names, ai;
    for (const auto& r : scripted) names.push_back(r.Name);
    for (const auto& r : gpt.roles) ai.push_back(r.Name);
    why = fmt::format("no character named '{}' in {} (characters: {}; AI characters: {})", target.character, sourceDir,
                      Join(names), Join(ai));
    return std::nullopt;
  }
  std::optional<StoryStart> start =
      ResolveStoryStart(role->Name, role->Chapters, target.chapter, target.entry, read, why);
  if (!start) return std::nullopt;
  session.start = start->record;
  session.entryLabel = start->entryLabel;
  // The chapter's name decides the window: one containing ".Date", such as "X.Date1", opens as a
  // date.
  session.isDate = start->record.ChapterName.find(".Date") != std::string::npos;
  Session() = session;
  return session;
}

// Expects options.open to hold a target. The configuration is changed before the target is
// checked, and the changes stay when the check fails.
int PreparePreview(const engine::AppOptions& options) {
  AppConfig& cfg = AppConfig::Current();
  cfg.PackagePlayMode = 0;  // simulated: the package is read from its source folder
  cfg.PackageSourceDir = PreviewSourceFolder();
  std::string why;
  if (!ResolvePreview(*options.open, cfg.PackageSourceDir, why)) {
    std::fprintf(stderr, "solvane: --open: %s\n", why.c_str());
    return 2;
  }
  // A scenario going on in a new process (relaunch, kill) keeps the preview player: its
  // folder, device id and story position.
  const fs::path idFile = fs::path(options.dataDir) / kDeviceIdFile;
  // Without a readable id file this falls through and sets up a new player.
  if (options.scriptFrom > 0) {
    std::string id;
    if (std::ifstream in(idFile); in >> id) {
      // An id given on the command line wins over the stored one.
      if (cfg.DeviceIdOverride.empty()) cfg.DeviceIdOverride = id;
      // ResolvePreview succeeded above, so the session exists. Returning here also keeps the gems
      // from being granted a second time.
      Session()->resumed = true;
      return 0;
    }
  }
  if (cfg.DeviceIdOverride.empty()) cfg.DeviceIdOverride = FreshDeviceId();
  // An id from the command line is written too, so a process going on with the scenario finds the
  // same player.
  std::ofstream(idFile) << cfg.DeviceIdOverride << "\n";
  GrantGems(options, cfg.DeviceIdOverride);
  return 0;
}

const PreviewSession* ActivePreview() { return Session() ? &*Session() : nullptr; }

void InstallPreviewSteps() {
  if (!ActivePreview()) return;
  // Copied before the hook is replaced; reading Hooks().InitManagers inside the new lambda would
  // make it call itself.
  auto initManagers = Hooks().InitManagers;
  Hooks().InitManagers = [initManagers]() -> engine::Task<void> {
    Onboard();
    if (initManagers) co_await initManagers();
    // Throws when the character is not in the loaded content, so that error comes out of this
    // hook's task.
    MatchAndPlace(*ActivePreview());
  };
  // The chat (or the date) instead of the main screen; no daily-reward offer over it.
  Hooks().OpenFirstScreen = [] {
    IntimacyManager::Instance().Init();
    const PreviewSession& session = *ActivePreview();
    StartPreviewReload(session.sourceDir);
    engine::automation::SetEditableFolder(session.sourceDir);
    if (session.isDate) DateUiCtl::Open(session.roleName);
    else OpenRoleChat(session.roleName);
  };
}

}  // namespace solvane
