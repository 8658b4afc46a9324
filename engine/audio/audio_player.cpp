/*
 * Plays one music clip at a time through SDL_mixer, from a local file or from a download that is
 * first written to the cache folder. Downloads and end-of-clip notices arrive later than the call
 * that caused them, so each carries the generation number current at its start and is dropped when
 * the number has moved on. The mixer's hook only posts to the main thread, where the state changes
 * and the callback runs. Failures pass through Fail, which leaves no clip loaded.
 */
#include "engine/audio/audio_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/data_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Read by the mixer's end-of-music hook, which runs on the audio thread (or inside our own
// halt calls, which are not ends of clips).
std::atomic<uint64_t> g_hookGeneration{0};
// True only while Halt is inside Mix_HaltMusic, which calls the end-of-music hook itself.
std::atomic<bool> g_halting{false};

bool IsWebAddress(const std::string& s) {
  auto startsWith = [&](const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

std::string LocalPath(const std::string& s) {
  constexpr std::string_view kFile = "file://";
  return s.rfind(kFile, 0) == 0 ? s.substr(kFile.size()) : s;
}

}  // namespace

const char* ToString(AudioState state) {
  switch (state) {
    case AudioState::Idle: return "Idle";
    case AudioState::Loading: return "Loading";
    case AudioState::Playing: return "Playing";
    case AudioState::Paused: return "Paused";
    case AudioState::Stopped: return "Stopped";
    case AudioState::Finished: return "Finished";
    case AudioState::Error: return "Error";
  }
  return "?";
}

AudioPlayer& AudioPlayer::Instance() {
  static AudioPlayer player;
  return player;
}

// May run on the audio thread, so it touches only the atomics and leaves the player to the posted
// call.
void AudioPlayer::OnMusicFinished() {
  if (g_halting) return;
  uint64_t generation = g_hookGeneration.load();
  MainThread::Post([generation] { AudioPlayer::Instance().MarkFinished(generation); });
}

bool AudioPlayer::OpenDevice() {
  if (deviceOpen_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Fail(fmt::format("cannot start SDL audio: {}", SDL_GetError()));
    return false;
  }
  // Missing MP3 support is not fatal here; a clip that needs it fails later in StartFile with its
  // own message.
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) {
    Log::Warning("audio: MP3 decoding unavailable: {}", Mix_GetError());
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    // The text is copied before the shutdown calls, which could replace the mixer's last error.
    std::string error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Fail(fmt::format("cannot open the audio device: {}", error));
    return false;
  }
  Mix_HookMusicFinished(&AudioPlayer::OnMusicFinished);
  deviceOpen_ = true;
  return true;
}

void AudioPlayer::Halt() {
  if (!deviceOpen_) return;
  g_halting = true;
  Mix_HaltMusic();
  g_halting = false;
}

// Playback is halted first, with the hook muted, so freeing the clip is not taken for its end.
void AudioPlayer::FreeClip() {
  if (!clip_) return;
  Halt();
  Mix_FreeMusic(clip_);
  clip_ = nullptr;
}

// The callback is dropped without being run, since it stands for a clip that played to its end.
void AudioPlayer::Fail(std::string error) {
  Log::Error("audio: {}", error);
  lastError_ = std::move(error);
  state_ = AudioState::Error;
  onFinished_ = nullptr;
  FreeClip();
}

void AudioPlayer::Play(const std::string& pathOrUrl, std::function<void()> onFinished) {
  // Raised before anything else, so late notices from the previous clip or download no longer
  // match.
  ++generation_;
  if (download_) HttpClient::Instance().Cancel(download_);
  download_ = 0;
  FreeClip();
  source_ = pathOrUrl;
  lastError_.clear();
  onFinished_ = std::move(onFinished);

  if (!IsWebAddress(pathOrUrl)) {
    StartFile(LocalPath(pathOrUrl), generation_);
    return;
  }
  std::string cacheFile = CacheFileFor(pathOrUrl);
  state_ = AudioState::Loading;
  uint64_t generation = generation_;
  HttpRequest request;
  request.url = pathOrUrl;
  request.timeoutSeconds = 60;
  request.downloadPath = cacheFile;
  download_ = HttpClient::Instance().Send(std::move(request), [this, generation, cacheFile](HttpResponse r) {
    // A reply for a replaced or stopped clip must not touch `download_`, which may already belong
    // to a newer request.
    if (generation != generation_) return;
    download_ = 0;
    if (!r.success) {
      Fail(fmt::format("cannot download {}: {}", source_, r.error));
      return;
    }
    StartFile(cacheFile, generation);
  });
}

