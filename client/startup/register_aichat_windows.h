#pragma once
// The AI chat's windows ("AIChatUi", "LevelUpUi"), the components their layouts declare
// (AudioManager, PlayAudioDialog, PlayPauseBtn) and the AI conversation's last line for the
// message list's rows. Called once at start-up, before any of these layouts is loaded.
namespace solvane {

void RegisterAIChatWindows();

}  // namespace solvane
