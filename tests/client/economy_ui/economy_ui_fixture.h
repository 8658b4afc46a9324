/*
 * Builds a complete app from process-wide singletons for each test case and takes it down again.
 * SetUp points those singletons at a temporary folder, loads a bare scene, registers window
 * controllers and last of all starts listening, so a test can open windows and step frames at
 * once. Lambdas holding the fixture's address append analytics, bus messages and warnings to three
 * lists, which the query helpers read back. The path helpers look windows up by name on each call,
 * so they follow a window that was closed and reopened. A subclass with its own SetUp must run
 * this one first, because the folder and the singletons exist only afterwards.
 */
#pragma once
// A headless app slice for the economy, advertising and settings windows: a fresh data
// folder (preferences, analytics without shipping, the user document), the window root and
// manager, and a resources folder holding copies of the real layouts these windows use
// (plus stand-ins for the tab pages of other subsystems), with every economy window
// registered as start-up registers it. Frames are the app's own (the app world of
// tests/support), stepped by hand; the wall clock is fixed.
// A test of the platform services alone defines SOLVANE_TEST_SERVICES_WINDOWS_ONLY before
// including this: then only the services' windows are registered (and linked); a test of
// the settings screen defines SOLVANE_TEST_SETTINGS_WINDOWS_ONLY for it and onboarding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "client/core/app_config.h"
#include "client/core/app_reset.h"
#include "client/core/layout_components.h"
#include "client/core/load_manager.h"
#include "client/core/msg_event_center.h"
#include "client/core/resource_manager.h"
#include "client/core/singleton.h"
#include "client/data/user_data_manager.h"
#if defined(SOLVANE_TEST_SERVICES_WINDOWS_ONLY)
#include "client/startup/register_services_windows.h"
#elif defined(SOLVANE_TEST_SETTINGS_WINDOWS_ONLY)
#include "client/characters/ui/starter_ui_ctl.h"
#include "client/settings/ui/my_setting_ui_ctl.h"
#else
#include "client/startup/register_economy_windows.h"
#endif
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/main_top_tab_ctl.h"
#include "client/ui/safe_area.h"
#include "client/ui/ui_controller_registry.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_root.h"
#include "engine/core/lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/device_info.h"
#include "engine/platform/system_url.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/sdk/analytics.h"
#include "engine/sdk/local_notifications.h"
#include "engine/sdk/social_sdk.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/component_registry.h"
#include "engine/ui/layout_library.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "support/app_world.h"

namespace economy_test {

namespace fs = std::filesystem;

// A tab page of another subsystem: only its title.
class BlankPageCtl : public solvane::UiController {};

// The source root comes from the build as a macro, so the tests find the content folder whatever
// directory they are started from.
inline fs::path SourceRoot() { return fs::path(SOLVANE_SOURCE_ROOT); }

class EconomyUiTest : public ::testing::Test {
 protected:
  // Layouts copied from content/resources/layouts (path below it).
  virtual std::vector<std::string> Layouts() const {
    // SetUp copies each name to the same relative path. Of the subfolders only Widgets is created
    // there, so an override naming a file in another subfolder needs that folder made first:
    // copy_file creates no directories and throws on failure.
    return {"ShopUi", "DailyRewardViewUi", "RewardAdPopUI", "AdPlayerUi", "NotificationBannerUi", "MySettingUI",
            "MainTopTab", "HintUi", "WaitingUi", "StarterUi", "Widgets/Gem"};
  }

