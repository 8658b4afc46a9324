// AI chat speeds: parsing a structured reply, opening the chat window on a long
// conversation, and the app's own work around one reply.
//   aichat_bench   (targets: a structured reply parsed < 20 µs; "AIChatUi" opened on a
//                   500-entry history < 100 ms; around one reply — history save, parse and
//                   view rebuild — < 5 ms)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "client/aichat/formatted_gpt_response.h"
#include "client/aichat/gpt_message_handler.h"
#include "client/aichat/intimacy_manager.h"
#include "client/aichat/ui/ai_chat_ui_ctl.h"
#include "client/core/app_reset.h"
#include "client/core/layout_components.h"
#include "client/startup/register_aichat_windows.h"
#include "client/characters/role_manager.h"
#include "client/startup/register_characters_windows.h"
#include "client/core/load_manager.h"
#include "client/core/resource_manager.h"
#include "client/core/singleton.h"
#include "client/data/user_data_manager.h"
#include "client/startup/register_economy_windows.h"
#include "client/ui/safe_area.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_root.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_library.h"
#include "engine/ui/ui_system.h"
#include "support/app_world.h"

using namespace solvane;
namespace fs = std::filesystem;

namespace {

// Times three parts of the AI chat: parsing a reply, opening the window on a long stored
// conversation, and taking in one reply. The parse benchmark needs only the reply text, while the
// other two build a ChatWorld, whose constructor saves a conversation that the window then opens
// under the name "Luna". Both then drive the process-wide singletons one Frame at a time. Since
// that state is shared, ChatWorld's destructor resets the singletons, closes the preferences and
// removes the folder before another benchmark starts.
const char* kReply =
    R"({"words":"Oh! You came back. I was just sorting the star charts, the ones nobody asks for.",)"
    R"("emotion":"Happy","psychological_thoughts":"Act natural. Do not mention that I waited.",)"
    R"("options":{"A":"A. What are you sorting?","B":"B. I missed you too.","C":"C. Show me a chart"},)"
    R"("limb_movement":"tucks a loose chart under her arm and smiles"})";

// The string is built once before the loop, so its copy is not timed. Handing MoodEnum to
// DoNotOptimize keeps the compiler from dropping the parse as unused work.
void BM_ParseStructuredReply(benchmark::State& state) {
  const std::string raw = kReply;
  for (auto _ : state) {
    FormattedGptResponse r(raw);
    benchmark::DoNotOptimize(r.MoodEnum);
  }
}
BENCHMARK(BM_ParseStructuredReply);

// The app as the chat window needs it: data folder, preferences, the window root over a
// canvas, the real layouts, a catalogue with one AI character and its stored conversation.
class ChatWorld {
 public:
  explicit ChatWorld(int entries) {
    _dir = fs::temp_directory_path() / ("solvane-aichat-bench-" + std::to_string(::getpid()));
    fs::remove_all(_dir);
    fs::create_directories(_dir / "package");
    engine::Log::SetStderr(false);
    _world.SetAppReset(solvane::ResetAppState);
    _world.Open(1080, 1920);
    engine::DataFolder::Set((_dir / "data").string());
    engine::Prefs::Open((_dir / "data").string());
    ResourceManager::SetResourcesRoot(std::string(SOLVANE_SOURCE_ROOT) + "/content/resources");
    auto& sm = engine::SceneManager::Instance();
    sm.Register("Boot", [](engine::Scene& s) {
      engine::Node* rc = s.CreateRoot("RootCanvas");
      rc->AddComponent<engine::Canvas>();
      rc->AddComponent<engine::CanvasScaler>();
    });
    sm.LoadSceneImmediate("Boot");
    UserDataManager::Instance();
    UserDataManager::LocalData().BasicData.UserName = "Mika";
    UserDataManager::LocalData().CurrencyData.Gem = 0;  // nothing is requested
    UiRoot::Instance();
    UiManager::Instance();
    // The layout components the app registers at boot (the chat layout nests both safe-area
    // strips; without them the window does not open at all).
    RegisterCoreLayoutComponents();
    RegisterSafeAreaComponents();
    RegisterCharactersWindows();
    RegisterEconomyWindows();
    RegisterAIChatWindows();
    std::ofstream(_dir / "package/RoleConfig.json") << "[]";
    std::ofstream(_dir / "package/GPTRoleConfig.json")
        << R"({"roles":[{"Id":2004,"Name":"Luna","Prompt":"You are Luna.","CardAvatar":"avatar_Luna","Speaker":"en-gb+f2"}],)"
           R"("format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})";
    std::ofstream(_dir / "package/RoleVerticalDrawingConfig.json") << R"({"AllRoleVerticalDrawingList":[]})";
    fs::copy_file(fs::path(SOLVANE_SOURCE_ROOT) / "content/package/pictures/cards/avatar_Luna.svg", _dir / "package/avatar_Luna.svg");
    LoadManager::Instance().UseFolder((_dir / "package").string());
    Run(RoleManager::Instance().LoadAllRoleModelsAsync());
    Run(IntimacyManager::Instance().InitAsync());
    GPTMessageHandler seed("You are Luna.", "", "Luna", false);
    seed.GptMessageHistory = {GptMessage(GptRole::System, "You are Luna.")};
    for (int i = 0; i < entries; ++i)
      seed.GptMessageHistory.emplace_back(i % 2 ? GptRole::Assistant : GptRole::User,
                                          i % 2 ? std::string(kReply) : fmt::format("Message number {} from the player.", i));
    seed.SaveChatHistory();
  }
  ~ChatWorld() {
    _world.Close();
    engine::Prefs::Close();
    fs::remove_all(_dir);
  }
  // One frame of the app (the shared app world), without drawing.
  void Frame() { _world.Frame(); }

 private:
  void Run(engine::Task<void> t) {
    bool done = false;
    auto wrap = [](engine::Task<void> inner, bool* d) -> engine::Task<void> {
      co_await inner;
      *d = true;
    };
    engine::Spawn(wrap(std::move(t), &done));
    for (int i = 0; i < 1000 && !done; ++i) Frame();
  }
  testing_support::AppWorld _world;
  fs::path _dir;
};

