/*
 * Drives the one shared audio player through local clips, unusable files and HTTP downloads,
 * checking its state after each step. The suite encodes a 3 s and a 0.3 s tone once into a
 * temporary folder that the tests share. As the player outlives each test, the fixture shuts it
 * down and drains the main-thread queue in between. Clip ends and finished downloads are awaited
 * with DrainFor and DrainUntil, not a plain sleep, since the queue must be run for their results
 * to arrive.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/audio/audio_player.h"
#include "engine/audio/mp3_fixture.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "support/loopback_http_server.h"
#include "engine/net/main_thread_wait.h"

using namespace engine;
using testing_support::DrainFor;
using testing_support::DrainUntil;
using testing_support::LoopbackHttpServer;
namespace fs = std::filesystem;

namespace {

class AudioPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The final 0 keeps a driver that the environment already names; otherwise SDL's dummy driver
    // lets the tests run without a sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // mkdtemp writes the chosen name over the six X's in place, so it needs this writable string
    // and not a literal.
    std::string pattern = (fs::temp_directory_path() / "solvane-audio-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    longClip_ = dir_ + "/long.mp3";
    shortClip_ = dir_ + "/short.mp3";
    testing_support::WriteFile(longClip_, testing_support::EncodeToneMp3(3.0));
    testing_support::WriteFile(shortClip_, testing_support::EncodeToneMp3(0.3));
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    MainThread::BindToCurrentThread();
    // The cache lies below dir_, so removing that folder at the end of the suite clears the
    // downloads too.
    player().SetCacheFolder(dir_ + "/cache");
  }
  void TearDown() override {
    // Shutdown comes before the drain so that work still queued runs here and not in the next
    // test.
    player().Shutdown();
    MainThread::Drain();
  }
  static AudioPlayer& player() { return AudioPlayer::Instance(); }

  static std::string dir_, longClip_, shortClip_;
};

std::string AudioPlayerTest::dir_, AudioPlayerTest::longClip_, AudioPlayerTest::shortClip_;

}  // namespace

TEST_F(AudioPlayerTest, PlayPauseResumeStopAndReplayStateTransitions) {
  EXPECT_EQ(player().State(), AudioState::Idle);
  player().Play(longClip_);
  ASSERT_EQ(player().State(), AudioState::Playing) << player().LastError();
  EXPECT_NEAR(player().LengthSeconds(), 3.0, 0.1) << "the decoded length of the clip";

  struct Step {
    void (*act)(AudioPlayer&);
    AudioState expected;
  };
  // Each step starts from the state the one before it left, so the order matters. A repeated Pause
  // or Resume changes nothing, and after Stop neither of them has an effect, while Replay starts
  // the clip again.
  const Step steps[] = {
      {[](AudioPlayer& p) { p.Pause(); }, AudioState::Paused},
      {[](AudioPlayer& p) { p.Pause(); }, AudioState::Paused},
      {[](AudioPlayer& p) { p.Resume(); }, AudioState::Playing},
      {[](AudioPlayer& p) { p.Resume(); }, AudioState::Playing},
      {[](AudioPlayer& p) { p.Stop(); }, AudioState::Stopped},
      {[](AudioPlayer& p) { p.Resume(); }, AudioState::Stopped},
      {[](AudioPlayer& p) { p.Pause(); }, AudioState::Stopped},
      {[](AudioPlayer& p) { p.Replay(); }, AudioState::Playing},
      {[](AudioPlayer& p) { p.Pause(); }, AudioState::Paused},
      {[](AudioPlayer& p) { p.Stop(); }, AudioState::Stopped},
      {[](AudioPlayer& p) { p.Replay(); }, AudioState::Playing},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act(player());
    DrainFor(0.02);  // end-of-clip notices from halting must not change anything
    EXPECT_EQ(player().State(), steps[i].expected) << "step " << i << ": " << ToString(player().State());
  }
  EXPECT_NEAR(player().LengthSeconds(), 3.0, 0.1);
}

TEST_F(AudioPlayerTest, ClipPlayedToTheEndFinishesAndCallsBackOnce) {
  int finished = 0;
  player().Play(shortClip_, [&] { ++finished; });
  ASSERT_EQ(player().State(), AudioState::Playing) << player().LastError();
  // MP3 holds whole frames of 1152 samples, about 26 ms at 44.1 kHz, and the encoder adds padding,
  // so the tolerance is about three frames.
  EXPECT_NEAR(player().LengthSeconds(), 0.3, 0.08);
  ASSERT_TRUE(DrainUntil([&] { return finished > 0; }, 5));
  EXPECT_EQ(player().State(), AudioState::Finished);
  // Gives a second callback time to arrive; without this wait the count of 1 would prove little.
  DrainFor(0.1);
  EXPECT_EQ(finished, 1);

  // A stopped or replaced clip does not report an end.
  player().Replay([&] { ++finished; });
  EXPECT_EQ(player().State(), AudioState::Playing);
  player().Stop();
  // The increments differ so that a wrong total names its source: 2 is the stopped replay, 11 the
  // replaced short clip, 101 the long one.
  player().Play(shortClip_, [&] { finished += 10; });
  player().Play(longClip_, [&] { finished += 100; });
  // Twice the short clip's length, so a stale end would have shown by now, yet far less than the 3
  // s of the clip still playing.
  DrainFor(0.6);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(player().State(), AudioState::Playing);
}

TEST_F(AudioPlayerTest, MissingOrUndecodableFilesAreLoggedErrorsNotCrashes) {
  testing_support::WriteFile(dir_ + "/text.mp3", "this is not audio at all, only a few words of text\n");
  testing_support::WriteFile(dir_ + "/empty.mp3", "");
  std::vector<std::string> errors;
  // The sink holds a reference to the local errors, so it is reset before the test returns.
  Log::SetSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  for (const std::string& path : {dir_ + "/missing.mp3", "file://" + dir_ + "/missing.mp3",
                                  dir_ + "/text.mp3", dir_ + "/empty.mp3", dir_}) {
    SCOPED_TRACE(path);
    errors.clear();
    player().Play(path);
    EXPECT_EQ(player().State(), AudioState::Error);
    EXPECT_FALSE(player().LastError().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path.rfind("file://", 0) == 0 ? path.substr(7) : path), std::string::npos);
    EXPECT_EQ(player().LengthSeconds(), -1);
    player().Pause();
    player().Resume();
    player().Replay();
    EXPECT_EQ(player().State(), AudioState::Error);
  }
  Log::SetSink(nullptr);
  // The player still works afterwards.
  player().Play("file://" + longClip_);
  EXPECT_EQ(player().State(), AudioState::Playing) << player().LastError();
}

TEST_F(AudioPlayerTest, AddressIsDownloadedToTheCacheThenPlayed) {
  LoopbackHttpServer server;
  const std::string mp3 = testing_support::EncodeToneMp3(1.0);
  server.Route("/voice/fallback.mp3", [&](const auto&) {
    return LoopbackHttpServer::Reply{200, "OK", {{"Content-Type", "audio/mpeg"}}, mp3, 0, true, 0, 0};
  });
  player().Play(server.Url("/voice/fallback.mp3"));
  EXPECT_EQ(player().State(), AudioState::Loading);
  ASSERT_TRUE(DrainUntil([&] { return player().State() != AudioState::Loading; }));
  ASSERT_EQ(player().State(), AudioState::Playing) << player().LastError();
  EXPECT_NEAR(player().LengthSeconds(), 1.0, 0.1);
  // A default-constructed iterator marks the end, so this counts folder entries: one clip and no
  // partial file beside it.
  ASSERT_EQ(std::distance(fs::directory_iterator(dir_ + "/cache"), fs::directory_iterator()), 1);

  // A failed download is an error; a Stop while loading cancels it.
  Log::SetStderr(false);
  // No route serves this path, so the 404 has to reach LastError. The log is kept off stderr just
  // for this expected error.
  player().Play(server.Url("/voice/nothing.mp3"));
  ASSERT_TRUE(DrainUntil([&] { return player().State() != AudioState::Loading; }));
  Log::SetStderr(true);
  EXPECT_EQ(player().State(), AudioState::Error);
  EXPECT_NE(player().LastError().find("404"), std::string::npos) << player().LastError();

  server.Route("/voice/slow.mp3", [&](const auto&) {
    return LoopbackHttpServer::Reply{200, "OK", {}, mp3, 2.0, true, 0, 0};
  });
  player().Play(server.Url("/voice/slow.mp3"));
  EXPECT_EQ(player().State(), AudioState::Loading);
  player().Stop();
  EXPECT_EQ(player().State(), AudioState::Stopped);
  // A late result of the cancelled download must not move the player out of Stopped.
  DrainFor(0.3);
  EXPECT_EQ(player().State(), AudioState::Stopped);
}
