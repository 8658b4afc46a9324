/*
 * Checks a package source folder and gathers what it finds in one LintReport. LintPackage scans
 * the folder, hands the file index to a PackageChecker and attaches positions once the checks are
 * done. The checker reads the emoji keys and the characters first, because the later checks look
 * names up in them; the character check in turn records which chapter belongs to whom, and the
 * chapter check relies on that. A configuration file that cannot be parsed is reported and its own
 * checks end there, while the rest of the run goes on.
 */
#include "tools/story/package_lint.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "client/characters/role_model.h"
#include "client/characters/role_vertical_draw.h"
#include "client/characters/seed_store.h"
#include "client/story/emoji_manager.h"
#include "tools/story/chapter_lint.h"
#include "tools/story/date_config.h"
#include "tools/story/field_names.h"
#include "tools/story/figure_lint.h"
#include "tools/story/lint_positions.h"
#include "tools/story/name_suggestion.h"
#include "tools/story/package_files.h"
#include "tools/story/placeholders.h"

namespace solvane::story {

namespace {

// Searched for in the text of .svg files, and also passed as the token of the problem it causes.
constexpr const char* kPlaceholderMarker = "solvane:placeholder";

// The signs a character's Constellation may name (each picks the icon img_constellation_<sign>).
const std::vector<std::string> kSigns = {"Aries", "Taurus",      "Gemini",    "Cancer",   "Leo",      "Virgo",
                                         "Libra", "Scorpio",     "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

// What the app fills into each prompt text of GPTRoleConfig (client/characters/prompt_composer.cpp).
const std::vector<std::string> kIpPromptPlaceholders = {"[rolename]", "[origin]", "[username]"};
// The known names for the prompt texts outside IPChatPrompt, except format_prompt and a role's
// plain Prompt, which are checked against an empty list.
const std::vector<std::string> kVersion2Placeholders = {"[rolename]", "[username]"};
constexpr const char* kPromptEffect = "sent to the model as written";

// A character record and where it was read.
struct Character {
  RoleModel model;
  std::string file;   // "config/RoleConfig.json"
  std::string where;  // "[3]" or "roles[0]"
  bool ai = false;
};

// Good for one Run: the members filled by the early steps are never cleared, so a second run would
// find every emoji key already taken and every character twice.
class PackageChecker {
 public:
  PackageChecker(LintReport& report, const PackageFiles& files) : _report(report), _files(files) {}

  // The order matters. ReadCharacters must come before every step that looks up a character, and
  // CheckCharacters before CheckChapters, since it fills _chapterOwners through CheckChapterList.
  void Run() {
    CheckFiles();
    ReadEmoji();
    ReadCharacters();
    CheckCharacters();
    CheckChapters();
    CheckDates();
    CheckStandingPictures();
    CheckSeedStore();
  }

 private:
  void Problem(const std::string& file, const std::string& where, const std::string& message,
               const std::string& token = {}) {
    _report.Add(file, where, message, token);
  }
  // Joins a place and a field: "[3]" and "Name" give "[3].Name", while an empty place gives the
  // field alone.
  static std::string At(const std::string& where, const std::string& field) {
    return where.empty() ? field : where + "." + field;
  }

  // The text of a configuration file, or nullopt (reported) when it is missing.
  std::optional<std::string> Config(const std::string& address, bool required) {
    // The lookup is by address, so the file is found in whatever folder it sits. A missing
    // optional file returns nullopt without a problem; a file that exists but cannot be read is
    // reported either way.
    std::optional<std::string> path = _files.PathOf(address);
    if (!path) {
      if (required) Problem(address, "", "missing from the package (config/" + address + ".json)");
      return std::nullopt;
    }
    std::optional<std::string> text = _files.ReadRelative(*path);
    if (!text) Problem(*path, "", "cannot be read");
    return text;
  }
  // Falls back to the address itself when no file has it, so a problem about an absent file still
  // names something, as when CheckDates reports missing entries without a DateConfig.
  std::string FileOf(const std::string& address) const { return _files.PathOf(address).value_or(address); }

  // Turns a reader's error text into a problem with a place in the document, filed under the path
  // of the file at that address.
  void ReaderFailed(const std::string& address, const std::string& document, const std::string& error) {
    LintProblem p = ReaderProblem(FileOf(address), document, error);
    Problem(p.file, p.where, p.message);
  }

  void CheckFiles() {
    // The later file carries the problem because the earlier one is what a lookup by address
    // returns.
    for (const auto& [later, earlier] : _files.Duplicates())
      Problem(later, "", fmt::format("address '{}' is also the address of {} (addresses are unique across the package)",
                                     PackageFiles::AddressOf(later), earlier));
    for (const auto& path : _files.AllFiles()) {
      // The length test comes first: for a path shorter than four characters, size() - 4 would
      // wrap around to a huge position and compare would throw. The match is case-sensitive.
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".svg") != 0) continue;
      std::optional<std::string> text = _files.ReadRelative(path);
      if (text && text->find(kPlaceholderMarker) != std::string::npos)
        Problem(path, "", "a placeholder picture (marked solvane:placeholder); draw the real one", kPlaceholderMarker);
    }
  }

