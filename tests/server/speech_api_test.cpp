// POST /api/v1/chat/tts over real HTTP: MP3 that SDL2_mixer decodes, the disk cache (a second
// request answers without synthesis, it survives a restart, it keeps to its size cap),
// Speaker names mapped to voices, refusals. Also the fallback clip the build speaks.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "server/support/chat_support.h"
#include "server/support/json.h"

namespace server_test {
namespace {

// Decodes MP3 bytes with SDL2_mixer and returns the clip's length in seconds (0 when it does
// not decode).
double DecodedSeconds(const std::string& mp3) {
  // The static runs this once per process, so later calls share the open device, and a failed
  // attempt is remembered rather than repeated. The dummy driver needs no sound hardware; its hint
  // must be set before SDL_Init, which picks the driver.
  static const bool opened = [] {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
    Mix_Init(MIX_INIT_MP3);
    return Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024) == 0;
  }();
  if (!opened) {
    ADD_FAILURE() << "SDL audio: " << SDL_GetError();
    return 0;
  }
  // SDL reads straight from the string's memory without copying it, so `mp3` must outlive `music`,
  // which is freed before the return.
  SDL_RWops* rw = SDL_RWFromConstMem(mp3.data(), static_cast<int>(mp3.size()));
  // The final 1 hands `rw` over to SDL_mixer, which closes it; closing it here as well would free
  // it twice.
  Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_MP3, 1);
  if (!music) return 0;
  double seconds = Mix_MusicDuration(music);
  Mix_FreeMusic(music);
  return seconds;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads one sample from the metrics text. The leading newline ties the match to the start of a
// line, so comment lines do not match. The prefix carries any labels and the trailing space: for
// "solvane_tts_cache_hits_total " the number starts 1 + 29 characters after `at`, and stoull stops
// at the end of its digits. A missing sample counts as 0.
uint64_t Counter(HttpClient& client, const std::string& line_prefix) {
  std::string metrics = client.Get("/metrics").body;
  size_t at = metrics.find("\n" + line_prefix);
  if (at == std::string::npos) return 0;
  return std::stoull(metrics.substr(at + 1 + line_prefix.size()));
}

const char* kLine = "Good evening. Visibility is excellent tonight, if that matters to you.";

class SpeechApi : public testing::Test {
 protected:
  // Can be called again within a test to stand for a restart: the cache directory belongs to the
  // fixture, so the next server finds the earlier clips. `tweak` runs last and can override the
  // settings made here. The login matters because speech for a device that never logged in is
  // answered with 404.
  void Start(std::function<void(server::ServerConfig&)> tweak = {}) {
    std::string cache = cache_.path();
    server_ = std::make_unique<TestServer>([cache, tweak](server::ServerConfig& c) {
      c.speech.cache_dir = cache;
      c.speech.voices = "Luna=en-gb+f2, Narrator=en-us+m3";
      if (tweak) tweak(c);
    });
    client_ = server_->Client();
    ASSERT_EQ(client_->Post("/api/v1/users/login", LoginBody("dev-tts")).status, 200);
  }
  // Declared first and so destroyed last, after the client and the server that uses the directory.
  TempDir cache_;
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<HttpClient> client_;
};

TEST_F(SpeechApi, SpeaksAnMp3ThatDecodesAndTheSecondRequestComesFromTheCache) {
  Start();
  HttpResult first = PostSpeech(*client_, "dev-tts", kLine, "en-gb+f2");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.headers["content-type"], "audio/mpeg");
  EXPECT_EQ(first.headers["x-speech-cache"], "miss");
  double seconds = DecodedSeconds(first.body);
  // The bounds are wide for a sentence of eleven words. They catch a cut-off clip or a wrong
  // sample rate without tying the test to one exact speaking speed.
  EXPECT_GT(seconds, 2.0);
  EXPECT_LT(seconds, 10.0);

  HttpResult second = PostSpeech(*client_, "dev-tts", kLine, "en-gb+f2");
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(second.headers["x-speech-cache"], "hit");
  EXPECT_EQ(second.body, first.body);
  // Both counters are read before the requests below, which synthesise two more clips and would
  // raise the first one to 3.
  EXPECT_EQ(Counter(*client_, "solvane_tts_requests_total{result=\"synthesised\"} "), 1u);
  EXPECT_EQ(Counter(*client_, "solvane_tts_cache_hits_total "), 1u);

