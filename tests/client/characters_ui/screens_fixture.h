#pragma once
// The characters screens against the app's real layouts and window manager, with a small
// catalogue of our own: a fresh data folder, the user document, package assets from a
// folder the fixture writes (the real card picture of "Rin" among them), a fixed wall
// clock, hand-stepped frames and timers.
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/startup/register_characters_windows.h"
#include "client/characters/ui/seed_slot.h"
#include "client/characters/ui/seed_spawner.h"
#include "client/characters/ui/seeds_ui_ctl.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/timer_manager.h"
#include "client/data/user_data_manager.h"
#include "client/services/user_info_manager.h"
#include "client/ui/safe_area.h"
#include "engine/ui/component_registry.h"
#include "client/ui/ui_controller_registry.h"
#include "client/ui/ui_fixture.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/platform/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"

namespace solvane::testing {

// Stands in for windows of other subsystems (chat, shop): it only exists and remembers the
// arguments it was opened with.
struct StandInCtl : UiController {
  // Keeps its own copy, so the arguments stay readable after the opening call has returned.
  UiArgs args;
  void OnOpenWindow(const UiArgs& objs) override { args = objs; }
};
// Distinct types, because an opened window is looked up by its controller type and each one is
// registered under its own name.
struct ChattingUiCtl : StandInCtl {};
struct ShopUiCtl : StandInCtl {};
struct MainTopTabCtl : StandInCtl {};
// Gives the "Gem" component in the layout written below a type to create; it has no behaviour.
struct GemStandIn : engine::Clonable<GemStandIn> {};

class ScreensFixture : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    namespace fs = std::filesystem;
    BuildResources();
    engine::MainThread::BindToCurrentThread();
    engine::WallClock::SetFixed(engine::WallClock::FromUtc({2026, 12, 23, 12, 0, 0}));
    engine::WallClock::SetUtcOffsetOverride(0);
    engine::Random::Seed(11);
    engine::Log::SetStderr(false);
    dataDir = dir / "data";
    packageDir = dir / "package";
    fs::create_directories(dataDir);
    fs::create_directories(packageDir);
    engine::DataFolder::Set(dataDir.string());
    engine::Prefs::Open(dataDir.string());
    UserDataManager::Instance();
    UserDataManager::LoadLocalData();
    LoadManager::Instance().UseFolder(packageDir.string());
    fs::copy_file(fs::path(SOLVANE_SOURCE_ROOT) / "content/package/pictures/cards/avatar_Rin.svg",
                  packageDir / "avatar_Rin.svg");
    RegisterCharactersWindows();
    solvane::RegisterSafeAreaComponents();
    engine::ComponentRegistry::Instance().Register<GemStandIn>("Gem", std::function<void(GemStandIn&, const engine::PropertyReader&)>{});
    UiControllerRegistry::Register<ChattingUiCtl>("ChattingUiCtl");
    UiControllerRegistry::Register<ShopUiCtl>("ShopUiCtl");
    UiControllerRegistry::Register<MainTopTabCtl>("MainTopTabCtl");
  }
  void TearDown() override {
    engine::Prefs::Close();
    engine::WallClock::SetUtcOffsetOverride(std::nullopt);
    engine::WallClock::Reset();
    engine::Log::SetStderr(true);
    UiFixture::TearDown();
  }

  // A resources folder holding this subsystem's real layouts (and the real pictures), plus
  // stand-in layouts for the windows of other subsystems, so the tests do not depend on
  // what those windows look like.
  void BuildResources() {
    namespace fs = std::filesystem;
    fs::path real = fs::path(SOLVANE_SOURCE_ROOT) / "content/resources";
    fs::create_directory_symlink(real / "Images", dir / "Images");
    fs::create_directories(dir / "Config/ConfigIndex");
    fs::copy_file(real / "Config/ConfigIndex/ConfigIndex_Sprite.json", dir / "Config/ConfigIndex/ConfigIndex_Sprite.json");
    fs::copy_file(real / "Config/AvatarFraming.json", dir / "Config/AvatarFraming.json");
    std::string index = "{";
    for (const char* name : {"SeedsUi", "ProfileUi", "MatchUi", "UnMatchUi", "RoleUi", "Avatar", "Hearts", "MatchingListSlot"}) {
      fs::create_symlink(real / "layouts" / (std::string(name) + ".json"), dir / "layouts" / (std::string(name) + ".json"));
      index += std::string(index.size() > 1 ? "," : "") + "\"" + name + "\":\"layouts/" + name + "\"";
    }
    for (const char* name : {"ChattingUi", "ShopUi", "MainTopTab"}) {
      std::ofstream(dir / "layouts" / (std::string(name) + ".json"))
          << R"({"name":")" << name << R"(","stretch":true,"components":[{"type":"Image","color":"#ffffff"}]})";
      index += std::string(",") + "\"" + name + "\":\"layouts/" + name + "\"";
    }
    // The gem counter of the economy screens, as a plain widget.
    fs::create_directories(dir / "layouts/Widgets");
    std::ofstream(dir / "layouts/Widgets/Gem.json")
        << R"({"name":"Gem","sizeDelta":[270,96],"components":[{"type":"Gem"}],"children":[{"name":"Content","stretch":true}]})";
    std::ofstream(dir / "Config/ConfigIndex/ConfigIndex_Blueprint.json") << index << "}";
    engine::LayoutLibrary::Instance().ClearCache();
    AssetsIndexManager::Instance().Reload();
  }
  bool Opened(const std::string& name) {
    UiBase* w = UiManager::Instance().Find(name);
    return w && w->mIsOpen;
  }

  // Scripted characters by name (the first ones AI when `ai` > 0), then launches the
  // catalogue and matching as start-up does.
  void Launch(const std::vector<std::string>& names, int ai = 0) {
    // Names go into the JSON unescaped, so they must not hold quotes or backslashes.
    // Launch({"Rin", "Mei"}, 1) gives Rin a "Prompt", which marks her as AI, and leaves Mei
    // without one.
    std::string roles = "[";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i) roles += ",";
      roles += R"({"Name":")" + names[i] + R"(","CardAvatar":"avatar_)" + names[i] + R"(","Constellation":"Leo","Signature":"Hi, I am )" +
               names[i] + R"(","Description":"About )" + names[i] + R"(")" + (static_cast<int>(i) < ai ? R"(,"Prompt":"p")" : "") + "}";
    }
    roles += "]";
    Write("RoleConfig.json", roles);
    Write("GPTRoleConfig.json", R"({"roles":[],"format_prompt":"","IPChatPrompt":"","GPTRole":"","Unbounded":"","Format":""})");
    // Three price steps of 10, 20 and 30 gems with recovery times of half an hour, one hour and
    // two hours; the purchase test relies on these numbers.
    Write("SeedStore.json",
          R"({"ProfilesWithPrices":[{"RecoverDuration":"00:30:00","Price":10},{"RecoverDuration":"01:00:00","Price":20},)"
          R"({"RecoverDuration":"02:00:00","Price":30}]})");
    // The order matters: the config files must be on disk before the roles load, and the roles
    // must be loaded before seeds are drawn from them.
    RunTask(RoleManager::Instance().LoadAllRoleModelsAsync());
    RoleManager::Instance().Init();
    RunTask(RoleMatchManager::Instance().CheckAndLoadSeedsAsync());
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(packageDir / name) << text; }

  // Takes the task by value so that it lives in this coroutine's frame while awaited, and sets the
  // flag once it has finished.
  static engine::Task<void> Flag(engine::Task<void> t, bool* done) {
    co_await t;
    *done = true;
  }
  void RunTask(engine::Task<void> task) {
    bool done = false;
    engine::Spawn(Flag(std::move(task), &done));
    // Steps frames until the task reports completion, giving up after 200 so that a stuck task
    // fails the test instead of hanging it.
    for (int i = 0; i < 200 && !done; ++i) Frame();
    // A fatal assertion leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(done);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  SeedsUiCtl* OpenSeeds() {
    UiManager::Instance().OpenNormalWindow("SeedsUi");
    Frame();
    return Seeds();
  }
  SeedsUiCtl* Seeds() { return UiManager::Instance().GetOpenedWindow<SeedsUiCtl>(); }
  // Needs the SeedsUi window to be open, since the lookup result is dereferenced unchecked.
  SeedSpawner* Spawner() { return Seeds()->Spawner(); }
  engine::Node* Find(const std::string& window, const std::string& path) {
    UiBase* w = UiManager::Instance().Find(window);
    return w ? w->node().Find(path) : nullptr;
  }
  // False for a hidden node, but also for a closed window or a path that does not exist, so a
  // mistyped path satisfies an EXPECT_FALSE.
  bool Active(const std::string& window, const std::string& path) {
    engine::Node* n = Find(window, path);
    return n && n->activeInHierarchy();
  }
  void Seconds(double s) {
    // Sixty frames to the second, rounded to the nearest: 1.02 s is 61 frames and 0.52 s is 31,
    // each just past a round duration.
    int frames = static_cast<int>(s * 60 + 0.5);
    for (int i = 0; i < frames; ++i) Frame();
  }
  // Fixed steps of the timer service with the wall clock moving along.
  void TimerSeconds(double s) {
    int steps = static_cast<int>(s / TimerManager::kStep + 0.5);
    for (int i = 0; i < steps; ++i) {
      // The step count comes from kStep but the clock moves by a literal 20 ms, so the two stay in
      // line only while kStep is 0.02 s. The clock moves first, so a timer that fires sees the new
      // time.
      engine::WallClock::Advance(std::chrono::milliseconds(20));
      TimerManager::Instance().Tick();
    }
  }
  std::vector<std::string> StackNames() {
    std::vector<std::string> out;
    for (const auto& m : Spawner()->Models()) out.push_back(m->Name);
    return out;
  }
  static std::vector<std::string> Names(const std::vector<RoleModelPtr>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m->Name);
    return out;
  }
  // Writes the balance straight into the user document, without going through a purchase or
  // reward.
  static void SetGems(int gems) { UserDataManager::LocalData().CurrencyData.Gem = gems; }
  static int Gems() { return UserDataManager::LocalData().CurrencyData.Gem; }
  static RoleData& Roles() { return UserDataManager::LocalData().RoleData; }

  // Drags the top card from its centre so that its pivot ends `dxWorld` world units to the
  // right, then releases it unless told otherwise.
  SeedSlot* DragTop(float dxWorld, bool release = true) {
    // Read before the release, because a card that gets selected leaves the stack and Top() then
    // names another. The stack must not be empty.
    SeedSlot* top = Spawner()->Top();
    auto& ui = engine::UiSystem::Instance();
    engine::Vec2 start = ui.WorldPosition(top->node());
    engine::PointerEvent e;
    e.worldPosition = start;
    // Events go straight to the card's handlers, past hit testing, so a covered or blocked card
    // still receives them and has to refuse by itself.
    top->OnPointerDown(e);
    top->OnBeginDrag(e);
    e.worldPosition = start + engine::Vec2{dxWorld * 0.5f, 0};
    top->OnDrag(e);
    e.worldPosition = start + engine::Vec2{dxWorld, 0};
    top->OnDrag(e);
    if (release) top->OnEndDrag(e);
    return top;
  }

  struct Recorder {
    std::vector<MsgParams> calls;
  };
  Recorder& Record(EMessageSubject subject) {
    // Held by pointer so that a recorder's address survives growth of the vector; the listener and
    // the returned reference both depend on that address.
    auto& r = recorders.emplace_back(std::make_unique<Recorder>());
    Recorder* raw = r.get();
    MsgEventCenter::Instance().Register(subject, MsgListener::Make(raw, raw, [raw](const MsgParams& p) { raw->calls.push_back(p); }));
    return *raw;
  }

  std::filesystem::path dataDir, packageDir;
  std::vector<std::unique_ptr<Recorder>> recorders;
};

