#pragma once
// The characters subsystem's windows and the layout components their layouts (and other
// subsystems' layouts) use: the seeds screen and its profile pop-up, the match and unmatch
// windows, the character profile, and the Avatar, Hearts and slot components. Called once
// at start-up, before any of these layouts is loaded.
namespace solvane {

void RegisterCharactersWindows();

}  // namespace solvane
