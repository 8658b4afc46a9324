// Story engine speeds: rebuilding a long history, one runner step, saving the story position.
//   story_bench   (targets: rebuild of 20 chapters / 2,000 messages < 5 ms; a runner step,
//                  timer to history append and the position saved, < 50 µs; saving the
//                  position with 100 characters of progress < 1 ms)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "client/characters/role_manager.h"
#include "client/core/app_reset.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/singleton.h"
#include "client/core/timer_manager.h"
#include "client/data/user_data_manager.h"
#include "client/data/chatting_record_system.h"
#include "client/story/message_handler_manager.h"
#include "client/story/message_manager.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "support/app_world.h"

using namespace solvane;
namespace fs = std::filesystem;

namespace {

std::string Message(const std::string& type, const std::string& id) {
  return fmt::format(R"({{"type":"{}","phrase":"Line {} with a few words in it, [username].","phraseId":"{}"}})", type, id, id);
}

// Appends an element to a comma-separated list.
void Append(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

// A chapter of five straight entries of 12 lines and five choices with 7-line branches:
// 100 messages of history.
std::string LongChapter(int c) {
  std::string entries;
  for (int e = 0; e < 10; ++e) {
    if (!entries.empty()) entries += ",";
    if (e % 2 == 0) {
      std::string list;
      for (int m = 0; m < 12; ++m) Append(list, Message("Mate", fmt::format("c{}e{}m{}", c, e, m)));
      entries += fmt::format(R"({{"order":"{}","type":"straight","messages":[{}]}})", e, list);
    } else {
      std::string variants;
      for (int v = 0; v < 2; ++v) {
        std::string branch;
        for (int m = 0; m < 7; ++m) Append(branch, Message("Mate", fmt::format("c{}e{}v{}m{}", c, e, v, m)));
        variants += fmt::format(R"({}{{"phrase":"choice {}","phraseId":"c{}e{}v{}","branch":[{}]}})", v ? "," : "", v, c, e, v,
                                branch);
      }
      entries += fmt::format(R"({{"order":"{}","type":"variative","variants":[{}]}})", e, variants);
    }
  }
  return fmt::format(R"({{"chapterId":"c{}","entries":[{}]}})", c, entries);
}

std::string LineChapter(int lines) {
  std::string list;
  for (int m = 0; m < lines; ++m) Append(list, Message("Mate", fmt::format("l{}", m)));
  return fmt::format(R"({{"chapterId":"lines","entries":[{{"order":"1","type":"straight","messages":[{}]}}]}})", list);
}

// A process with a data folder, preferences and a package served from memory.
class Process {
 public:
  Process() {
    dir = fs::temp_directory_path() / ("solvane-story-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine::Log::SetStderr(false);
    world.SetAppReset(solvane::ResetAppState);
    world.Open();
    engine::DataFolder::Set(dir.string());
    engine::Prefs::Open(dir.string());
    UserDataManager::Instance();
    std::string chapters;
    for (int c = 1; c <= 20; ++c) chapters += fmt::format(R"({}"Long.C{}")", c > 1 ? "," : "", c);
    files["RoleConfig"] = fmt::format(R"([{{"Name":"Long","Chapters":[{}]}},{{"Name":"Lines","Chapters":["Lines.C1"]}}])", chapters);
    files["GPTRoleConfig"] = R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})";
    for (int c = 1; c <= 20; ++c) files[fmt::format("Long.C{}", c)] = LongChapter(c);
    files["Lines.C1"] = LineChapter(200000);
    LoadManager::Source source;
    source.loadText = [this](std::string address) -> engine::Task<std::optional<std::string>> {
      auto it = files.find(address);
      if (it == files.end()) co_return std::nullopt;
      co_return it->second;
    };
    LoadManager::Instance().SetSource(source);
    Run(RoleManager::Instance().LoadAllRoleModelsAsync());
    RoleManager::Instance().Init();
  }
  ~Process() {
    world.Close();
    engine::Prefs::Close();
    fs::remove_all(dir);
  }
  void Run(engine::Task<void> task) {
    engine::TaskHandle h = engine::Spawn(std::move(task));
    for (int i = 0; i < 1000 && !h.IsDone(); ++i) world.Frame();
  }

  testing_support::AppWorld world;
  fs::path dir;
  std::map<std::string, std::string> files;
};

void BM_RebuildHistory(benchmark::State& state) {
  Process process;
  process.Run(MessageManager::Instance().LoadAllChaptersAsync("Long"));
  for (int c = 1; c <= 20; ++c)
    for (int e = 1; e < 10; e += 2) ChattingRecordSystem::Instance().SetRoleVariantRecord("Long", fmt::format("c{}_{}_0", c, e), e % 2);
  StoryRecorde finished;
  finished.ChapterId = 21;
  size_t messages = 0;
  for (auto _ : state) {
    RebuiltHistory h = MessageManager::Instance().GetMessages("Long", finished);
    messages = h.ids.size();
    benchmark::DoNotOptimize(h);
  }
  state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_RebuildHistory)->Unit(benchmark::kMillisecond);

// One step of a runner playing Mate lines: the "PopWait" timer fires, the line joins the
// history, RefreshMsg goes out, the position is saved and the next line is scheduled.
// "ToAppend" times the fixed step up to the line joining the history (RefreshMsg); "Whole"
// the whole step, saving included.
void RunnerStep(benchmark::State& state, bool toAppend) {
  Process process;
  std::shared_ptr<MessageHandler> runner;
  auto create = [](std::shared_ptr<MessageHandler>* out) -> engine::Task<void> {
    *out = co_await MessageHandlerManager::Instance().GetMessageHandler("Lines");
  };
  process.Run(create(&runner));
  auto& timers = TimerManager::Instance();
  using Clock = std::chrono::steady_clock;
  Clock::time_point appended;
  MsgEventCenter::Instance().Register(EMessageSubject::RefreshMsg,
                                      MsgListener::Make(&appended, &appended, [&appended](const MsgParams&) { appended = Clock::now(); }));
  runner->HandleNextMsg();
  for (auto _ : state) {
    size_t before = runner->CurrentMessageList().size();
    while (timers.ClockTime() < 0.95f) timers.Tick();  // most of the 1 s typing pause
    Clock::time_point start = Clock::now();
    while (runner->CurrentMessageList().size() == before) timers.Tick();
    Clock::time_point end = toAppend ? appended : Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["history"] = static_cast<double>(runner->CurrentMessageList().size());
}
void BM_RunnerStepToAppend(benchmark::State& state) { RunnerStep(state, true); }
void BM_RunnerStepWhole(benchmark::State& state) { RunnerStep(state, false); }
BENCHMARK(BM_RunnerStepToAppend)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3000);
BENCHMARK(BM_RunnerStepWhole)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3000);

// Saving the story position with 100 characters of progress in the user document.
void BM_SaveStoryPosition(benchmark::State& state) {
  Process process;
  auto& data = UserDataManager::LocalData();
  for (int i = 0; i < 100; ++i) {
    std::string name = fmt::format("Character {}", i);
    RoleContactData c;
    c.RoleName = name;
    c.Favor = i;
    c.NextOnlineTime = "12/23/2026 4:05:09 PM";
    data.RoleData.RoleContacts[name] = c;
    data.RoleData.MatchedRoles.push_back(name);
    data.ChattingRecordData.StoryRecords[name] = {i % 4 + 1, "", i % 10, 0, i % 7};
  }
  StoryRecorde r;
  int n = 0;
  for (auto _ : state) {
    r.MessageIndex = ++n;
    ChattingRecordSystem::Instance().SaveStoryRecord("Character 7", r);
  }
}
BENCHMARK(BM_SaveStoryPosition)->Unit(benchmark::kMicrosecond);

}  // namespace
