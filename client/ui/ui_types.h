#pragma once
// Window kinds, layers and the open-argument array.
#include <any>
#include <vector>

namespace solvane {

enum class EUiType { Normal = 0, PopupTip = 1, Fixed = 2 };

// Higher layers draw above lower ones. There is no layer 7.
enum class EUiLayer {
  None = 0,
  Normal = 1,
  Email = 2,
  MainBottomBar = 3,
  MainTopBar = 4,
  TipsHasGuid = 5,
  Guide = 6,
  Tips = 8,
  TopGlobal = 9,
  Effect = 10,
  Waiting = 11,
  Debug = 12,
  Max = 13,
};

// Arguments a window is opened with; the controller reads them back in OnOpenWindow.
using UiArgs = std::vector<std::any>;

struct Size {
  int Width = 0;
  int Height = 0;
};

}  // namespace solvane
