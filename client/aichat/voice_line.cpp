/*
 * Decides what a tap on a voice button does and, when nothing can be resumed or replayed, runs a
 * task that plays stored speech or fetches it. A tap passes from OnClickPlayBtn, through the
 * notice if needed, to OnClickContinue, which consults the shared AudioManager state.
 */
#include "client/aichat/voice_line.h"

#include "client/aichat/audio_manager.h"
#include "client/aichat/speech_client.h"
#include "client/aichat/speech_store.h"
#include "client/core/debug_util.h"
#include "client/data/pref_keys.h"
#include "engine/prefs/prefs.h"
#include "engine/task/tasks.h"

namespace solvane {
namespace {

// The fetch-and-play of OnContinue; `button` reaches the slot only while it lives.
engine::Task<void> Continue(std::string spoken, std::string speaker, std::function<void(int)> button) {
  if (speaker.empty()) {
    DebugUtil::Log("没有音色配置");
    co_return;
  }
  DebugUtil::Log("计算音频时长的字符串" + spoken);
  std::string stored = SpeechStore::Lookup(spoken);
  DebugUtil::Log("获取缓存音频：" + stored);
  // An address whose file is gone does not count as stored, so the speech is fetched again and the
  // entry written anew.
  if (!stored.empty() && SpeechStore::HasLocalFile(stored)) {
    DebugUtil::Log("已经保存了音频，直接播放");
    if (button) button(2);
    AudioManager::payUrl(stored);
    co_return;
  }
  std::string address = co_await GetAudio(spoken, speaker, 0);
  if (address.empty()) co_return;
  SpeechStore::Store(spoken, address);
  if (button) button(2);
  AudioManager::payUrl(address);
}

}  // namespace

void VoiceLine::OnClickPlayBtn(std::weak_ptr<void> owner) {
  DebugUtil::Log("on playButton *****");
  auto& prefs = engine::Prefs::Instance();
  if (prefs.GetInt(PrefKeys::IsShowVoiceNotice, 0) == 1) {
    OnClickContinue(std::move(owner));
    return;
  }
  // Saved before the dialog opens, so a notice dismissed without continuing still counts as shown.
  prefs.SetInt(PrefKeys::IsShowVoiceNotice, 1);
  prefs.Save();
  if (ShowFirstUseDialog) {
    ShowFirstUseDialog([this, owner] {
      // The dialog may outlive the slot, so the owner is checked before this is used.
      if (!owner.expired()) OnClickContinue(owner);
    });
  }
}

void VoiceLine::OnClickContinue(std::weak_ptr<void> owner) {
  int state = AudioManager::state();
  if (state == AudioManager::kPlaying) {
    Button(3);
    AudioManager::pause();
    return;
  }
  Button(1);
  if (state == AudioManager::kPaused) {
    Button(2);
    AudioManager::UnPaus();
  } else if (state == AudioManager::kEnded) {
    Button(2);
    AudioManager::play();
  } else {
    // The button callback goes through the owner, so a slot that went away is not touched.
    std::function<void(int)> button = SetButtonState;
    // The previous fetch is stopped so that a second tap while loading does not lead to two
    // playbacks.
    _running.Stop();
    _running = engine::SpawnBound(owner, Continue(Spoken, Speaker, button), "voice");
  }
}

}  // namespace solvane
