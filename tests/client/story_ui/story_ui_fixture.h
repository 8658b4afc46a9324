#pragma once
// The story screens against the app's real layouts: the story test package ("Rin" with the
// chapters a test writes), the window root and manager, and the app's own frames stepped by
// hand (the app world of tests/support), so typing pauses run on demand.
#include <string>
#include <vector>

#include "client/characters/role_match_manager.h"
#include "client/core/resource_manager.h"
#include "client/core/layout_components.h"
#include "client/startup/register_economy_windows.h"
#include "client/ui/safe_area.h"
#include "engine/ui/component_registry.h"
#include "client/services/user_info_manager.h"
#include "client/data/chatting_record_system.h"
#include "client/story/story_fixture.h"
#include "client/story/ui/chatting_msg_option.h"
#include "client/story/ui/chatting_msg_slot.h"
#include "client/story/ui/chatting_ui_ctl.h"
#include "client/startup/register_story_windows.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_root.h"
#include "engine/core/main_thread.h"
#include "engine/scene/scene.h"
#include "engine/sdk/analytics.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_library.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace solvane::story_ui_test {

// Story JSON builders.
inline std::string Join(const std::vector<std::string>& items) {
  std::string out;
  // The comma depends on whether anything has been written yet, so "a" and "b" give "a,b", and an
  // empty first item adds no comma.
  for (const auto& i : items) out += (out.empty() ? "" : ",") + i;
  return out;
}
inline std::string Msg(const std::string& type, const std::string& phrase, const std::string& extra = "") {
  // The phrase doubles as its id. Texts go in without escaping, so a quote or backslash would
  // break the JSON, and extra has to begin with its own comma, as in ,"photoId":"x".
  return R"({"type":")" + type + R"(","phrase":")" + phrase + R"(","phraseId":")" + phrase + "\"" + extra + "}";
}
inline std::string Straight(const std::string& order, const std::vector<std::string>& messages) {
  return R"({"order":")" + order + R"(","type":"straight","messages":[)" + Join(messages) + "]}";
}
inline std::string Choice(const std::string& phrase, const std::vector<std::string>& branch, const std::string& extra = "") {
  // The extra fields land between the id and the branch, so here too they must start with a comma
  // and not end with one.
  return R"({"phrase":")" + phrase + R"(","phraseId":")" + phrase + "\"" + extra + R"(,"branch":[)" + Join(branch) + "]}";
}
inline std::string Variative(const std::string& order, const std::vector<std::string>& choices) {
  return R"({"order":")" + order + R"(","type":"variative","variants":[)" + Join(choices) + "]}";
}
inline std::string Entry(const std::string& type, const std::string& extra = "") {
  // The type also serves as the order, so two entries of the same type in one chapter share the
  // same order text.
  return R"({"order":")" + type + R"(","type":")" + type + "\"" + extra + "}";
}
inline std::string Chapter(const std::string& id, const std::vector<std::string>& entries, bool date = false) {
  return R"({"chapterId":")" + id + R"(","isDate":)" + (date ? "true" : "false") + R"(,"entries":[)" + Join(entries) + "]}";
}

class StoryUiTest : public testing_support::StoryFixture {
 protected:
  void SetUp() override {
    // The scene stands before the story data is set up. TearDown goes the other way and removes
    // the scene last.
    SetUpScene();
    StoryFixture::SetUp();
  }
  void TearDown() override {
    // Only a test that called RecordAnalytics has a service to shut down. The listener captures
    // this fixture, so it must be removed before the fixture is destroyed.
    if (_analytics) {
      engine::Analytics::RemoveListener(_analytics);
      engine::Analytics::Shutdown();
    }
    StoryFixture::TearDown();
    TearDownScene();
  }

