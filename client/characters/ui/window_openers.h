#pragma once
// Windows of other subsystems that the characters screens open. Each goes through that
// window's own opener when its subsystem provides one, and otherwise opens the window by
// name with the same arguments.
#include <string>

namespace solvane {

// The shop with its back button shown (every gem shortage on these screens leads here).
void OpenShopWithBack();
// The chat with a matched character: the AI chat for an AI character, the story chat
// otherwise.
void OpenRoleChat(const std::string& roleName);
// The story chat window ("ChattingUi") while it exists, shown or hidden beneath a pop-up
// (the chat hides itself while the character profile is open); nullptr otherwise.
class UiBase;
UiBase* StoryChatWindow();

}  // namespace solvane
