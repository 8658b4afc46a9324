/*
 * Connects the voice controls to the engine's shared audio player through one registered
 * component. Awake fills the slot and OnDestroy empties it; the playback controls look the
 * instance up through Ready before they command the player. Update only turns a stored playing
 * state into ended, while state() asks the player first.
 */
#include "client/aichat/audio_manager.h"

#include <cctype>

#include "client/core/debug_util.h"
#include "engine/audio/audio_player.h"
#include "engine/scene/handle.h"

namespace solvane {
namespace {
engine::Handle<AudioManager>& Slot() {
  static engine::Handle<AudioManager> slot;
  return slot;
}

AudioManager* Ready() {
  AudioManager* m = Slot().get();
  if (!m) DebugUtil::Log("AudioManager on ready *****");
  return m;
}

bool SourcePlaying() { return engine::AudioPlayer::Instance().State() == engine::AudioState::Playing; }
}  // namespace

AudioManager* AudioManager::Instance() { return Slot().get(); }
bool AudioManager::isReady() { return Slot().get() != nullptr; }

void AudioManager::Awake() {
  // The first instance to wake keeps the slot; a later one does not displace it.
  if (!Slot().get()) Slot() = HandleAs<AudioManager>();
}

void AudioManager::OnDestroy() {
  // Only the registered instance stops the sound, so destroying a second copy does not cut off a
  // running clip.
  if (Slot().get() == this) {
    engine::AudioPlayer::Instance().Stop();
    Slot() = {};
  }
}

void AudioManager::Update() {
  if (_state != kPlaying) return;
  engine::AudioState s = engine::AudioPlayer::Instance().State();
  // Loading counts as still running; otherwise a clip would be marked ended before it is heard.
  if (s != engine::AudioState::Playing && s != engine::AudioState::Loading) _state = kEnded;
}

void AudioManager::payUrl(const std::string& url) {
  DebugUtil::Log("AudioManager on click *****");
  if (!Ready()) return;
  DebugUtil::Log("AudioManager on play *****");
  std::string lower;
  for (char c : url.substr(0, 4)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string address = lower == "http" || url.rfind("file://", 0) == 0 ? url : "file://" + url;
  auto& player = engine::AudioPlayer::Instance();
  player.Play(address);
  if (player.State() == engine::AudioState::Error) {
    DebugUtil::Log("AudioManager audio error ***** " + player.LastError());
    return;
  }
  DebugUtil::Log("play audio *****");
}

int AudioManager::state() {
  AudioManager* m = Ready();
  if (!m) return 0;
  // The live player wins: a clip started by payUrl over a stored 0 reads 2, then 0 again when it
  // ends.
  return SourcePlaying() ? kPlaying : m->_state;
}

void AudioManager::stopPlay() {
  AudioManager* m = Ready();
  if (!m) return;
  m->_state = kStopped;
  engine::AudioPlayer::Instance().Stop();
}

void AudioManager::pause() {
  AudioManager* m = Ready();
  if (!m) return;
  m->_state = kPaused;
  engine::AudioPlayer::Instance().Pause();
}

void AudioManager::UnPaus() {
  AudioManager* m = Ready();
  if (!m) return;
  m->_state = kPlaying;
  engine::AudioPlayer::Instance().Resume();
}

void AudioManager::play() {
  AudioManager* m = Ready();
  if (!m) return;
  m->_state = kPlaying;
  engine::AudioPlayer::Instance().Replay();
}

}  // namespace solvane