  // Collects the emoji keys from the "order" list. Each failure on the way returns before
  // _emojiKeysRead is set.
  void ReadEmoji() {
    std::optional<std::string> text = Config("EmojisName", true);
    if (!text) return;
    EmojisNameConfig config;
    std::string error;
    if (!ReadJson(*text, config, error)) {
      ReaderFailed("EmojisName", "EmojisName", error);
      return;
    }
    auto order = config.lists.find("order");
    if (order == config.lists.end()) {
      Problem(FileOf("EmojisName"), "order", "missing; it lists the emoji keys");
      return;
    }
    // Set even when the list is empty, so CheckChapters can tell a list without keys from a list
    // that was never read; in the second case it passes a null pointer instead of the set.
    _emojiKeysRead = true;
    for (size_t i = 0; i < order->second.size(); ++i) {
      const std::string& key = order->second[i];
      // An empty key is reported but not inserted. For a repeated key insert returns false, so
      // with smile, sad, smile the problem lands on order[2].
      if (key.empty()) Problem(FileOf("EmojisName"), fmt::format("order[{}]", i), "empty key");
      else if (!_emojiKeys.insert(key).second)
        Problem(FileOf("EmojisName"), fmt::format("order[{}]", i),
                fmt::format("'{}' is listed twice; the later position wins and the earlier picture is never used", key));
    }
  }

  // Gathers the characters of both files in one list, RoleConfig first, each with its file and
  // index so that later checks can say where a problem is. The ai flag is final only when this
  // method ends.
  void ReadCharacters() {
    if (std::optional<std::string> text = Config("RoleConfig", true)) {
      std::vector<RoleModel> roles;
      std::string error;
      _rolesRead = ReadRoleModelList(*text, roles, error, "RoleConfig");
      // The field check runs on the raw text and only after the reader accepted it, so a broken
      // document gives the one reader problem.
      if (!_rolesRead) ReaderFailed("RoleConfig", "RoleConfig", error);
      else CheckCharacterFields(_report, FileOf("RoleConfig"), *text, false);
      // Runs after a failed read too and takes over whatever entries the list holds then.
      for (size_t i = 0; i < roles.size(); ++i)
        _characters.push_back({std::move(roles[i]), FileOf("RoleConfig"), fmt::format("[{}]", i), false});
    }
    if (std::optional<std::string> text = Config("GPTRoleConfig", true)) {
      GptRoleConfig gpt;
      std::string error;
      if (!ReadGptRoleConfig(*text, gpt, error, "GPTRoleConfig")) {
        ReaderFailed("GPTRoleConfig", "GPTRoleConfig", error);
      } else {
        CheckCharacterFields(_report, FileOf("GPTRoleConfig"), *text, true);
        // Has to run before the loop below, which moves the roles out of gpt and leaves their
        // texts unspecified.
        CheckPromptPlaceholders(gpt);
      }
      for (size_t i = 0; i < gpt.roles.size(); ++i)
        _characters.push_back({std::move(gpt.roles[i]), FileOf("GPTRoleConfig"), fmt::format("roles[{}]", i), true});
    }
    // A name in both files ends up as the AI character.
    std::set<std::string> aiNames;
    // Two passes, because the flag of a RoleConfig record depends on names that come later in the
    // list. If Rin is in both files, her RoleConfig record also becomes ai, and the chapter and
    // date checks then skip it. A RoleConfig record whose model says IsAI() is treated the same
    // way.
    for (const auto& c : _characters)
      if (c.ai) aiNames.insert(c.model.Name);
    for (auto& c : _characters)
      if (!c.ai && (aiNames.count(c.model.Name) || c.model.IsAI())) c.ai = true;
  }