  // Another voice or pitch is another clip.
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", kLine, "en-us+m3").headers["x-speech-cache"], "miss");
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", kLine, "en-gb+f2", 10).headers["x-speech-cache"], "miss");
}

TEST_F(SpeechApi, SpeakerNamesMapToVoicesFromConfiguration) {
  Start();
  HttpResult mapped = PostSpeech(*client_, "dev-tts", kLine, "Luna");
  ASSERT_EQ(mapped.status, 200) << mapped.body;
  // The same voice under its own name is the same cached clip.
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", kLine, "en-gb+f2").headers["x-speech-cache"], "hit");

  // Each row spoils one field of a request that would otherwise be spoken, so the refusal can be
  // traced to that field.
  struct Refused {
    const char* speaker;
    const char* text;
    int pitch;
    int status;
  };
  const Refused refused[] = {
      {"Nobody Here", kLine, 0, 400},        // not configured, not a voice name
      {"../../etc/passwd", kLine, 0, 400},   // never a path
      {"xx-nothing+f9", kLine, 0, 400},      // a voice name espeak does not have
      {"en-gb+f2", "", 0, 400},              // nothing to say
      {"en-gb+f2", kLine, 80, 400},          // pitch out of range
  };
  for (const Refused& r : refused) {
    HttpResult res = PostSpeech(*client_, "dev-tts", r.text, r.speaker, r.pitch);
    EXPECT_EQ(res.status, r.status) << r.speaker;
    EXPECT_FALSE(ParseJson(res.body)["message"].get<std::string>().empty()) << r.speaker;
  }
  HttpResult unknown = PostSpeech(*client_, "never-logged-in", kLine, "en-gb+f2");
  EXPECT_EQ(unknown.status, 404);
  HttpResult too_long = PostSpeech(*client_, "dev-tts", std::string(3000, 'a'), "en-gb+f2");
  EXPECT_EQ(too_long.status, 400);
}

