#pragma once
// One card of the seeds stack: a character's card picture (and animated figure when it has
// one), name, signature and sign, the like and reject overlays, and the profile area.
//
// The top card follows the pointer while dragged. Its angle is measured from the card's
// horizontal world position (the resting card sits at world x = 0): positive left of centre,
// negative right of it, reaching ±30° about 0.577 world units (111 canvas units on the
// reference canvas) from the centre. Released at 30° or more it is selected — liked when
// right of centre, rejected when left — otherwise it snaps back in 0.1 s.
//
// Cards are pooled: InitSeed sets every field again each time a card is reused.
#include <cstdint>
#include <string>

#include "client/characters/role_model.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"
#include "engine/task/tasks.h"
#include "engine/ui/pointer_events.h"

namespace solvane {

class SeedSpawner;

class SeedSlot : public engine::Clonable<SeedSlot>, public engine::IPointerHandler, public engine::IDragHandler {
 public:
  std::string TypeName() const override { return "SeedSlot"; }

  static constexpr float kSelectAngle = 30;      // degrees: released at this angle or more selects
  static constexpr float kOverlayAngle = 45;     // degrees at which an overlay is fully opaque
  static constexpr float kSnapBackSeconds = 0.1f;
  static constexpr float kSwipeOutSeconds = 0.5f;
  static constexpr float kFigureWidth = 727;     // reference size of the figure art
  static constexpr float kFigureHeight = 1274;

  RoleModelPtr Model;

  // Sets the card up for `model` (nullptr: an empty card) at its place in the stack: the
  // first card at full size, the second at 0.9 with its content hidden, the others invisible.
  void InitSeed(RoleModelPtr model, SeedSpawner* spawner, bool first, bool second);
  // A like: unless `sureMatch`, asks the matching service first (which always agrees), then
  // makes the pending match, opens the match window and counts the match.
  void Match(bool sureMatch);
  // A rejection: the matching service remembers the character for a rewind.
  void Cross();
  // The second card's growth: scale 0.9 + 0.1·amount, content opacity `amount`.
  void SetShow(float amount);
  float Shown() const { return _show; }

  void SetCanDrag(bool on) { _canDrag = on; }
  bool CanDrag() const { return _canDrag; }
  bool IsDragging() const { return _dragging; }
  bool IsEmpty() const { return _empty; }
  bool IsFirst() const { return _isFirst; }
  bool IsSecond() const { return _isSecond; }
  // The drag angle in degrees (see above); 0 at rest.
  float Angle() const { return angle; }
  // Whether the card takes pointer presses (off once it has been selected).
  void SetHitArea(bool on);

  // The angle of a card whose pivot is at world x: the signed angle from up (0, 1) to (x, 1).
  static float AngleForWorldX(float worldX);

  void OnPointerDown(engine::PointerEvent& e) override;
  void OnBeginDrag(engine::PointerEvent& e) override;
  void OnDrag(engine::PointerEvent& e) override;
  void OnEndDrag(engine::PointerEvent& e) override;
  // A key swipe (arrow keys): the drag path from the card's centre to one world unit right
  // (like) or left (pass) — past the select angle — and its release, so the like, match and
  // ledger follow exactly as after a drag.
  void SwipeByKey(bool like);
  static constexpr float kKeySwipeWorldX = 1;  // 45°
  // The profile area: opens the character's profile pop-up.
  void OnClickProfile();

 private:
  void ResetCard();
  void SetOverlays(float like, float cross);
  void SnapBack();
  void Selected();
  void FillTexts();
  engine::Task<void> LoadPictures(RoleModelPtr model, uint64_t serial);

  engine::Handle<SeedSpawner> _spawner;
  bool _isFirst = false;
  bool _isSecond = false;
  bool _canDrag = true;
  bool _dragging = false;
  bool _empty = true;
  float _show = 1;
  uint64_t _serial = 0;  // which InitSeed a pending picture load belongs to

  // Drag state, world units.
  engine::Vec2 _startPos;
  engine::Vec2 _startPointer;
  engine::Vec2 _currentPointer;
  engine::Vec2 _newPos;
  float angle = 0;
  engine::Vec2 originPos{0, 0};
};

}  // namespace solvane
