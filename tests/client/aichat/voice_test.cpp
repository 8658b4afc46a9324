// Voice playback: the speech store's file names, the speech request, and what a play button
// does tap after tap against a fake speech endpoint and the real audio player.
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>

#include "aichat_fixture.h"
#include "client/aichat/audio_manager.h"
#include "client/aichat/speech_client.h"
#include "client/aichat/speech_store.h"
#include "client/aichat/voice_line.h"
#include "client/core/app_config.h"
#include "client/core/singleton.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/mp3_fixture.h"
#include "engine/prefs/prefs.h"

using namespace solvane;
using namespace aichat_test;
using ::testing::ElementsAre;

namespace {

// Runs a voice line against a fake speech endpoint while the real player plays a generated clip.
// The button states, dialogs and requests are collected in members, and the tests compare them
// after each tap.
class Voice : public AiChatTest {
 protected:
  void SetUp() override {
    AiChatTest::SetUp();
    clip = testing_support::EncodeToneMp3(0.3);
    server.Route("/api/v1/chat/tts", [this](const auto&) {
      // The count goes up before the failure check, so a refused request counts too. The flag is
      // read at each request, which lets a test switch from failure to success between taps.
      ++speechRequests;
      if (speechFails) return Json(R"({"code":500,"message":"no voice"})", 500, "Internal Server Error");
      Reply r;
      r.headers = {{"Content-Type", "audio/mpeg"}};
      r.body = clip;
      return r;
    });
    server.Route("/voice/fallback.mp3", [this](const auto&) {
      Reply r;
      r.headers = {{"Content-Type", "audio/mpeg"}};
      r.body = clip;
      return r;
    });
    AppConfig::Current().VoiceFallbackClipUrl = server.Url("/voice/fallback.mp3");
    engine::AudioPlayer::Instance().SetCacheFolder((dir / "audio-cache").string());
    // The persistent node is not removed with a scene, so the teardown has to destroy it.
    playerNode = detail::CreatePersistentNode("AudioManager");
    playerNode->AddComponent<AudioManager>();
    line.Spoken = "Nice to meet you. ";
    line.Speaker = "en-us+f3";
    line.SetButtonState = [this](int s) { buttons.push_back(s); };
    // The dialog is only noted and its continuation kept. Playback goes on when the test calls
    // pendingDialog, which stands for the player's answer.
    line.ShowFirstUseDialog = [this](std::function<void()> go) {
      ++dialogs;
      pendingDialog = std::move(go);
      return true;
    };
  }
  void TearDown() override {
    engine::AudioPlayer::Instance().Shutdown();
    // The node is looked up again instead of using playerNode, because a test may already have
    // destroyed it and left that pointer dangling.
    if (engine::Node* n = engine::SceneManager::Instance().Persistent().Find("AudioManager")) engine::DestroyImmediate(n);
    AppConfig::Current().VoiceFallbackClipUrl.clear();
    AiChatTest::TearDown();
  }
  bool Frames(const std::function<bool()>& done, double seconds = 10) {
    return Pump(
        [&] {
          // The scene is updated before the condition is checked, so the condition sees the state
          // that this frame produced.
          engine::SceneManager::Instance().Update();
          return done();
        },
        seconds);
  }
  void Tap() { line.OnClickPlayBtn(owner); }
  bool WaitPlaying() { return Frames([] { return AudioManager::state() == AudioManager::kPlaying; }); }