  // Placeholders in each prompt text that the prompt's form does not fill in.
  void CheckPromptPlaceholders(const GptRoleConfig& gpt) {
    const std::string file = FileOf("GPTRoleConfig");
    // Passes false for emoji markers, so in prompts only a closed "[word]" can be a problem and
    // "[word:" is passed over.
    auto check = [&](const std::string& text, const std::string& where, const std::vector<std::string>& known) {
      for (const auto& unknown : FindUnknownPlaceholders(text, known, false, kPromptEffect))
        Problem(file, where, unknown.message, unknown.token);
    };
    const GptPromptTemplates& t = gpt.templates;
    check(t.IPChatPrompt, "IPChatPrompt", kIpPromptPlaceholders);
    check(t.GPTRole, "GPTRole", kVersion2Placeholders);
    check(t.Unbounded, "Unbounded", kVersion2Placeholders);
    check(t.Format, "Format", kVersion2Placeholders);
    // With no known names, every "[word]" in this text is reported.
    check(t.format_prompt, "format_prompt", {});
    for (size_t i = 0; i < gpt.roles.size(); ++i) {
      const RoleModel& r = gpt.roles[i];
      const std::string at = fmt::format("roles[{}]", i);
      if (r.IsIP) continue;  // the template alone is its prompt
      // A filled CharSetting decides which texts are checked: then CharSetting and
      // ScenarioSetting, otherwise Prompt alone. So "[username]" passes in CharSetting but is a
      // problem in Prompt, where no name is known.
      if (!r.CharSetting.empty()) {
        check(r.CharSetting, at + ".CharSetting", kVersion2Placeholders);
        check(r.ScenarioSetting, at + ".ScenarioSetting", kVersion2Placeholders);
      } else {
        check(r.Prompt, at + ".Prompt", {});
      }
    }
  }

  // Checks each record's own fields and what it shares with others. On a clash emplace keeps the
  // first holder, so the later record gets the problem and the message names the earlier one.
  void CheckCharacters() {
    // The file is part of the key because one name may stand in both files; only a repeat within
    // the same file is a clash.
    std::map<std::string, std::string> names;  // "file/name" → where
    std::map<int, std::string> ids;
    std::set<std::string> figures;
    for (const auto& c : _characters) {
      const RoleModel& r = c.model;
      ++_report.charactersChecked;
      // The record is counted as checked, but nothing else about it is looked at, because the
      // default card name and the messages are built from the name.
      if (r.Name.empty()) {
        Problem(c.file, At(c.where, "Name"), "missing; the character is left out");
        continue;
      }
      if (auto [it, added] = names.emplace(c.file + "/" + r.Name, c.where); !added)
        Problem(c.file, At(c.where, "Name"), fmt::format("'{}' is also the name of {}", r.Name, it->second));
      // The same Id under the same name is accepted, which lets a character in both files keep one
      // Id.
      if (auto [it, added] = ids.emplace(r.Id, r.Name); !added && it->second != r.Name)
        Problem(c.file, At(c.where, "Id"), fmt::format("{} is also the Id of {}", r.Id, it->second));
      // Without a CardAvatar the picture name is derived: Rin needs a picture at the address
      // "avatar_Rin".
      const std::string card = r.CardAvatar.empty() ? "avatar_" + r.Name : r.CardAvatar;
      if (!_files.HasPicture(card))
        Problem(c.file, At(c.where, "CardAvatar"),
                fmt::format("no picture '{}' in the package{}", card, DidYouMean(card, _files.Pictures())));
      // An empty sign is accepted. The comparison is exact, so "leo" is reported.
      if (!r.Constellation.empty() && std::find(kSigns.begin(), kSigns.end(), r.Constellation) == kSigns.end())
        Problem(c.file, At(c.where, "Constellation"),
                fmt::format("'{}' is not a sign (Aries … Pisces); the card would show no sign{}", r.Constellation,
                            DidYouMean(r.Constellation, kSigns)));
      // A figure is optional. When several characters share one, the set lets LintFigure run once
      // for it instead of repeating its problems for each of them.
      if (!r.Figure.empty()) {
        if (!_files.HasJson(r.Figure))
          Problem(c.file, At(c.where, "Figure"),
                  fmt::format("no animation '{}' in the package{}", r.Figure, DidYouMean(r.Figure, Animations())));
        else if (figures.insert(r.Figure).second)
          LintFigure(_report, _files, r.Figure);
      }
      // Only scripted characters enter chapters in _chapterOwners; ReadCharacters has settled the
      // flag by now.
      if (!c.ai) CheckChapterList(c);
    }
  }