  // Analytics records from now on (the service is started on the test's data folder).
  void RecordAnalytics() {
    engine::AnalyticsSettings settings;
    // Nothing is shipped automatically, and the fixed device id keeps the records the same from
    // run to run.
    settings.autoShip = false;
    settings.deviceIdOverride = "device-under-test";
    engine::Analytics::Init(settings);
    _analytics = engine::Analytics::AddListener([this](const engine::AnalyticsRecord& r) {
      // Only "track" records are kept, so other kinds cannot disturb the counts in a test.
      if (r.kind == "track") analytics.push_back(r);
    });
  }
  // Returns copies in the order of arrival, or an empty list when the event never happened.
  std::vector<engine::AnalyticsRecord> Events(const std::string& name) const {
    std::vector<engine::AnalyticsRecord> out;
    for (const auto& r : analytics)
      if (r.name == name) out.push_back(r);
    return out;
  }
  std::vector<engine::AnalyticsRecord> analytics;

  void SetUpScene() {
    OpenWorld();
    engine::TweenManager::Instance().Reset();
    ResourceManager::SetResourcesRoot(std::string(SOLVANE_SOURCE_ROOT) + "/content/resources");
    engine::LayoutLibrary::Instance().ClearCache();
    engine::UiSystem::Instance().Reset();
    engine::UiSystem::Instance().SetScreen(1080, 1920);
    auto& sm = engine::SceneManager::Instance();
    sm.Register("Boot", [](engine::Scene& s) {
      engine::Node* rc = s.CreateRoot("RootCanvas");
      rc->AddComponent<engine::Canvas>();
      rc->AddComponent<engine::CanvasScaler>();
    });
    sm.LoadSceneImmediate("Boot");
  }
  void TearDownScene() {
    engine::TweenManager::Instance().Reset();
    engine::SceneManager::Instance().Reset();
    engine::FlushDestroyed();
    engine::LayoutLibrary::Instance().ClearCache();
    ResourceManager::SetResourcesRoot("");
  }

  // The managers a launch brings up, the window root and the story windows.
  void Launch() {
    AssetsIndexManager::Instance().Reload();
    UiRoot::Instance();
    UiManager::Instance();
    LoadManagers();
    AwaitVoid(RoleMatchManager::Instance().CheckAndLoadSeedsAsync());
    RegisterStoryWindows();
    RegisterEconomyWindows();
    // What the boot registers for every layout (the shop's uses the safe-area strips).
    RegisterCoreLayoutComponents();
    solvane::RegisterSafeAreaComponents();
  }
  // Quits as a kill would and starts again on the same data.
  void Relaunch() {
    StopProcess();
    TearDownScene();
    SetUpScene();
    StartProcess();
    Launch();
  }

  // A picture in the package (an SVG of that size).
  void WritePicture(const std::string& name, int width, int height) {
    // The two sizes decide the picture's proportions, such as 60 by 120 for a tall portrait and
    // 120 by 60 for a wide one.
    WritePackageFile(name + ".svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                                        "\" height=\"" + std::to_string(height) + "\"><rect width=\"100%\" height=\"100%\" " +
                                        "fill=\"#ff00ff\"/></svg>");
  }
  // More scripted characters besides the story's "Rin", each with one short chapter.
  void WriteCast(const std::vector<std::string>& names) {
    // Rin always heads the list, but her chapter file is left to the test. For "Mei" the result is
    // Rin and Mei in RoleConfig.json plus the file Mei.Chapter1.json.
    std::string roles = R"({"Name":"Rin","Chapters":["Rin.Chapter1"]})";
    for (const auto& n : names) {
      roles += R"(,{"Name":")" + n + R"(","Chapters":[")" + n + R"(.Chapter1"]})";
      WritePackageFile(n + ".Chapter1.json", Chapter(n + "_c1", {Straight("1", {Msg("Mate", "Hi from " + n)})}));
    }
    WritePackageFile("RoleConfig.json", "[" + roles + "]");
  }

