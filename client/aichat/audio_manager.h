#pragma once
// The app's voice player for AI replies: one component in the chat window's scene that
// registers itself as the single instance when it wakes and drives the engine's audio player.
//
// States (integers, as the voice controls read them): 0 stopped or never started, 2 playing,
// 3 paused, 4 played to the end. state() reports 2 whenever the clip is actually playing and
// the stored value otherwise; each frame a stored 2 turns into 4 once the clip has stopped.
// Starting a clip by address (payUrl) does not change the stored value.
//
// The class-wide operations act on the instance; without one they write
// "AudioManager on ready *****" to the debug log and do nothing (state() returns 0).
// Main thread.
#include <string>

#include "engine/scene/component.h"

namespace solvane {

class AudioManager : public engine::Clonable<AudioManager> {
 public:
  static constexpr int kStopped = 0;
  static constexpr int kPlaying = 2;
  static constexpr int kPaused = 3;
  static constexpr int kEnded = 4;

  std::string TypeName() const override { return "AudioManager"; }

  // Plays the clip at `url`: a path (a "file://" prefix is added) or a web address.
  static void payUrl(const std::string& url);
  static int state();
  // Stored state 0 and the clip stops.
  static void stopPlay();
  static void pause();
  static void UnPaus();
  // The current clip again from its start.
  static void play();
  // An instance exists (the engine's player always does).
  static bool isReady();
  static AudioManager* Instance();

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  int _state = kStopped;
};

}  // namespace solvane
