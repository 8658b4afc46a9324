/*
 * Sets up a chat screen that runs on real layouts and managers, while a loopback server plays the
 * backend and temporary folders hold the data and the package. A test queues replies, opens the
 * chat, clicks through node paths and waits with Until or Settled, which run frames so that
 * network answers reach the main thread. Replies are consumed front first, with a default greeting
 * once the queue is empty. Logged errors, tracked events and bus messages are collected beside the
 * screen for later checks. Managers are shared by the whole process, so setup points them at this
 * test's folders and server before it loads anything.
 */
#pragma once
// The AI chat windows against the app's real layouts and window manager, a fake backend on
// loopback (chat, speech, limit-content file) and a small catalogue of our own: Aiko (an AI
// character with a voice and standing pictures for levels 2 and 3), Jun (an AI character
// without pictures) and Rin (a scripted character).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "client/aichat/ai_recent_chat_manager.h"
#include "client/aichat/gpt_message_handler.h"
#include "client/aichat/intimacy_manager.h"
#include "client/aichat/review_service.h"
#include "client/aichat/ui/ai_chat_ui_ctl.h"
#include "client/startup/register_aichat_windows.h"
#include "client/characters/role_manager.h"
#include "client/startup/register_characters_windows.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/data/user_data_manager.h"
#include "client/startup/register_economy_windows.h"
#include "client/services/http_manager.h"
#include "client/services/user_info_manager.h"
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/safe_area.h"
#include "engine/ui/component_registry.h"
#include "client/ui/ui_controller_registry.h"
#include "client/ui/ui_fixture.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "support/loopback_http_server.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/analytics.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"

namespace aichat_ui_test {

using testing_support::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;

// Reason and status are independent: a test that passes an error status should pass the matching
// reason too, as the default stays "OK".
inline Reply Json(std::string body, int status = 200, std::string reason = "OK") {
  Reply r;
  r.status = status;
  r.reason = std::move(reason);
  r.headers = {{"Content-Type", "application/json"}};
  r.body = std::move(body);
  return r;
}

// A reply that takes a while, so a test can look at the screen while it is awaited.
inline Reply Slow(Reply r, double seconds = 0.4) {
  // The delay is real time, so frames run with Seconds may all pass before the reply arrives; wait
  // for it with Settled.
  r.delaySeconds = seconds;
  return r;
}

// A chat reply in the first structured format.
inline std::string Structured(const std::string& words, const std::string& emotion, const std::vector<std::string>& options = {},
                              const std::string& thought = "", const std::string& action = "") {
  // Quotes are written with a backslash in front because the result is placed inside the "content"
  // string of ChatBody. After the outer JSON is parsed, {\"words\":\"Hi\"} becomes {"words":"Hi"}.
  // The arguments go in as they are, so a quote within one would break the reply.
  std::string o = "{\\\"words\\\":\\\"" + words + "\\\",\\\"emotion\\\":\\\"" + emotion + "\\\"";
  // Empty optional parts leave their member out altogether instead of sending an empty one.
  if (!thought.empty()) o += ",\\\"psychological_thoughts\\\":\\\"" + thought + "\\\"";
  if (!options.empty()) {
    o += ",\\\"options\\\":{";
    // Options get letters by position, so {"Yes", "No"} becomes A for "Yes" and B for "No".
    for (size_t i = 0; i < options.size(); ++i)
      o += std::string(i ? "," : "") + "\\\"" + std::string(1, static_cast<char>('A' + i)) + "\\\":\\\"" + options[i] + "\\\"";
    o += "}";
  }
  if (!action.empty()) o += ",\\\"limb_movement\\\":\\\"" + action + "\\\"";
  return o + "}";
}
// The content must already be escaped, as Structured does it; a plain text without quotes or
// backslashes also fits. The default balance of 19 is one below the 20 that SetUp gives the
// player.
inline std::string ChatBody(const std::string& escapedContent, int gem = 19) {
  return R"({"usage":{"total_tokens":100},"user":{"gem":)" + std::to_string(gem) +
         R"(},"choices":[{"message":{"role":"assistant","content":")" + escapedContent +
         R"("},"finish_reason":"stop","index":0}],"is_formatted":true})";
}

