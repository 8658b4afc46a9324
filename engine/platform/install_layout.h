#pragma once
// Where an installed program finds the files installed beside it. The install puts the
// program in <prefix>/bin and its shared files in <prefix>/share (the GNU layout, set at
// configure time); the build tree mirrors that layout for the files rendered at build time
// (icons), so <program folder>/../share works in both.
#include <optional>
#include <string>

namespace engine {

class InstallLayout {
 public:
  // The folder holding the running program (from the system), with no trailing slash;
  // empty when the system cannot say.
  static std::string ProgramFolder();
  // The shared-data folder that belongs to the program: ProgramFolder() followed by the
  // configured relative step from the program folder to the data folder ("../share").
  static std::string SharedDataFolder();
  // `relative` under SharedDataFolder() when that file or folder exists, else none.
  static std::optional<std::string> Find(const std::string& relative);
  // The launcher icon of the app `iconName` at `size` pixels (hicolor theme layout:
  // icons/hicolor/<size>x<size>/apps/<iconName>.png), when installed or built.
  static std::optional<std::string> IconFile(const std::string& iconName, int size);
};

}  // namespace engine
