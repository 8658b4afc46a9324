#pragma once
// Members the app's readers do not read. The readers pass over unknown members silently, so
// a misspelt key ("phraseid", "Chapter") quietly loses its value; here each one is a problem,
// with the field it was probably meant to be.
#include <string>
#include <string_view>

#include "tools/story/lint_report.h"

namespace solvane::story {

// A story chapter: the chapter, its entries, messages, choices and reactions.
void CheckChapterFields(LintReport& report, const std::string& file, std::string_view text);

// RoleConfig (a list of character records) or GPTRoleConfig (its blocks and "roles").
void CheckCharacterFields(LintReport& report, const std::string& file, std::string_view text, bool gptRoleConfig);

// DateConfig, RoleVerticalDrawingConfig and SeedStore.
void CheckDateConfigFields(LintReport& report, const std::string& file, std::string_view text);
void CheckStandingPictureFields(LintReport& report, const std::string& file, std::string_view text);
void CheckSeedStoreFields(LintReport& report, const std::string& file, std::string_view text);

}  // namespace solvane::story