  // Checks the chapters of one scripted character and claims each existing one for it in
  // _chapterOwners.
  void CheckChapterList(const Character& c) {
    const RoleModel& r = c.model;
    if (r.Chapters.empty())
      Problem(c.file, At(c.where, "Chapters"), "a scripted character needs at least one chapter");
    for (size_t k = 0; k < r.Chapters.size(); ++k) {
      const std::string& chapter = r.Chapters[k];
      const std::string where = fmt::format("{}[{}]", At(c.where, "Chapters"), k);
      // A chapter without a file is not claimed, so CheckChapters does not report it a second time
      // as unreadable.
      if (!_files.HasJson(chapter)) {
        Problem(c.file, where,
                fmt::format("no chapter '{}' in the package (chapters/{}.json){}", chapter, chapter,
                            DidYouMean(chapter, _files.ChapterFiles())));
        continue;
      }
      // The first character to name a chapter owns it. A chapter listed twice by one character is
      // reported too, with that character's own name as owner.
      if (auto [it, added] = _chapterOwners.emplace(chapter, r.Name); !added)
        Problem(c.file, where, fmt::format("'{}' is also a chapter of {} (chapters belong to one character)", chapter, it->second));
    }
    // DateEntry is read with three background slots, so a fourth date chapter would have none to
    // pair with.
    if (DateChapters(r.Chapters).size() > 3)
      Problem(c.file, At(c.where, "Chapters"), "only three date chapters have backgrounds (Date1, Date2, Date3)");
  }

  // Lints each chapter once and compares the chapter ids across the whole package.
  void CheckChapters() {
    // Every chapter a character names, and every chapter file nobody names yet.
    std::set<std::string> chapters;
    // Owned chapters are added by name because their .json may sit outside "chapters/". The set
    // drops the overlap with the folder listing and fixes the order, so which file counts as the
    // first holder of a chapterId does not vary between runs.
    for (const auto& [name, owner] : _chapterOwners) chapters.insert(name);
    for (const auto& path : _files.AllFiles())
      if (path.rfind("chapters/", 0) == 0 && path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0)
        chapters.insert(PackageFiles::AddressOf(path));
    ChapterLintContext context;
    context.files = &_files;
    context.emojiKeys = _emojiKeysRead ? &_emojiKeys : nullptr;
    std::map<std::string, std::string> chapterIds;  // chapterId → file
    for (const auto& name : chapters) {
      const std::string file = FileOf(name);
      std::optional<std::string> text = _files.ReadRelative(file);
      if (!text) {
        Problem(file, "", "cannot be read");
        continue;
      }
      ++_report.chaptersChecked;
      // Without the _rolesRead test, a RoleConfig that failed to parse would make every chapter
      // look unlisted.
      if (_rolesRead && !_chapterOwners.count(name))
        Problem(file, "", "no character lists this chapter in its Chapters, so the app never plays it");
      std::optional<MessageModel> model = LintChapter(_report, file, name, *text, context);
      // A chapter that gave no model, or has no id, cannot clash with another and must not be
      // entered under an empty id.
      if (!model || model->chapterId.empty()) continue;
      if (auto [it, added] = chapterIds.emplace(model->chapterId, file); !added)
        Problem(file, "chapterId", fmt::format("'{}' is also the chapterId of {} (saved choices would mix)", model->chapterId, it->second));
    }
  }