// The shade under a card's texts: a soft ramp from clear at its top edge to its colour at the
// bottom, so no hard-edged band crosses a face. False (with the reason) otherwise.
inline ::testing::AssertionResult SoftShade(const engine::Node* shade) {
  if (!shade) return ::testing::AssertionFailure() << "no shade";
  auto* image = shade->GetComponent<engine::Image>();
  if (!image || !image->sprite) return ::testing::AssertionFailure() << shade->name() << " is a flat band";
  SDL_Surface* s = image->sprite->surface();
  auto alpha = [s](int y) {
    const uint8_t* px = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + (s->w / 2) * 4;
    return px[3] / 255.0f;
  };
  if (alpha(0) > 0.02f) return ::testing::AssertionFailure() << shade->name() << " starts with a hard top edge";
  if (alpha(s->h - 1) < 0.95f) return ::testing::AssertionFailure() << shade->name() << " never reaches its colour";
  for (int y = 1; y < s->h; ++y) {
    // A step of the texture, stretched over the shade's height, in units of the shade's alpha.
    const float step = std::fabs(alpha(y) - alpha(y - 1)) * image->color.a;
    const float rowsPerTexel = shade->Size().y / static_cast<float>(s->h);
    if (step > 0.02f * std::max(1.0f, rowsPerTexel) || alpha(y) + 0.01f < alpha(y - 1))
      return ::testing::AssertionFailure() << shade->name() << " jumps at texel row " << y;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace solvane::testing