TEST_F(SpeechApi, TheCacheSurvivesARestartAndKeepsToItsCap) {
  // The cap has to be smaller than the three clips together. Otherwise nothing would be dropped
  // and the last check would find lines[0] still cached.
  Start([](server::ServerConfig& c) { c.speech.cache_bytes = 45'000; });
  const std::string lines[] = {"The first line is about the rain on the roof of the arcade.",
                               "The second line is about a cat asleep on the till.",
                               "The third line is about tea that is free and books that are not."};
  for (const auto& l : lines) ASSERT_EQ(PostSpeech(*client_, "dev-tts", l, "en-us+m3").status, 200);
  uint64_t total = 0;
  for (const auto& e : std::filesystem::directory_iterator(cache_.path())) total += e.file_size();
  EXPECT_LE(total, 45'000u);
  // The least recently used line went first; the newest is still there after a restart.
  Start([](server::ServerConfig& c) { c.speech.cache_bytes = 45'000; });
  // The newest line is checked first, because the miss on lines[0] synthesises it again and can
  // push another clip out.
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", lines[2], "en-us+m3").headers["x-speech-cache"], "hit");
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", lines[0], "en-us+m3").headers["x-speech-cache"], "miss");
}

TEST_F(SpeechApi, RequestsForTheSameLineAtOnceShareOneSynthesis) {
  Start();
  std::vector<std::future<HttpResult>> results;
  for (int i = 0; i < 4; ++i) {
    std::string url = server_->url();
    results.push_back(std::async(std::launch::async, [url] {
      // Each thread makes its own client from a copied URL, so the four requests do not share a
      // connection.
      HttpClient c(url);
      return PostSpeech(c, "dev-tts", "All four of us asked for exactly this line at the same moment.", "en-us+m3");
    }));
  }
  std::string body;
  for (auto& f : results) {
    HttpResult r = f.get();
    ASSERT_EQ(r.status, 200);
    if (body.empty()) body = r.body;
    EXPECT_EQ(r.body, body);
  }
  // The result does not depend on timing: a request that comes too late to share the running
  // synthesis is answered from the cache and adds nothing to the count.
  EXPECT_EQ(Counter(*client_, "solvane_tts_synthesis_seconds_count "), 1u);
}

TEST_F(SpeechApi, OneDeviceCannotHoldTheSpeechThreadOrFillTheCache) {
  Start([](server::ServerConfig& c) {
    c.speech.queue_per_device = 3;
    c.speech.cache_bytes_per_device = 20'000;  // about one clip of the lines below
  });
  ASSERT_EQ(client_->Post("/api/v1/users/login", LoginBody("dev-other")).status, 200);
  using Clock = std::chrono::steady_clock;
  // The time is taken in the worker as its answer arrives. The order of completion can then be
  // compared even though the futures are collected later.
  struct Done {
    long status;
    Clock::time_point at;
  };
  auto speak_async = [&](const std::string& device, const std::string& text) {
    std::string url = server_->url();
    // Captured by value, because the task can still be running after speak_async has returned and
    // its parameters are gone.
    return std::async(std::launch::async, [url, device, text] {
      HttpClient c(url);
      long status = PostSpeech(c, device, text, "en-us+m3").status;
      return Done{status, Clock::now()};
    });
  };
  // The 64-character sentence is repeated until the text reaches 1536 characters, so that each
  // synthesis lasts long enough for a queue to form behind it.
  std::string long_line;
  while (long_line.size() < 1500) long_line += "Lanterns swing over the harbour while the tide comes in slowly. ";
  std::vector<std::future<Done>> greedy;
  // The leading number makes the six texts different; equal ones would share a synthesis or come
  // from the cache.
  for (int i = 0; i < 6; ++i) greedy.push_back(speak_async("dev-tts", std::to_string(i) + ". " + long_line));
  // Gives the six requests time to reach the server first, so the other device really does arrive
  // behind a queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Done other = speak_async("dev-other", "Just one short line, please.").get();
  EXPECT_EQ(other.status, 200);
  int refused = 0, later = 0;
  for (auto& f : greedy) {
    Done d = f.get();
    // The comparisons add 0 or 1. Six requests against a queue limit of 3 must give exactly three
    // answers of 429.
    refused += d.status == 429;
    later += d.status == 200 && d.at > other.at;
  }
  EXPECT_EQ(refused, 3) << "three lines of one device may wait";
  EXPECT_GE(later, 1) << "the other device's line was spoken in its turn, not after all of the first one's";

  // The cache keeps about one clip of each device a day; further clips are served, not kept.
  const std::string a1 = "The first of my lines about the weather in the hills.";
  const std::string a2 = "The second of my lines about the weather in the valley.";
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", a1, "en-us+m3").status, 200);
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", a2, "en-us+m3").status, 200);
  // The device's allowance is used up by now, so a2 was spoken but not stored and has to be
  // synthesised again.
  EXPECT_EQ(PostSpeech(*client_, "dev-tts", a2, "en-us+m3").headers["x-speech-cache"], "miss");
  const std::string b1 = "A line of the other device about its garden.";
  // A third device is used because its allowance is untouched: dev-other already had a clip spoken
  // above.
  ASSERT_EQ(client_->Post("/api/v1/users/login", LoginBody("dev-third")).status, 200);
  EXPECT_EQ(PostSpeech(*client_, "dev-third", b1, "en-us+m3").status, 200);
  EXPECT_EQ(PostSpeech(*client_, "dev-third", b1, "en-us+m3").headers["x-speech-cache"], "hit");
}

TEST(FallbackVoiceClip, TheBuildSpeaksOneThatDecodesAndTheServerHostsIt) {
  // The path comes from the build directory compiled into the test, so the clip must have been
  // built before this test runs.
  const std::string release = std::string(SOLVANE_BIN_DIR) + "/../release";
  const std::string path = release + "/voice/fallback.mp3";
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " (target solvane-fallback-clip)";
  EXPECT_GT(DecodedSeconds(ReadFile(path)), 1.0);
  // At the address the app falls back to: the content server's voice/fallback.mp3.
  TestServer server([release](server::ServerConfig& c) { c.content_root = release; });
  HttpResult r = server.Client()->Get("/voice/fallback.mp3");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers["content-type"], "audio/mpeg");
  EXPECT_EQ(r.body, ReadFile(path));
}

}  // namespace
}  // namespace server_test
