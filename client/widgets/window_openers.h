#pragma once
// Windows that several subsystems' screens open, opened by name through the window manager
// so a screen never needs the library of the window it opens.
#include <string>

namespace solvane {

class UiBase;

// The shop with its back button shown (every gem shortage leads here).
void OpenShopWithBack();
// The chat with a matched character: the AI chat ("AIChatUi") for an AI character, the story
// chat ("ChattingUi") otherwise. The main tab bar closes first, as when a chat opens itself.
void OpenRoleChat(const std::string& roleName);
// Onboarding ("StarterUi") as a pop-up at its name panel: the settings card's edit button.
void OpenNameEditor();
// The story chat window ("ChattingUi") while it exists, shown or hidden beneath a pop-up
// (the chat hides itself while the character profile is open); nullptr otherwise.
UiBase* StoryChatWindow();

}  // namespace solvane