  std::string clip;
  int speechRequests = 0;
  bool speechFails = false;
  VoiceLine line;
  std::vector<int> buttons;
  int dialogs = 0;
  std::function<void()> pendingDialog;
  std::shared_ptr<char> owner = std::make_shared<char>(0);
  engine::Node* playerNode = nullptr;
};

TEST_F(Voice, TheFirstTapShowsTheNoticeThenTapsPlayPauseResumeAndReplay) {
  Tap();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(speechRequests, 0) << "nothing plays before the notice is answered";
  // The mark is stored when the notice appears, before it is answered.
  EXPECT_EQ(engine::Prefs::Instance().GetInt("ISSHOW", 0), 1);
  pendingDialog();
  ASSERT_TRUE(WaitPlaying());
  EXPECT_EQ(speechRequests, 1);
  EXPECT_THAT(buttons, ElementsAre(1, 2)) << "loading, then the pause picture";
  std::string stored = SpeechStore::Lookup("Nice to meet you. ");
  EXPECT_TRUE(SpeechStore::HasLocalFile(stored)) << stored;
  EXPECT_EQ(std::filesystem::path(stored).parent_path(), std::filesystem::path(SpeechStore::Folder()));

  buttons.clear();
  Tap();
  EXPECT_EQ(dialogs, 1) << "the notice is shown once";
  EXPECT_EQ(AudioManager::state(), AudioManager::kPaused);
  Tap();
  EXPECT_EQ(AudioManager::state(), AudioManager::kPlaying);
  // The tap that pauses sets 3. The tap that resumes passes through 1 and 2 again, as a first play
  // does.
  EXPECT_THAT(buttons, ElementsAre(3, 1, 2));

  ASSERT_TRUE(Frames([] { return AudioManager::state() == AudioManager::kEnded; }));
  Tap();
  EXPECT_TRUE(WaitPlaying()) << "an ended clip plays again";
  EXPECT_EQ(speechRequests, 1) << "without a request";

  // Stopping differs from reaching the end, so this takes the other way back to playing: through
  // the stored file. Neither way may ask the endpoint again.
  AudioManager::stopPlay();
  Tap();
  EXPECT_TRUE(WaitPlaying()) << "a stopped line plays its stored file";
  EXPECT_EQ(speechRequests, 1);
}

TEST_F(Voice, AFailedFetchPlaysTheFallbackAndTheNextTapAsksAgain) {
  // With the notice marked as seen, the tap goes straight to the fetch and no dialog has to be
  // answered.
  engine::Prefs::Instance().SetInt("ISSHOW", 1);
  speechFails = true;
  Tap();
  ASSERT_TRUE(Frames([] { return engine::AudioPlayer::Instance().Source().find("fallback") != std::string::npos; }));
  // The fallback address is stored under the same words as a real clip would be. Since it is a web
  // address and no local file, the next tap does not take it for a finished download.
  EXPECT_EQ(SpeechStore::Lookup("Nice to meet you. "), server.Url("/voice/fallback.mp3"));
  EXPECT_EQ(speechRequests, 1);
  ASSERT_TRUE(WaitPlaying());
  AudioManager::stopPlay();
  speechFails = false;
  Tap();
  ASSERT_TRUE(WaitPlaying());
  EXPECT_EQ(speechRequests, 2) << "no local file at the fallback address: fetched again";
  EXPECT_TRUE(SpeechStore::HasLocalFile(SpeechStore::Lookup("Nice to meet you. ")));
}

TEST_F(Voice, ACharacterWithoutAVoicePlaysNothing) {
  engine::Prefs::Instance().SetInt("ISSHOW", 1);
  line.Speaker = "";
  Tap();
  // The condition never holds. The 0.3 seconds leave time for an unwanted request to show up.
  Frames([] { return false; }, 0.3);
  EXPECT_EQ(speechRequests, 0);
  EXPECT_THAT(buttons, ElementsAre(1)) << "the button keeps spinning";
}

TEST_F(Voice, WithoutAPlayerEveryOperationIsANoOp) {
  // The operations below are static and must cope with the component being gone. The teardown then
  // finds no node and skips its own destroy.
  engine::DestroyImmediate(playerNode);
  EXPECT_FALSE(AudioManager::isReady());
  AudioManager::payUrl("/nowhere.mp3");
  AudioManager::pause();
  EXPECT_EQ(AudioManager::state(), 0);
}

TEST_F(Voice, TheSpeechRequestOnTheWire) {
  engine::HttpRequest r = BuildSpeechRequest("Héllo", "en-us+f3", 0);
  EXPECT_EQ(r.url, server.Url("/api/v1/chat/tts"));
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, R"({"text":"Héllo","speaker":"en-us+f3","pitch":0})");
  std::vector<std::string> headers;
  for (const auto& [k, v] : r.headers) headers.push_back(k + ": " + v);
  // The comparison covers the order of the headers as well as their values.
  EXPECT_THAT(headers, ElementsAre("Content-Type: application/json", "X-Chat-DeviceId: device-under-test",
                                   "Content-Length: " + std::to_string(r.body.size())));
}

TEST_F(Voice, ClipNamesNeverRepeatAcrossDaysOrWithinAMillisecond) {
  using engine::WallClock;
  std::set<std::string> names;
  for (int day : {23, 24}) {
    // The clock stands still for all three names of a day, so the time alone cannot tell them
    // apart.
    WallClock::SetFixed(WallClock::FromUtc({2026, 12, day, 9, 30, 0, 250}));
    for (int i = 0; i < 3; ++i) {
      std::string path = SpeechStore::NewClipPath();
      EXPECT_TRUE(names.insert(path).second) << path;
      // The file is created so that the name is taken on disk before the next one is requested, as
      // it would be with a real clip.
      std::ofstream(path) << "x";
    }
  }
  EXPECT_EQ(names.size(), 6u);
  // The set is sorted, so its first entry belongs to the earlier day. The name holds the date, the
  // time and the milliseconds: 2026-12-23, 09:30:00 and 250.
  EXPECT_NE(names.begin()->find("20261223-093000-250"), std::string::npos) << *names.begin();
}

}  // namespace

namespace {

TEST(VoiceSwitch, ReadFromTheConfigurationOffByDefault) {
  AppConfig defaults;
  EXPECT_FALSE(defaults.VoiceEnabled);
  std::string error;
  AppConfig c;
  ASSERT_TRUE(ReadAppConfigJson(R"({"ContentBaseUrl":"http://c/","voice":{"enabled":true}})", c, error)) << error;
  EXPECT_TRUE(c.VoiceEnabled);
  // The base address already ends with a slash, and the joined address must not have two.
  EXPECT_EQ(c.VoiceFallbackClip(), "http://c/voice/fallback.mp3") << "the content server's clip by default";
  // The same object is read into a second time, so an explicit address has to win over the one
  // derived from the content server.
  ASSERT_TRUE(ReadAppConfigJson(R"({"voice":{"fallbackClipUrl":"http://x/f.mp3"}})", c, error));
  EXPECT_EQ(c.VoiceFallbackClip(), "http://x/f.mp3");
  AppConfig bad;
  // The voice entry must be an object. A bare true is refused, and the error names the key.
  EXPECT_FALSE(ReadAppConfigJson(R"({"voice":true})", bad, error));
  EXPECT_NE(error.find("voice"), std::string::npos) << error;
}

}  // namespace
