// The story chat over a 10,000-message history, against the real layouts:
//   ChatOpenRunnerReady   opening the chat window for a character whose story runner exists
//                         (the message list creates the runners), up to the first frame
//                         showing the end of the list
//   ChatOpenColdRunner    the same when the runner is created by the opening (its history
//                         rebuilt from the saved position)
//   ChatScrollFrame       one frame while the list scrolls: update passes (list recycling,
//                         cells filled) and the draw list
// Targets: opening under 100 ms; a scrolling frame under 4 ms (only visible cells exist).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "client/characters/role_manager.h"
#include "client/core/app_reset.h"
#include "client/core/layout_components.h"
#include "client/core/load_manager.h"
#include "client/core/singleton.h"
#include "client/data/user_data_manager.h"
#include "client/startup/register_economy_windows.h"
#include "client/data/chatting_record_system.h"
#include "client/story/emoji_manager.h"
#include "client/story/message_handler_manager.h"
#include "client/story/message_manager.h"
#include "client/story/ui/chatting_ui_ctl.h"
#include "client/startup/register_story_windows.h"
#include "client/ui/safe_area.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_root.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/render/draw_list.h"
#include "engine/scene/scene.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "support/app_world.h"

using namespace solvane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHistory = 10000;
constexpr int kCharacters = 40;  // one cold open each

// One straight entry of alternating lines of the character and the player, of varied length,
// some with an inline emoji.
std::string LongChapter() {
  static const char* texts[] = {
      "Morning!", "Did you sleep at all? [emoji:smile]",
      "I tried a new recipe last night and the whole kitchen smells like cardamom now.",
      "Okay, tell me everything about your day, from the very first coffee to this exact moment.",
      "Ha!", "That is the funniest thing I have heard this week [emoji:laugh][emoji:laugh]"};
  std::string list;
  for (int m = 0; m < kHistory; ++m) {
    if (!list.empty()) list += ',';
    list += fmt::format(R"j({{"type":"{}","phrase":"{} ({})","phraseId":"m{}"}})j", m % 3 == 2 ? "User" : "Mate",
                        texts[m % 6], m, m);
  }
  return fmt::format(R"({{"chapterId":"long","entries":[{{"order":"1","type":"straight","messages":[{}]}}]}})", list);
}