  // Checks in both directions: each entry must name a scripted character and existing pictures,
  // and each scripted character with date chapters must have an entry that covers them.
  void CheckDates() {
    // The file is optional, but its absence does not end the check: the entries stay empty, and
    // every scripted character with date chapters is reported below. A parse failure does return,
    // as those reports would only follow from the broken file.
    std::optional<std::string> text = Config("DateConfig", false);
    std::vector<DateEntry> entries;
    if (text) {
      std::string error;
      if (!ReadDateConfig(*text, entries, error, "DateConfig")) {
        ReaderFailed("DateConfig", "DateConfig", error);
        return;
      }
      CheckDateConfigFields(_report, FileOf("DateConfig"), *text);
    }
    const std::string file = FileOf("DateConfig");
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < entries.size(); ++i) {
      byName[entries[i].Name] = i;  // a later entry replaces an earlier one, as in the app
      bool known = false;
      // AI characters do not count here, so an entry for one is reported as not scripted.
      for (const auto& c : _characters) known = known || (!c.ai && c.model.Name == entries[i].Name);
      if (!known)
        Problem(file, fmt::format("[{}].Name", i),
                fmt::format("'{}' is not a scripted character{}", entries[i].Name, DidYouMean(entries[i].Name, ScriptedNames())));
      // Slots count from 0 and the names from 1: DateBg[0] is reported as Date1. This loop covers
      // every entry, including one that a later entry of the same name replaces.
      for (int k = 0; k < 3; ++k)
        for (size_t b = 0; b < entries[i].DateBg[k].size(); ++b)
          if (!_files.HasPicture(entries[i].DateBg[k][b]))
            Problem(file, fmt::format("[{}].DateBg.Date{}[{}]", i, k + 1, b),
                    fmt::format("no picture '{}' in the package{}", entries[i].DateBg[k][b],
                                DidYouMean(entries[i].DateBg[k][b], _files.Pictures())));
    }
    for (const auto& c : _characters) {
      if (c.ai) continue;
      const std::vector<std::string> dates = DateChapters(c.model.Chapters);
      if (dates.empty()) continue;
      auto it = byName.find(c.model.Name);
      if (it == byName.end()) {
        // There is no entry to point at, so the problem names the file alone.
        Problem(file, "", fmt::format("no entry for {}, whose story has {} date chapter(s)", c.model.Name, dates.size()));
        continue;
      }
      const DateEntry& e = entries[it->second];
      // Date chapters and backgrounds pair by position: the second date chapter needs DateBg[1].
      // Chapters past the third are left to CheckChapterList, which reports the surplus; the bound
      // also keeps the index inside DateBg.
      for (size_t d = 0; d < dates.size() && d < 3; ++d)
        if (e.DateBg[d].empty())
          Problem(file, fmt::format("[{}].DateBg.Date{}", it->second, d + 1),
                  fmt::format("empty; the date {} needs a background", dates[d]));
      if (!_files.HasPicture("dating_" + c.model.Name))
        Problem(file, fmt::format("[{}]", it->second), fmt::format("no picture 'dating_{}' in the package (the date portrait)", c.model.Name));
    }
  }

  // Checks the pictures for the higher levels. The file is optional, and without it there is
  // nothing to report.
  void CheckStandingPictures() {
    std::optional<std::string> text = Config("RoleVerticalDrawingConfig", false);
    if (!text) return;
    RoleVerticalDrawingSerialize config;
    std::string error;
    if (!ReadJson(*text, config, error)) {
      ReaderFailed("RoleVerticalDrawingConfig", "RoleVerticalDrawingConfig", error);
      return;
    }
    CheckStandingPictureFields(_report, FileOf("RoleVerticalDrawingConfig"), *text);
    const std::string file = FileOf("RoleVerticalDrawingConfig");
    for (size_t i = 0; i < config.AllRoleVerticalDrawingList.size(); ++i) {
      const RoleVerticalDraw& set = config.AllRoleVerticalDrawingList[i];
      const std::string where = fmt::format("AllRoleVerticalDrawingList[{}]", i);
      bool known = false;
      // Scripted and AI characters both count here, unlike in CheckDates.
      for (const auto& c : _characters) known = known || c.model.Name == set.RoleName;
      if (!known) {
        std::vector<std::string> names;
        for (const auto& c : _characters) names.push_back(c.model.Name);
        Problem(file, where + ".RoleName", fmt::format("no character named '{}'{}", set.RoleName, DidYouMean(set.RoleName, names)));
      }
      for (const auto& [level, sprite] : set.RoleVerticalDrawDic) {
        const std::string at = fmt::format("{}.RoleVerticalDrawDic.{}", where, level);
        // A level below 2 is a problem whatever picture it names, so the picture is looked up only
        // from level 2 on.
        if (level < 2) Problem(file, at, "levels start at 2; level 1 is always the card picture");
        else if (!_files.HasPicture(sprite))
          Problem(file, at, fmt::format("no picture '{}' in the package{}", sprite, DidYouMean(sprite, _files.Pictures())));
      }
    }
  }