  // Completes a match the way the match window does.
  void Match(const std::string& name) {
    auto role = RoleManager::Instance().GetRoleModel(name);
    // A failed assert leaves only this helper. The test itself goes on, with the failure recorded.
    ASSERT_NE(role, nullptr) << name;
    auto& matches = RoleMatchManager::Instance();
    // This creates a pending match, which is then fetched by name and completed. MatchedRole takes
    // that pending record, so the steps cannot be swapped.
    matches.MatchingRole(role);
    RoleMatch* pending = matches.GetMatchingRoleMatch(name);
    ASSERT_NE(pending, nullptr) << name;
    matches.MatchedRole(*pending);
  }

  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // Frames of one fixed step each (0.02 s: the timers step once in each), the wall clock
  // moving along, for `seconds`.
  void Run(double seconds) {
    int steps = static_cast<int>(seconds / TimerManager::kStep + 0.5);
    for (int i = 0; i < steps; ++i) FixedFrame();
  }
  void FixedFrame() {
    engine::WallClock::Advance(std::chrono::milliseconds(20));
    Frame(engine::FrameTime::kFixedDeltaTime);
  }

  ChattingUiCtl* Chat() { return UiManager::Instance().GetOpenedWindow<ChattingUiCtl>(); }
  // Opens the chat and lets its runner arrive.
  ChattingUiCtl* OpenChat(const std::string& name = "Rin") {
    ChattingUiCtl::Open(name);
    Frames(3);
    ChattingUiCtl* chat = Chat();
    EXPECT_NE(chat, nullptr);
    EXPECT_NE(chat ? chat->Handler() : nullptr, nullptr) << "the runner did not arrive";
    return chat;
  }
  static engine::Node* Find(UiBase* window, const std::string& path) { return window ? window->node().Find(path) : nullptr; }
  static bool Active(UiBase* window, const std::string& path) {
    engine::Node* n = Find(window, path);
    return n && n->activeInHierarchy();
  }
  static std::string TextAt(engine::Node* root, const std::string& path) {
    engine::Node* n = root ? root->Find(path) : nullptr;
    auto* t = n ? n->GetComponent<engine::Text>() : nullptr;
    return t ? t->text : "<none>";
  }
  static std::string SpriteAt(engine::Node* root, const std::string& path) {
    engine::Node* n = root ? root->Find(path) : nullptr;
    auto* i = n ? n->GetComponent<engine::Image>() : nullptr;
    return i ? i->spriteName : "<none>";
  }
  // The shown cells of the chat list, in history order.
  std::vector<ChattingMsgSlot*> Cells() {
    std::vector<ChattingMsgSlot*> out;
    engine::ListView* list = Chat() ? Chat()->List() : nullptr;
    if (!list) return out;
    for (int i : list->ShownItemIndices())
      if (engine::Node* n = list->GetShownItemByIndex(i))
        if (auto* slot = n->GetComponent<ChattingMsgSlot>()) out.push_back(slot);
    return out;
  }
  ChattingMsgSlot* CellAt(int index) {
    engine::ListView* list = Chat() ? Chat()->List() : nullptr;
    engine::Node* n = list ? list->GetShownItemByIndex(index) : nullptr;
    return n ? n->GetComponent<ChattingMsgSlot>() : nullptr;
  }
  static UserInfoManager& User() { return UserInfoManager::Instance(); }
  uint64_t _analytics = 0;
  static bool Shown(const std::string& window) {
    UiBase* w = UiManager::Instance().Find(window);
    return w && w->mIsOpen;
  }
  static int Favor(const std::string& name = "Rin") {
    RoleContactData* c = RoleManager::Instance().GetRoleContact(name);
    return c ? c->Favor : -1;
  }
  // Steps until the chat history holds `count` messages (at most `seconds`).
  void RunUntilHistory(int count, double seconds = 10) {
    for (int i = 0; i < static_cast<int>(seconds / TimerManager::kStep) && (!Chat() || Chat()->HistoryCount() < count); ++i)
      FixedFrame();
    ASSERT_NE(Chat(), nullptr);
    ASSERT_EQ(Chat()->HistoryCount(), count);
  }
};

}  // namespace solvane::story_ui_test