// Receives what a bus listener hears, in the order of arrival. It is shared between the listener
// and the test.
struct Sends {
  std::vector<solvane::MsgParams> calls;
  size_t size() const { return calls.size(); }
};

// The common base for tests of the chat windows. Its helpers look nodes up from the root of the
// open chat window and return null, false or a marker text when something is absent, so a failed
// expectation does not end in a crash.
class ChatScreen : public solvane::testing::UiFixture {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // The base comes first because the folder it provides is used for the data and package folders
    // below.
    UiFixture::SetUp();
    // The root is set before the layout cache is cleared and the asset index reloaded, so that
    // both read from the app's real resources from here on.
    solvane::ResourceManager::SetResourcesRoot(std::string(SOLVANE_SOURCE_ROOT) + "/content/resources");
    engine::LayoutLibrary::Instance().ClearCache();
    solvane::AssetsIndexManager::Instance().Reload();
    // Web replies are handed over through the main-thread queue, so this thread has to own it.
    // Draining it then keeps leftovers of an earlier test out of this one.
    engine::MainThread::BindToCurrentThread();
    engine::MainThread::Drain();
    // A fixed seed makes random choices repeat from run to run.
    engine::Random::Seed(5);
    engine::Log::SetStderr(false);
    // Errors are kept rather than printed; TearDown shows them if the test has failed.
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level >= engine::LogLevel::Error) errors.emplace_back(line);
    });
    dataDir = dir / "data";
    packageDir = dir / "package";
    fs::create_directories(dataDir);
    fs::create_directories(packageDir);
    engine::DataFolder::Set(dataDir.string());
    engine::Prefs::Open(dataDir.string());
    engine::AnalyticsSettings settings;
    settings.autoShip = false;
    settings.deviceIdOverride = "device-under-test";
    engine::Analytics::Init(settings);
    // Other kinds of records are skipped, so EventCount and the tests see tracked events alone.
    analyticsListener = engine::Analytics::AddListener([this](const engine::AnalyticsRecord& r) {
      if (r.kind == "track") events.push_back(r);
    });
    solvane::UserDataManager::Instance();
    solvane::UserDataManager::LocalData().BasicData.UserName = "Mika";
    solvane::UserInfoManager::Instance().DeviceID = "device-under-test";
    solvane::LoadManager::Instance().UseFolder(packageDir.string());
    // No review service is present in these tests.
    solvane::SetReviewService(nullptr);

    // The window controllers and components are registered before any window is opened from its
    // layout.
    solvane::UiControllerRegistry::Register<solvane::HintUiCtl>("HintUiCtl");
    solvane::RegisterSafeAreaComponents();
    solvane::RegisterCharactersWindows();
    solvane::RegisterEconomyWindows();
    solvane::RegisterAIChatWindows();

    auto& http = solvane::HttpManager::Instance();
    // Both addresses point at the loopback server, so chat, speech and the limited-content file
    // are asked for there.
    http.SetBaseUrl(server.Url(""));
    http.SetContentLimitUrl(server.Url("/Solvane/Release/limitcontent.json"));
    server.Route("/Solvane/Release/limitcontent.json", [](const auto&) {
      return Json(R"({"contents":["forbidden"],"name":"n","replace":"r","replace_premium":"Name won't go there."})");
    });
    // Takes the oldest queued reply and counts the request either way. Tests should fill the queue
    // before they trigger a request, or the default greeting is served.
    server.Route("/api/v1/chat", [this](const auto&) {
      ++chatRequests;
      // By default a greeting whose mood adds no intimacy.
      if (replies.empty()) return Json(ChatBody(Structured("Hello there!", "Afraid")));
      Reply r = replies.front();
      replies.erase(replies.begin());
      return r;
    });

    // The files have to exist before the role models load, and the roles are set up before
    // intimacy and recent chats, which are started after them.
    WriteCatalogue();
    Await(solvane::RoleManager::Instance().LoadAllRoleModelsAsync());
    solvane::RoleManager::Instance().Init();
    Await(solvane::IntimacyManager::Instance().InitAsync());
    solvane::AIRecentChatManager::Instance().Init();
    // A known starting balance, against which a change made by a reply can be measured.
    SetGems(20);
    bus = Listen(solvane::EMessageSubject::SetMainBottomTab);
  }
  void TearDown() override {
    // Done first, while the collected lines still belong to the failing test's own run.
    if (HasFailure())
      for (const auto& e : errors) std::cerr << "  logged: " << e << "\n";
    // Tasks are dropped and the queue is emptied before the windows and services go away, so that
    // no pending work runs against them. The listener leaves before analytics shuts down.
    engine::TaskScheduler::Reset();
    engine::MainThread::Drain();
    engine::Analytics::RemoveListener(analyticsListener);
    UiFixture::TearDown();
    engine::Analytics::Shutdown();
    engine::Prefs::Close();
    // The sink captures this fixture, so it must be gone before the fixture is destroyed.
    engine::Log::SetSink({});
    engine::Log::SetStderr(true);
  }

  // copy_file throws when the source is missing or the target already exists, so a target name can
  // be used once per package folder.
  void Copy(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(std::filesystem::path(SOLVANE_SOURCE_ROOT) / "content/package/pictures" / from, packageDir / to);
  }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk when
  // the call returns.
  void WritePackage(const std::string& name, const std::string& text) { std::ofstream(packageDir / name) << text; }
  void WriteCatalogue() {
    // Rin is in the scripted list while Aiko and Jun are in the other one. Jun has no "Speaker"
    // and no entry in the list of standing pictures, which makes him the case without voice and
    // pictures.
    WritePackage("RoleConfig.json", R"([{"Id":1001,"Name":"Rin","Chapters":[]}])");
    WritePackage("GPTRoleConfig.json",
                 R"({"roles":[)"
                 R"({"Id":2001,"Name":"Aiko","Prompt":"You are Aiko.","Speaker":"en-us+f3","Constellation":"Leo","Signature":"Tea first.","Description":"Aiko runs a tea stall.","CardAvatar":"avatar_Aiko"},)"
                 R"({"Id":2002,"Name":"Jun","Prompt":"You are Jun.","CardAvatar":"avatar_Jun"}],)"
                 R"("format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
    WritePackage("RoleVerticalDrawingConfig.json",
                 R"({"AllRoleVerticalDrawingList":[{"RoleName":"Aiko","RoleVerticalDrawDic":{"2":"standing_Aiko_2","3":"standing_Aiko_3"}}]})");
    // Target names must match the names in the JSON above plus ".svg": the card "avatar_Aiko" is
    // looked for as avatar_Aiko.svg. The pictures themselves are borrowed from another character.
    Copy("cards/avatar_Celeste.svg", "avatar_Aiko.svg");
    Copy("cards/avatar_Jun.svg", "avatar_Jun.svg");
    Copy("standing/standing_Celeste_2.svg", "standing_Aiko_2.svg");
    Copy("standing/standing_Celeste_3.svg", "standing_Aiko_3.svg");
  }

  // One frame of the app (web replies arrive through its main-thread queue).
  void Step(double dt = 1.0 / 60) { Frame(dt); }
  // Frames until `done` holds (real time passes for the network; at most `seconds`).
  bool Until(const std::function<bool()>& done, double seconds = 10) {
    // The limit is real time, while each round advances the app by one 60th of a second. A frame
    // runs before the first check, so even a condition that already holds costs one frame, and the
    // condition is tested once more before giving up.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      Step();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      // Waits briefly for queued work instead of spinning while the network is busy.
      engine::MainThread::WaitForWork(0.002);
    }
  }
  // App time, not real time: 0.4 seconds are 24 frames, run as fast as they go. Good for
  // animations, but not for waiting on the server. Adding 0.5 rounds to the nearest frame.
  void Seconds(double s) {
    for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) Step();
  }
  // Runs a task to its end from ordinary code by spawning a wrapper that stores the result. The
  // optional tells "not finished" from any real value. On a timeout the test is marked as failed
  // but goes on with a default-constructed T, which T must therefore support.
  template <class T>
  T Await(engine::Task<T> task) {
    std::optional<T> out;
    auto run = [](engine::Task<T> t, std::optional<T>* o) -> engine::Task<void> { o->emplace(co_await t); };
    engine::Spawn(run(std::move(task), &out));
    EXPECT_TRUE(Until([&] { return out.has_value(); }));
    return out ? std::move(*out) : T{};
  }
  // A separate overload because a std::optional<void> cannot exist; a flag marks the end instead.
  void Await(engine::Task<void> task) {
    bool done = false;
    auto run = [](engine::Task<void> t, bool* d) -> engine::Task<void> {
      co_await t;
      *d = true;
    };
    engine::Spawn(run(std::move(task), &done));
    EXPECT_TRUE(Until([&] { return done; }));
  }

  std::shared_ptr<Sends> Listen(solvane::EMessageSubject subject) {
    auto sends = std::make_shared<Sends>();
    // The listener holds its own share of the list, so messages still land in valid memory after
    // the test lets go of its pointer. Messages sent before this call are not seen.
    solvane::MsgEventCenter::Instance().Register(subject, solvane::MsgListener::Make(sends.get(), sends.get(), [sends](const solvane::MsgParams& p) {
      sends->calls.push_back(p);
    }));
    return sends;
  }

  // One frame runs before the lookup. The result is null if the window did not open, so check it
  // before use.
  solvane::AIChatUiCtl* OpenChat(const std::string& role = "Aiko") {
    solvane::AIChatUiCtl::Open(role);
    Step();
    return Chat();
  }
  solvane::AIChatUiCtl* Chat() { return solvane::UiManager::Instance().GetOpenedWindow<solvane::AIChatUiCtl>(); }
  // A window can be found and still be closed, hence the second condition.
  bool Opened(const std::string& name) {
    solvane::UiBase* w = solvane::UiManager::Instance().Find(name);
    return w && w->mIsOpen;
  }
  engine::Node* At(const std::string& path) { return Chat() ? Chat()->node().Find(path) : nullptr; }
  bool Active(const std::string& path) {
    engine::Node* n = At(path);
    return n && n->activeInHierarchy();
  }
  std::string TextAt(engine::Node* n, const std::string& path = "") {
    engine::Node* t = n && !path.empty() ? n->Find(path) : n;
    auto* text = t ? t->GetComponent<engine::Text>() : nullptr;
    return text ? text->GetText() : "<none>";
  }
  engine::ListView* List(const std::string& path = "MessageScroll") {
    engine::Node* n = At(path);
    return n ? n->GetComponent<engine::ListView>() : nullptr;
  }
  // Waits for the reply in flight to be handled.
  bool Settled() {
    // Also true after one frame when nothing is being sent, so trigger the request first. It turns
    // false if the chat stays closed or the reply takes longer than Until's 10 seconds.
    return Until([&] { return Chat() && !Chat()->Sending(); });
  }
  // A failed ASSERT leaves this helper but not the calling test, which carries on with its next
  // step. The frame at the end lets the screen react to the click.
  void Click(const std::string& path) {
    engine::Node* n = At(path);
    ASSERT_NE(n, nullptr) << path;
    auto* b = n->GetComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << path;
    EXPECT_TRUE(b->Click()) << path << " did not take the click";
    Step();
  }
  // Whether a toast of the hint window says `part`.
  bool HintShows(const std::string& part) {
    solvane::UiBase* hint = solvane::UiManager::Instance().Find("HintUi");
    if (!hint) return false;
    // A partial match is enough, so tests need not repeat a whole sentence.
    for (auto* t : hint->node().GetComponentsInChildren<engine::Text>(false))
      if (t->GetText().find(part) != std::string::npos) return true;
    return false;
  }
  int EventCount(const std::string& name) const {
    int n = 0;
    for (const auto& e : events) n += e.name == name;
    return n;
  }
  static void SetGems(int gems) { solvane::UserDataManager::LocalData().CurrencyData.Gem = gems; }
  static int Gems() { return solvane::UserDataManager::LocalData().CurrencyData.Gem; }

  std::filesystem::path dataDir, packageDir;
  LoopbackHttpServer server;
  // Pending chat replies; the front one is sent next and removed.
  std::vector<Reply> replies;
  int chatRequests = 0;
  std::vector<std::string> errors;
  std::vector<engine::AnalyticsRecord> events;
  uint64_t analyticsListener = 0;
  std::shared_ptr<Sends> bus;  // SetMainBottomTab
};

}  // namespace aichat_ui_test
