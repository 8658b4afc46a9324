#pragma once
// Built-in lines: the lines of a character that has no voice-line file, made from its
// prompt's settings, and the lines every character shares (the careful answer to a player in
// distress, interjections that vary a line when every other line was used recently).
#include "server/ai/offline/prompt_settings.h"
#include "server/ai/offline/voice_lines.h"

namespace server::ai::offline {

// Lines for the character the settings describe; lines that need a setting the prompt does
// not give ({place}, {trait}, {love}, {origin}) are left out. Every kind has lines.
CharacterLines GenericLines(const PromptSettings& settings);

// The same careful answer for every character: it steps out of the story, and points to
// someone the player trusts or a local support line.
const LinePool& DistressPool();

// Interjections that can lead any line; at least 11, all different.
const std::vector<std::string>& SharedOpeners();

}  // namespace server::ai::offline