class ChatProcess {
 public:
  ChatProcess() {
    dir = fs::temp_directory_path() / ("solvane-chat-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Log::SetStderr(false);
    engine::UiSystem::Instance().Reset();
    world.SetAppReset(solvane::ResetAppState);
    world.Open(1080, 1920);
    auto& scenes = engine::SceneManager::Instance();
    scenes.Register("Boot", [](engine::Scene& s) {
      engine::Node* rc = s.CreateRoot("RootCanvas");
      rc->AddComponent<engine::Canvas>();
      rc->AddComponent<engine::CanvasScaler>();
    });
    scenes.LoadSceneImmediate("Boot");
    engine::DataFolder::Set(dir.string());
    engine::Prefs::Open(dir.string());
    UserDataManager::Instance();
    UiRoot::Instance();
    UiManager::Instance();

    std::string roles;
    for (int i = 0; i < kCharacters; ++i)
      roles += fmt::format(R"({}{{"Name":"Mia{}","Chapters":["Long.C1"]}})", i ? "," : "", i);
    files["RoleConfig"] = "[" + roles + "]";
    files["GPTRoleConfig"] = R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})";
    files["EmojisName"] = R"({"order":["heart","laugh","smile"]})";
    files["Long.C1"] = LongChapter();
    LoadManager::Source source;
    source.loadText = [this](std::string address) -> engine::Task<std::optional<std::string>> {
      auto it = files.find(address);
      if (it == files.end()) co_return std::nullopt;
      co_return it->second;
    };
    source.loadPicture = [](std::string) -> engine::Task<engine::TexturePtr> { co_return nullptr; };
    LoadManager::Instance().SetSource(source);
    Run(RoleManager::Instance().LoadAllRoleModelsAsync());
    RoleManager::Instance().Init();
    Run(EmojiManager::Instance().LoadEmojiConfigAsync());
    Run(MessageManager::Instance().LoadAllChaptersAsync("Mia0"));
    // The layout components the app registers at boot: the chat layout nests the safe-area
    // strips, and without them the window does not open at all.
    RegisterCoreLayoutComponents();
    RegisterSafeAreaComponents();
    RegisterStoryWindows();
    RegisterEconomyWindows();
    // Every character's story has been played to its end.
    StoryRecorde finished;
    finished.ChapterId = 2;
    for (int i = 0; i < kCharacters; ++i) ChattingRecordSystem::Instance().SaveStoryRecord(fmt::format("Mia{}", i), finished);
  }
  ~ChatProcess() {
    world.Close();
    engine::Prefs::Close();
    fs::remove_all(dir);
  }
  void Run(engine::Task<void> task) {
    engine::TaskHandle h = engine::Spawn(std::move(task));
    for (int i = 0; i < 1000 && !h.IsDone(); ++i) Frame();
  }
  // One frame of the app's loop (the shared app world) without drawing pixels.
  void Frame(double dt = 1.0 / 60) { world.Frame(dt); }
  // Opens the chat and runs frames until it shows the end of its history; the frame count,
  // or nullopt when it did not within kMaxOpenFrames (then the figure would measure nothing).
  static constexpr int kMaxOpenFrames = 100;
  std::optional<int> OpenChat(const std::string& name) {
    ChattingUiCtl::Open(name);
    for (int frames = 1; frames <= kMaxOpenFrames; ++frames) {
      Frame();
      if (ShowsTheEnd()) {
        list.Clear();
        engine::UiSystem::Instance().BuildDrawList(list);
        return frames;
      }
    }
    return std::nullopt;
  }
  // The chat is open with its whole history and the list shows its last line.
  static bool ShowsTheEnd() {
    ChattingUiCtl* chat = UiManager::Instance().GetOpenedWindow<ChattingUiCtl>();
    if (!chat || chat->HistoryCount() != kHistory || !chat->List()) return false;
    engine::ListView* view = chat->List();
    return view->GetShownItemByIndex(kHistory - 1) != nullptr;
  }
  void CloseChat() {
    UiManager::Instance().CloseWindow("ChattingUi", true);
    Frame();
  }
  std::shared_ptr<MessageHandler> CreateRunner(const std::string& name) {
    std::shared_ptr<MessageHandler> runner;
    auto create = [](std::string n, std::shared_ptr<MessageHandler>* out) -> engine::Task<void> {
      *out = co_await MessageHandlerManager::Instance().GetMessageHandler(n);
    };
    Run(create(name, &runner));
    return runner;
  }

  testing_support::AppWorld world;
  fs::path dir;
  std::map<std::string, std::string> files;
  engine::DrawList list;
};

void BM_ChatOpenRunnerReady(benchmark::State& state) {
  ChatProcess process;
  process.CreateRunner("Mia0");
  int frames = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    std::optional<int> shown = process.OpenChat("Mia0");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!shown) {
      state.SkipWithError("the chat did not show the end of its history");
      break;
    }
    frames = *shown;
    process.CloseChat();
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_ChatOpenRunnerReady)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_ChatOpenColdRunner(benchmark::State& state) {
  ChatProcess process;
  int next = 1;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    std::optional<int> shown = process.OpenChat(fmt::format("Mia{}", next++));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!shown) {
      state.SkipWithError("the chat did not show the end of its history");
      break;
    }
    process.CloseChat();
  }
}
BENCHMARK(BM_ChatOpenColdRunner)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kCharacters - 1);

void BM_ChatScrollFrame(benchmark::State& state) {
  ChatProcess process;
  process.CreateRunner("Mia0");
  if (!process.OpenChat("Mia0")) {
    state.SkipWithError("the chat did not open");
    return;
  }
  engine::ListView* list = UiManager::Instance().GetOpenedWindow<ChattingUiCtl>()->List();
  engine::DrawList drawList;
  const float step = 37;  // canvas units a frame: a brisk drag
  size_t commands = 0;
  for (auto _ : state) {
    engine::Vec2 p = list->contentPosition();
    p.y = p.y > step ? p.y - step : list->ContentHeight();
    list->SetContentPosition(p);
    process.Frame();
    drawList.Clear();
    engine::UiSystem::Instance().BuildDrawList(drawList);
    commands = drawList.commands().size();
  }
  state.counters["cells"] = list->ShownItemCount();
  state.counters["drawCommands"] = static_cast<double>(commands);
}
BENCHMARK(BM_ChatScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