void AudioPlayer::StartFile(const std::string& path, uint64_t generation) {
  if (!OpenDevice()) return;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    Fail(fmt::format("cannot play {}: {}", path, fs::exists(path, ec) ? "not a file" : "no such file"));
    return;
  }
  clip_ = Mix_LoadMUS(path.c_str());
  if (!clip_) {
    Fail(fmt::format("cannot decode {}: {}", path, Mix_GetError()));
    return;
  }
  // Set before playback starts, so even a very short clip reports its end under the right number.
  g_hookGeneration = generation;
  if (Mix_PlayMusic(clip_, 0) != 0) {
    Fail(fmt::format("cannot play {}: {}", path, Mix_GetError()));
    return;
  }
  state_ = AudioState::Playing;
}

void AudioPlayer::MarkFinished(uint64_t generation) {
  if (generation != generation_ || state_ != AudioState::Playing) return;
  state_ = AudioState::Finished;
  // Moved out before the call, because the callback may start another clip and store a new
  // `onFinished_`.
  auto done = std::move(onFinished_);
  onFinished_ = nullptr;
  if (done) done();
}

AudioState AudioPlayer::State() {
  // Finds the end without waiting for the posted notice, so the callback can run inside this call.
  // The notice then finds the state or generation changed and does nothing.
  if (state_ == AudioState::Playing && deviceOpen_ && !Mix_PlayingMusic()) MarkFinished(generation_);
  return state_;
}

void AudioPlayer::Pause() {
  // Uses State() so that a clip that has just ended is marked Finished and not Paused.
  if (State() != AudioState::Playing) return;
  Mix_PauseMusic();
  state_ = AudioState::Paused;
}

void AudioPlayer::Resume() {
  if (state_ != AudioState::Paused) return;
  Mix_ResumeMusic();
  state_ = AudioState::Playing;
}

void AudioPlayer::Stop() {
  switch (state_) {
    // No clip is loaded yet in this state, so a later Replay only logs a warning.
    case AudioState::Loading:
      HttpClient::Instance().Cancel(download_);
      download_ = 0;
      break;
    case AudioState::Playing:
    case AudioState::Paused:
      Halt();
      break;
    case AudioState::Finished:
      break;
    default:
      return;
  }
  ++generation_;
  onFinished_ = nullptr;
  state_ = AudioState::Stopped;
}

void AudioPlayer::Replay(std::function<void()> onFinished) {
  if (!clip_) {
    Log::Warning("audio: nothing loaded to play again (last source: \"{}\")", source_);
    return;
  }
  ++generation_;
  Halt();
  onFinished_ = std::move(onFinished);
  // The loaded clip is reused, but under a new number, so an end notice from the earlier run
  // cannot finish this one.
  g_hookGeneration = generation_;
  if (Mix_PlayMusic(clip_, 0) != 0) {
    Fail(fmt::format("cannot play {} again: {}", source_, Mix_GetError()));
    return;
  }
  state_ = AudioState::Playing;
}

double AudioPlayer::LengthSeconds() const { return clip_ ? Mix_MusicDuration(clip_) : -1.0; }
double AudioPlayer::PositionSeconds() const { return clip_ ? Mix_GetMusicPosition(clip_) : -1.0; }

std::string AudioPlayer::CacheFileFor(const std::string& url) const {
  std::string folder = cacheFolder_.empty() ? DataFolder::File("cache/audio") : cacheFolder_;
  // The same address gives the same file name: a hash of 0xab12 becomes "000000000000ab12.mp3".
  return (fs::path(folder) / fmt::format("{:016x}.mp3", std::hash<std::string>{}(url))).string();
}

void AudioPlayer::Shutdown() {
  ++generation_;
  if (download_) HttpClient::Instance().Cancel(download_);
  download_ = 0;
  // The clip must be freed while the mixer is still open, so this comes before Mix_CloseAudio.
  FreeClip();
  onFinished_ = nullptr;
  if (deviceOpen_) {
    Mix_HookMusicFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen_ = false;
  }
  state_ = AudioState::Idle;
}

}  // namespace engine