  void SetUp() override {
    world.SetAppReset(solvane::ResetAppState);
    world.Open(1080, 1920);
    engine::TweenManager::Instance().Reset();
    engine::Log::SetStderr(false);
    // The sink holds the fixture's address, so TearDown has to replace it before the fixture is
    // destroyed. Lines below Warning are dropped here, which means Logged cannot find them.
    engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level >= engine::LogLevel::Warning) logLines.emplace_back(line);
    });
    // The process id keeps test programs running in parallel apart, and the case name separates
    // the cases of one program. Remains from an earlier process with the same id are removed
    // before the folders are made.
    dir = fs::temp_directory_path() / ("solvane-economy-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "res" / "layouts" / "Widgets");
    for (const auto& name : Layouts())
      fs::copy_file(SourceRoot() / "content/resources/layouts" / (name + ".json"), dir / "res/layouts" / (name + ".json"));
    for (const char* page : {"SeedsUi", "MessageListUi"}) WriteBlankPage(page);

    // Taken before the shipped configuration is read over the current one. TearDown assigns it
    // back, so a test may shorten advert times in AppConfig::Current() without affecting the next
    // case.
    savedConfig = solvane::AppConfig::Current();
    {
      std::ifstream in(SourceRoot() / "content/resources/Config/AppConfig.json");
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      // A failed ASSERT leaves only this function. GoogleTest then skips the test body but still
      // calls TearDown, which therefore has to cope with a set-up that stopped here; a subclass's
      // SetUp also carries on after its call to this one.
      ASSERT_TRUE(solvane::ReadAppConfigJson(text.str(), solvane::AppConfig::Current(), error)) << error;
    }
    // Noon with a zero offset makes the local day equal the UTC day, and advancing by 12 hours
    // lands exactly on the next midnight. The shop's tests of the daily advert count rely on both.
    engine::WallClock::SetFixed(engine::WallClock::FromUtc({2026, 3, 2, 12, 0, 0}));
    engine::WallClock::SetUtcOffsetOverride(0);
    engine::Random::Seed(11);
    // The data folder and the preferences share one fresh directory and are set before analytics
    // and the user document start, so what those two load and store belongs to this case.
    engine::DataFolder::Set((dir / "data").string());
    engine::Prefs::Open((dir / "data").string());
    engine::Device::Reset();
    engine::SystemUrl::ClearOpened();
    engine::LocalNotifications::Instance().Reset();
    engine::AdMediation::Instance().Reset();
    engine::AdMediationSdk::Instance().SetSdkKey("test-key");
    engine::AdMediationSdk::Instance().Initialize();
    StartAnalytics();

    solvane::ResourceManager::SetResourcesRoot((dir / "res").string());
    // The layout library is a singleton that outlives a case. Its cache is cleared after the
    // resources root has moved, so that a layout read from another case's folder is not served
    // again.
    engine::LayoutLibrary::Instance().ClearCache();
    solvane::AssetsIndexManager::Instance().Reload();
    auto& sm = engine::SceneManager::Instance();
    // The canvas root is found by name: the gem widget's tests look up "RootCanvas" to hang their
    // host layout on. The scene is loaded before UiRoot and UiManager are first asked for below.
    sm.Register("Boot", [](engine::Scene& s) {
      engine::Node* rc = s.CreateRoot("RootCanvas");
      rc->AddComponent<engine::Canvas>();
      rc->AddComponent<engine::CanvasScaler>();
    });
    sm.LoadSceneImmediate("Boot");
    // The results are dropped because these calls serve to bring the singletons up in a set order,
    // the user's data before the windows that show it.
    solvane::UserDataManager::Instance();
    solvane::UiRoot::Instance();
    solvane::UiManager::Instance();
    solvane::LoadManager::Instance().UseFolder((SourceRoot() / "content/package").string());

    solvane::RegisterCoreLayoutComponents();
    solvane::RegisterSafeAreaComponents();
    // The names follow the layouts: the window "HintUi" is driven by the controller registered as
    // "HintUiCtl". A test adding a page of its own needs both halves, a layout file and a
    // registration under the matching name, before it opens the window.
    solvane::UiControllerRegistry::Register<solvane::HintUiCtl>("HintUiCtl");
    solvane::UiControllerRegistry::Register<solvane::WaitingUiCtl>("WaitingUiCtl");
    solvane::UiControllerRegistry::Register<solvane::MainTopTabCtl>("MainTopTabCtl");
    solvane::UiControllerRegistry::Register<BlankPageCtl>("SeedsUiCtl");
    solvane::UiControllerRegistry::Register<BlankPageCtl>("MessageListUiCtl");
#if defined(SOLVANE_TEST_SERVICES_WINDOWS_ONLY)
    solvane::RegisterServicesWindows();
#elif defined(SOLVANE_TEST_SETTINGS_WINDOWS_ONLY)
    // This branch does not include the header of RegisterEconomyWindows, so its two controllers
    // are registered one by one.
    solvane::UiControllerRegistry::Register<solvane::MySettingUICtl>("MySettingUICtl");
    solvane::UiControllerRegistry::Register<solvane::StarterUiCtl>("StarterUiCtl");
#else
    solvane::RegisterEconomyWindows();
#endif
    // Subscribing last keeps messages sent during set-up out of `sent`.
    RecordBus();
  }

  // The order matters. The analytics listener goes first because it holds the fixture's address;
  // the world closes while preferences and analytics are still up; the log sink stays until late,
  // so warnings from closing are still caught; and the folder is deleted after the preferences
  // stored in it are closed. The real clock is unfrozen for tests that froze it, although SetUp
  // does not.
  void TearDown() override {
    engine::Analytics::RemoveListener(listener);
    world.Close();
    engine::LayoutLibrary::Instance().ClearCache();
    solvane::ResourceManager::SetResourcesRoot("");
    engine::Analytics::Shutdown();
    engine::AdMediation::Instance().Reset();
    engine::LocalNotifications::Instance().Reset();
    engine::Prefs::Close();
    engine::Device::Reset();
    engine::WallClock::Reset();
    engine::RealClock::Unfreeze();
    engine::SystemUrl::ClearOpened();
    engine::DataFolder::Set("");
    solvane::AppConfig::Current() = savedConfig;
    engine::Log::SetSink({});
    engine::Log::SetStderr(true);
    fs::remove_all(dir);
  }

  // May be called again in the middle of a test to imitate a new run. The previous listener is
  // removed first, so an event is not recorded twice, while `records` keeps what came before.
  void StartAnalytics() {
    engine::Analytics::RemoveListener(listener);
    engine::AnalyticsSettings settings;
    settings.autoShip = false;
    settings.deviceIdOverride = "device-under-test";
    engine::Analytics::Init(settings);
    listener = engine::Analytics::AddListener([this](const engine::AnalyticsRecord& r) { records.push_back(r); });
  }

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file, so the page can be opened right after the call. The name goes into the JSON unescaped
  // and must be free of quotes and backslashes.
  void WriteBlankPage(const std::string& name) {
    std::ofstream(dir / "res/layouts" / (name + ".json"))
        << R"({"name":")" << name << R"(","stretch":true,"components":[{"type":"Image","color":"#ffffff"}]})";
  }

  // Every send of the subjects the economy publishes or reacts to, by name.
  void RecordBus() {
    using solvane::EMessageSubject;
    auto& bus = solvane::MsgEventCenter::Instance();
    // A subject missing from this list leaves no trace in `sent`, so a test expecting another
    // message has to add it here.
    for (auto s : {EMessageSubject::SetMainBottomTab, EMessageSubject::ShopUIScrollIndexPos, EMessageSubject::AdRewardStart,
                   EMessageSubject::AdRewardComplete, EMessageSubject::AdRewardNotAvailable,
                   EMessageSubject::RefreshMainBottomTabRedDot}) {
      // The tag is the subject's number plus one: different for each subject, and not a null
      // pointer even for a subject numbered 0.
      bus.Register(s, solvane::MsgListener::Make(this, reinterpret_cast<const void*>(static_cast<intptr_t>(s) + 1),
                                                 [this, s](const solvane::MsgParams& p) {
                                                   std::string entry = solvane::SubjectName(s);
                                                   // Only the first parameter is written, and only when
                                                   // it is an int or a string: selecting tab 2 gives
                                                   // "SetMainBottomTab 2", and a message without
                                                   // parameters gives the bare subject name.
                                                   if (auto i = solvane::Param<int>(p, 0)) entry += " " + std::to_string(*i);
                                                   if (auto t = solvane::Param<std::string>(p, 0)) entry += " " + *t;
                                                   sent.push_back(entry);
                                                 }));
    }
  }

  // One frame of the app with `dt` frame seconds.
  void Frame(double dt = 1.0 / 60) { world.Frame(dt); }
  void Run(double seconds, double dt = 0.02) {
    // The small tolerance absorbs the rounding of the repeated sum, so Run(0.5) makes 25 frames of
    // 0.02 s and not a 26th. A length that is no multiple of `dt` is rounded up: Run(0.05) makes 3
    // frames, 0.06 s in all.
    for (double t = 0; t < seconds - 1e-9; t += dt) Frame(dt);
  }
  // Runs frames until `done` holds (real time bounded: for web requests).
  bool Pump(const std::function<bool()>& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the deadline, so one that holds at the start runs no frame,
    // and one met by the last frame still counts as success.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      Frame();
      engine::MainThread::WaitForWork(0.005);
    }
    return true;
  }

  // The node at "Window/child/path", or nullptr.
  static engine::Node* Find(const std::string& path) {
    // Without a slash, substr(0, npos) is the whole path and the window's own node is returned.
    // "ShopUi/DailyBonusSlot/BuyBtn" splits into the window "ShopUi" and the node path
    // "DailyBonusSlot/BuyBtn" below it.
    size_t slash = path.find('/');
    solvane::UiBase* w = solvane::UiManager::Instance().Find(path.substr(0, slash));
    if (!w) return nullptr;
    return slash == std::string::npos ? &w->node() : w->node().Find(path.substr(slash + 1));
  }
  static std::string TextAt(const std::string& path) {
    engine::Node* n = Find(path);
    auto* t = n ? n->GetComponent<engine::Text>() : nullptr;
    // A missing node or text yields a marker holding the path, so a comparison fails with a
    // readable message instead of crashing on a null pointer.
    return t ? t->text : "<no text at " + path + ">";
  }
  static engine::Button* ButtonAt(const std::string& path) {
    engine::Node* n = Find(path);
    return n ? n->GetComponent<engine::Button>() : nullptr;
  }
  // Clicks the button as a tap would; false when it is missing, inactive or not interactable.
  static bool Click(const std::string& path) {
    engine::Button* b = ButtonAt(path);
    return b && b->node().activeInHierarchy() && b->Click();
  }
  static bool Shown(const std::string& window) {
    solvane::UiBase* w = solvane::UiManager::Instance().Find(window);
    // Finding a window does not prove that it is on screen: one closed by hiding stays with the
    // manager for reuse. Hence the open flag and the node's state are tested as well.
    return w && w->mIsOpen && w->node().activeInHierarchy();
  }

  std::vector<engine::AnalyticsRecord> Events(const std::string& name) const {
    // Returns copies in the order of arrival, so the result does not grow with later events.
    // Records of a kind other than "track" are left out even when the name matches.
    std::vector<engine::AnalyticsRecord> out;
    for (const auto& r : records)
      if (r.kind == "track" && r.name == name) out.push_back(r);
    return out;
  }
  bool Logged(const std::string& part) const {
    for (const auto& l : logLines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  static std::string Prop(const engine::AnalyticsRecord& r, const std::string& key) {
    auto it = r.properties.find(key);
    // The marker tells a property that was not sent from one sent with an empty value.
    return it == r.properties.end() ? "<absent>" : it->second.ToString();
  }

  testing_support::AppWorld world;
  fs::path dir;
  solvane::AppConfig savedConfig;
  // The fixture does not empty this list or the next two during a case. A test that counts per
  // step clears them itself or compares totals.
  std::vector<engine::AnalyticsRecord> records;
  std::vector<std::string> sent;
  std::vector<std::string> logLines;
  uint64_t listener = 0;
};

}  // namespace economy_test