  // The profile price steps: each recovery time a clock text the seeds screen can count down.
  void CheckSeedStore() {
    std::optional<std::string> text = Config("SeedStore", false);
    if (!text) return;
    SeedRestoreModel store;
    std::string error;
    if (!ReadJson(*text, store, error)) {
      ReaderFailed("SeedStore", "SeedStore", error);
      return;
    }
    CheckSeedStoreFields(_report, FileOf("SeedStore"), *text);
    const std::string file = FileOf("SeedStore");
    // An empty list parses without error, so it needs a test of its own.
    if (store.ProfilesWithPrices.empty())
      Problem(file, "ProfilesWithPrices", "no price steps; a new profile would have no price");
    for (size_t i = 0; i < store.ProfilesWithPrices.size(); ++i) {
      const SeedPriceModel& step = store.ProfilesWithPrices[i];
      const std::string at = fmt::format("ProfilesWithPrices[{}]", i);
      if (!IsClockText(step.RecoverDuration))
        Problem(file, at + ".RecoverDuration",
                fmt::format("'{}' is not hh:mm:ss or mm:ss (the countdown would not run)", step.RecoverDuration));
      // Zero is accepted; only a price below it is reported.
      if (step.Price < 0) Problem(file, at + ".Price", fmt::format("{} gems: a price cannot be negative", step.Price));
    }
  }

  // "hh:mm:ss" or "mm:ss": two or three whole numbers.
  static bool IsClockText(const std::string& text) {
    // The short form is tested by adding an hour: "05:30" is tried again as "0:05:30". The colon
    // is required first, so that a bare "90" does not get a second try as "0:90".
    return IsOfflineDuration(text) || (text.find(':') != std::string::npos && IsOfflineDuration("0:" + text));
  }

  // The choices for a "did you mean" on a DateConfig name; relies on the ai flags ReadCharacters
  // has set.
  std::vector<std::string> ScriptedNames() const {
    std::vector<std::string> names;
    for (const auto& c : _characters)
      if (!c.ai) names.push_back(c.model.Name);
    return names;
  }
  // The address of every .json file under "animations/".
  std::vector<std::string> Animations() const {
    // Goes by the folder as well as the extension, so a suggestion for a Figure never offers a
    // chapter or a configuration file. The order is that of AllFiles, sorted by path.
    std::vector<std::string> out;
    for (const auto& path : _files.AllFiles())
      if (path.rfind("animations/", 0) == 0 && path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0)
        out.push_back(PackageFiles::AddressOf(path));
    return out;
  }

  // Both are references to objects owned by LintPackage, which must outlive the checker.
  LintReport& _report;
  const PackageFiles& _files;
  // CheckChapters hands out a pointer to this set, so it must not change while chapters are being
  // linted.
  std::set<std::string> _emojiKeys;
  bool _emojiKeysRead = false;
  std::vector<Character> _characters;
  std::map<std::string, std::string> _chapterOwners;  // chapter → character
  bool _rolesRead = false;  // RoleConfig read: a chapter no one lists is then unlisted indeed
};

}  // namespace

// The report is always returned, also for a path that is not a folder; that case gives a single
// problem and no checks, as otherwise each required file would be reported missing.
LintReport LintPackage(const std::string& packageDir) {
  LintReport report;
  PackageFiles files = PackageFiles::Scan(packageDir);
  if (!files.Exists()) {
    report.Add(packageDir, "", "not a folder");
    return report;
  }
  PackageChecker(report, files).Run();
  // Comes last so that it is given the problems of every check.
  AttachPositions(report, files);
  return report;
}

}  // namespace solvane::story
