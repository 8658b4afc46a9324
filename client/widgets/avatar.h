#pragma once
// A character's face with its online dot, used by every list row and chat header.
//
// Children looked up by name under the widget's node: "AvatarImage" (an Image, the face) and
// "RoleState/State" (an Image, the dot). The face is the character's card picture, loaded
// asynchronously; once it arrives it is anchored inside its clipping frame so the picture's
// face crop (avatar_framing.h) fills the frame, in the picture's own proportions.
//
// Init may be called again at any time (recycled list rows): a face still loading for an
// earlier character is dropped when it arrives. A picture that cannot be loaded leaves the
// face empty. Main thread only.
#include <cstdint>
#include <string>

#include "engine/render/texture.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/task/tasks.h"

namespace solvane {

class Avatar : public engine::Clonable<Avatar> {
 public:
  std::string TypeName() const override { return "Avatar"; }

  static constexpr const char* kOnlineSprite = "img_state_online";
  static constexpr const char* kOfflineSprite = "img_state_offline";

  // Stores the arguments, starts loading the face, then applies ResetAvatar(online).
  // `changeImg`: grey the face while the character is offline. `changeState` is kept for
  // callers that pass it and has no effect.
  void Init(const std::string& roleName, bool online, bool changeImg = true, bool changeState = true);
  // Greys the face when changeImg is set and the character is offline (colour otherwise) and
  // switches the dot to the online (green) or offline (grey) picture, at once.
  void ResetAvatar(bool online);

  const std::string& RoleName() const { return _roleName; }
  bool Online() const { return _online; }
  bool ChangeImg() const { return _changeImg; }
  bool ChangeState() const { return _changeState; }

 private:
  engine::Task<void> LoadFace(std::string roleName, uint64_t serial);
  void ApplyFace(const engine::TexturePtr& face);

  std::string _roleName;
  bool _online = true;
  bool _changeImg = true;
  bool _changeState = true;
  uint64_t _serial = 0;  // which Init a pending face load belongs to
};

}  // namespace solvane
