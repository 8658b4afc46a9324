#pragma once
// The stack of seed cards on the seeds screen. Element 0 of the lists is the top card; the
// top card is drawn above the others (later cards sit at lower child positions, right
// after the inactive card template "SeedSlot" at position 0).
//
// Cards come from the object pool and go back to it when they leave the stack. The spawner
// listens to AutoSelectSeed [like] or [like, sureMatch] (the buttons and the profile pop-up)
// from Start until it is destroyed.
#include <string>
#include <vector>

#include "client/characters/role_model.h"
#include "client/core/msg_event_center.h"
#include "engine/scene/component.h"
#include "engine/scene/node.h"

namespace solvane {

class SeedSlot;

class SeedSpawner : public engine::Clonable<SeedSpawner> {
 public:
  std::string TypeName() const override { return "SeedSpawner"; }

  static constexpr float kAutoSelectSeconds = 1;  // button swipes fly out and turn this long
  static constexpr float kAutoSelectAngle = 45;
  static constexpr float kRewindSeconds = 1;
  static constexpr float kFlyOutMargin = 200;     // beyond the screen width

  SeedSpawner() = default;
  SeedSpawner(const SeedSpawner&) : engine::Clonable<SeedSpawner>() {}

  // Replaces the stack by one card per record (the first record on top). An empty list
  // changes nothing.
  void Spawn(const std::vector<RoleModelPtr>& roleModels);
  // Adds a card at the bottom of the stack.
  SeedSlot* SpawnSeed(RoleModelPtr model);
  // Adds a card just above the bottom card (`last`) or at the bottom.
  SeedSlot* InsertSeed(RoleModelPtr model, bool last);
  // Brings the last rejected seed back: it returns on top, swinging in from the left.
  void RespawnLast(RoleModelPtr model);
  // Returns every card to the pool.
  void RemoveAll();
  // Drops the top record and card from the stack (the caller animates the card away); the
  // new top card is shown in full.
  void RemoveTop();
  // Lets the second card grow while the top card is dragged (amount 0..1).
  void ShowNext(float amount);
  // Likes or rejects the top card as a button would: it flies out turning 45°.
  void AutoSelectSeed(bool like, bool sureMatch);

  const std::vector<RoleModelPtr>& Models() const { return _models; }
  size_t Count() const { return _slots.size(); }
  // The card at stack position i (0 = top), or nullptr.
  SeedSlot* SlotAt(size_t i) const;
  SeedSlot* Top() const { return SlotAt(0); }
  // Puts a card that left the stack back into the pool.
  void Recycle(engine::Node* card);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void AutoSelectResponse(const MsgParams& param);
  engine::Node* Template() const;
  SeedSlot* MakeCard(RoleModelPtr model, bool first, bool second);

  std::vector<RoleModelPtr> _models;
  std::vector<engine::Handle<SeedSlot>> _slots;
  MsgSubscriptions _subs;
};

}  // namespace solvane
