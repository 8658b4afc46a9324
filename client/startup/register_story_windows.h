#pragma once
// The scripted chat's windows (story chat, favor reward, message list, offline pop-up,
// date), the components their layouts declare, and the two places they plug into the rest
// of the app: the chats badge of the main tab bar (locked photos of matched characters) and
// the story runner's chat-screen opener. Called once at every boot, before any of these
// layouts is loaded.
namespace solvane {

void RegisterStoryWindows();

// The chats badge: locked photos over every matched character.
int LockedPhotosOfMatchedRoles();

}  // namespace solvane
