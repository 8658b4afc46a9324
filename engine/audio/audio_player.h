#pragma once
// The app's one MP3 player. A clip comes from a file path ("file://" prefix allowed) or an
// http(s) address, which is first downloaded through engine::HttpClient into the cache
// folder and then played from there. Starting a clip replaces the one before.
//
// The audio device is opened on the first Play and closed by Shutdown. Failures (missing or
// undecodable file, failed download, no audio device) are logged with the path or address,
// leave the player in State::Error with LastError() saying why, and never throw.
// Main thread only; end-of-clip notices reach it through engine::MainThread.
#include <functional>
#include <string>

#include "engine/net/http_client.h"

struct _Mix_Music;

namespace engine {

enum class AudioState {
  Idle,      // nothing was ever played (or after Shutdown)
  Loading,   // downloading the clip
  Playing,
  Paused,
  Stopped,   // stopped by Stop(); the clip stays loaded for Replay()
  Finished,  // played to the end; the clip stays loaded for Replay()
  Error,     // the last Play could not load or start its clip
};

const char* ToString(AudioState state);

class AudioPlayer {
 public:
  static AudioPlayer& Instance();

  // Loads and starts a clip. `onFinished` runs once on the main thread when this clip plays
  // to its end — not when it is stopped, replaced or fails.
  void Play(const std::string& pathOrUrl, std::function<void()> onFinished = {});
  void Pause();   // Playing -> Paused; otherwise nothing
  void Resume();  // Paused -> Playing; otherwise nothing
  // Stops playback or an unfinished download: Stopped. Nothing when Idle or Error.
  void Stop();
  // Plays the loaded clip again from its start (after Stop or Finished too).
  void Replay(std::function<void()> onFinished = {});

  // The state, noticing a clip that has just ended.
  AudioState State();
  // Length of the loaded clip in seconds; -1 when unknown or nothing is loaded.
  double LengthSeconds() const;
  // Playback position in seconds; -1 when unknown or nothing is loaded.
  double PositionSeconds() const;
  // What the last Play asked for.
  const std::string& Source() const { return source_; }
  const std::string& LastError() const { return lastError_; }

  // Where downloaded clips are kept (default: <data folder>/cache/audio).
  void SetCacheFolder(const std::string& dir) { cacheFolder_ = dir; }
  // Stops, frees the clip and closes the audio device; the next Play opens it again.
  void Shutdown();

 private:
  AudioPlayer() = default;
  bool OpenDevice();
  void StartFile(const std::string& path, uint64_t generation);
  void Halt();
  void FreeClip();
  void Fail(std::string error);
  void MarkFinished(uint64_t generation);
  std::string CacheFileFor(const std::string& url) const;
  static void OnMusicFinished();

  AudioState state_ = AudioState::Idle;
  _Mix_Music* clip_ = nullptr;
  bool deviceOpen_ = false;
  uint64_t generation_ = 0;  // bumped by every Play/Replay/Stop: stale notices are ignored
  HttpClient::RequestId download_ = 0;
  std::function<void()> onFinished_;
  std::string source_;
  std::string lastError_;
  std::string cacheFolder_;
};

}  // namespace engine