void BM_OpenChatOn500Entries(benchmark::State& state) {
  ChatWorld world(500);
  for (auto _ : state) {
    AIChatUiCtl::Open("Luna");
    world.Frame();
    state.PauseTiming();
    if (!UiManager::Instance().GetOpenedWindow<AIChatUiCtl>()) {
      state.SkipWithError("the chat window did not open");
      break;
    }
    UiManager::Instance().CloseWindow(AIChatUiCtl::kUiName, true);
    world.Frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenChatOn500Entries)->Unit(benchmark::kMillisecond);

// One reply taken in on a 60-entry conversation (about what the token budget keeps): the
// conversation stores it (to the preferences store's real file, durably) and applies its
// mood and latest line, the screen parses it and rebuilds its views.
void BM_AroundOneReply(benchmark::State& state) {
  ChatWorld world(60);
  AIChatUiCtl::Open("Luna");
  world.Frame();
  AIChatUiCtl* chat = UiManager::Instance().GetOpenedWindow<AIChatUiCtl>();
  if (!chat || !chat->Handler()) {
    state.SkipWithError("the chat window did not open");
    return;
  }
  GPTMessageHandler& handler = *chat->Handler();
  const size_t base = handler.GptMessageHistory.size();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    handler.GptMessageHistory.resize(base);
    handler.GptMessageHistory.emplace_back(GptRole::User, fmt::format("Question {}", n));
    handler.GptMessageHistory.push_back(GptMessage::Waiting());
    GptResponse response;
    response.Success = true;
    response.TokenUsage = 200;
    // A mood worth no points: the reply's intimacy step runs, but no level-up presentation
    // takes the chat window away in the middle of the measurement.
    response.Messages = {GptMessage(
        GptRole::Assistant,
        fmt::format("{{\"words\":\"Answer {}\",\"emotion\":\"Afraid\",\"options\":{{\"A\":\"A. yes\"}}}}", n++))};
    state.ResumeTiming();
    handler.HandleReply(response, "question");
    chat->GptMessageRefreshResponse({true});
    world.Frame();
  }
}
BENCHMARK(BM_AroundOneReply)->Unit(benchmark::kMicrosecond);

}  // namespace
