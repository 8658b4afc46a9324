/*
 * Registers the character windows' controllers and two shared widgets under the names that layouts
 * refer to, so a name changed here must change there too.
 */
#include "client/startup/register_characters_windows.h"

#include "client/characters/ui/match_ui_ctl.h"
#include "client/characters/ui/profile_ui_ctl.h"
#include "client/characters/ui/role_ui_ctl.h"
#include "client/characters/ui/seeds_ui_ctl.h"
#include "client/characters/ui/un_match_ui_ctl.h"
#include "client/ui/ui_controller_registry.h"
#include "client/widgets/avatar.h"
#include "client/widgets/hearts.h"
#include "engine/ui/component_registry.h"

namespace solvane {

void RegisterCharactersWindows() {
  UiControllerRegistry::Register<SeedsUiCtl>("SeedsUiCtl");
  UiControllerRegistry::Register<ProfileUiCtl>("ProfileUiCtl");
  UiControllerRegistry::Register<MatchUiCtl>("MatchUiCtl");
  UiControllerRegistry::Register<UnMatchUiCtl>("UnMatchUiCtl");
  UiControllerRegistry::Register<RoleUiCtl>("RoleUiCtl");

  auto& r = engine::ComponentRegistry::Instance();
  // RegisterStoryWindows needs this widget too but registers it only when the name is not taken,
  // so it skips that step if this ran first.
  r.Register<Avatar>("Avatar", std::function<void(Avatar&, const engine::PropertyReader&)>{});
  r.Register<Hearts>("Hearts", std::function<void(Hearts&, const engine::PropertyReader&)>{});
}

}  // namespace solvane
