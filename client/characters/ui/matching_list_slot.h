#pragma once
// One row of a waiting list of pending matches: the character's face ("AvatarImage"), name
// ("NameText") and the time left ("CountDownText", "1h2m5s"), counted down by the timer
// tagged name + "MatchingSlot" to the pending match's EndTime. At zero the pending match is
// dropped and RefreshMatchingRoles is published (the drop happens even when the row has
// gone meanwhile: the pending match lapses either way). Tapping the row completes the match
// and opens the chat.
//
// Pending matches complete as soon as the match window opens, so no screen lists them
// today; the row is ready for a waiting list.
#include <cstdint>
#include <string>

#include "client/data/user_local_data.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/task/tasks.h"

namespace solvane {

class MatchingListSlot : public engine::Clonable<MatchingListSlot> {
 public:
  std::string TypeName() const override { return "MatchingListSlot"; }

  static std::string TimerTag(const std::string& roleName) { return roleName + "MatchingSlot"; }

  void Init(const RoleMatch& match);
  void OnClickSlot();
  const RoleMatch& Match() const { return _match; }

 private:
  engine::Task<void> LoadFace(std::string roleName, uint64_t serial);

  RoleMatch _match;
  uint64_t _serial = 0;
};

}  // namespace solvane
