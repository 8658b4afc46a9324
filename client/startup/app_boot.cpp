/*
 * Connects the engine, the start-up routine and the managers by filling in hooks and registering
 * scenes, windows and layout components. Most of the code is stored as callbacks and runs later:
 * BootApp installs them, then loads "Boot", whose builder creates the user data and window
 * singletons and adds RootInit. InitManagers later brings up the managers one after another, and
 * OpenFirstScreen shows the first window. Everything has to be registered before "Boot" is loaded,
 * because that load is the last step of BootApp.
 */
#include "client/startup/app_boot.h"

#include "client/aichat/ai_recent_chat_manager.h"
#include "client/aichat/intimacy_manager.h"
#include "client/characters/role_manager.h"
#include "client/characters/role_match_manager.h"
#include "client/characters/ui/starter_ui_ctl.h"
#include "client/core/app_config.h"
#include "client/core/app_hooks.h"
#include "client/core/app_reset.h"
#include "client/core/layout_components.h"
#include "client/core/load_manager.h"
#include "client/core/resource_manager.h"
#include "client/startup/game_manager.h"
#include "client/startup/loading_ui_ctl.h"
#include "client/startup/package_update.h"
#include "client/startup/preview_start.h"
#include "client/startup/register_aichat_windows.h"
#include "client/startup/register_characters_windows.h"
#include "client/startup/register_economy_windows.h"
#include "client/startup/register_story_windows.h"
#include "client/startup/root_init.h"
#include "client/startup/store_notice_relay.h"
#include "client/data/chatting_record_system.h"
#include "client/data/user_data_manager.h"
#include "client/economy/reward_manager.h"
#include "client/services/ad_manager.h"
#include "client/services/http_manager.h"
#include "client/services/log_event_manager.h"
#include "client/services/push_manager.h"
#include "client/services/user_info_manager.h"
#include "client/story/emoji_manager.h"
#include "client/story/message_handler_manager.h"
#include "client/story/ui/date_manager.h"
#include "client/ui/hint_ui_ctl.h"
#include "client/ui/main_top_tab_ctl.h"
#include "client/ui/safe_area.h"
#include "client/ui/ui_controller_registry.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_root.h"
#include "engine/app/application.h"
#include "engine/assets/package_system.h"
#include "engine/core/log.h"
#include "engine/core/store_notices.h"
#include "engine/scene/scene.h"
#include "engine/ui/component_registry.h"

namespace solvane {

namespace {

// Ties a controller type to the text name it is registered under, keeping both together on one
// line in the list below.
template <typename T>
void RegisterWindow(const char* className) {
  UiControllerRegistry::Register<T>(className);
}

void RegisterWindows() {
  RegisterWindow<LoadingUiCtl>("LoadingUiCtl");
  RegisterWindow<ForceUpgradeUiCtl>("ForceUpgradeUiCtl");
  RegisterWindow<HintUiCtl>("HintUiCtl");
  RegisterWindow<WaitingUiCtl>("WaitingUiCtl");
  RegisterWindow<MainTopTabCtl>("MainTopTabCtl");
  RegisterWindow<StarterUiCtl>("StarterUiCtl");
  // Each subsystem's windows (and the layout components its windows use):
  RegisterCharactersWindows();
  RegisterStoryWindows();
  RegisterEconomyWindows();
  RegisterAIChatWindows();
}

void RegisterLayoutComponents() {
  RegisterCoreLayoutComponents();
  RegisterSafeAreaComponents();
}

// Start-up code passes plain text, so the texts "true" and "false" are turned into real booleans
// here; any other value, such as "1", stays text. An empty key logs the event without parameters,
// whatever the value is.
void LogStartupEvent(const std::string& name, const std::string& key, const std::string& value) {
  LogParams params;
  if (!key.empty()) {
    if (value == "true" || value == "false") params[key] = value == "true";
    else params[key] = value;
  }
  LogEventManager::Instance().LogNormal(name, params);
}

// The start-up routine's hooks; `app` restarts in this process after the content fall-back.
void InstallStartupSteps(engine::Application& app) {
  Hooks().ShowHint = [](const std::string& text) { HintUiCtl::Open(text); };
  // A notice can arrive before there is a window manager to show a hint. It is then put back into
  // the store notices instead of being lost.
  StartStoreNoticeRelay([](const std::string& text) {
    if (UiManager::Exists()) HintUiCtl::Open(text);
    else engine::StoreNotices::Add(text);  // before the window root: shown on a later check
  });
  Hooks().LogEvent = LogStartupEvent;
  Hooks().UpdateCatalogRoutine = UpdateCatalog;
  Hooks().OnStarted = [] {
    if (engine::AssetPackage* p = engine::PackageSystem::DefaultPackage()) p->RecordStarted();
  };
  // The restart happens only after the fall-back succeeded; false tells the caller that nothing
  // was changed over and no restart is coming. `app` is captured by reference, so it has to
  // outlive the installed hooks.
  Hooks().FallBackToStartedContent = [&app] {
    if (!FallBackToStartedContent()) return false;
    app.Restart();
    return true;
  };
  // Answers false both when there is no default package and when the package has no complete
  // version recorded.
  Hooks().HasCompleteContent = [] {
    engine::AssetPackage* p = engine::PackageSystem::DefaultPackage();
    return p && !p->CompleteVersion().empty();
  };
  // A new name goes into the AI characters' prompts.
  Hooks().OnNameStored = [] { engine::Spawn(RoleManager::Instance().LoadAllRoleModelsAsync(), "LoadAllRoleModels"); };
  Hooks().OpenFirstScreen = [] {
    // The main top bar is opened from the starter's callback. OpenWindow comes first because the
    // lookup after it finds only an opened window; if the tab is not open, the offer is skipped.
    StarterUiCtl::Open([] {
      UiManager::Instance().OpenWindow("MainTopTab", EUiType::PopupTip, EUiLayer::MainTopBar);
      // The login usually ends during loading, before the main screen exists: offer the daily
      // reward now (a later login offers it itself).
      if (auto* tab = UiManager::Instance().GetOpenedWindow<MainTopTabCtl>()) tab->OfferDailyReward();
    });
    // These two calls stand outside the callback, so they do not wait for the starter to finish.
    IntimacyManager::Instance().Init();
    PushManager::Instance().PushAndroid();
  };
  // The lambda captures nothing, so the coroutine does not depend on the lambda object still
  // existing after a suspension. Each co_await holds back the managers below it until that load
  // has ended.
  Hooks().InitManagers = []() -> engine::Task<void> {
    // Phase three of start-up, strictly in this order.
    auto& user = UserInfoManager::Instance();
    // Both login hooks are set before user.Init(), which starts the login without waiting for it.
    // Set afterwards, they could be missing when the login's result is handed out.
    user.CanClaimDailyRewardHook = [](bool on) { RewardManager::Instance().CanClaimDailyReward = on; };
    user.DailyRewardOfferHook = [] {
      // The login may succeed while no main tab bar is open. The offer is then dropped here, and
      // OpenFirstScreen makes it once the bar exists.
      if (UiManager::Exists())
        if (auto* tab = UiManager::Instance().GetOpenedWindow<MainTopTabCtl>()) tab->OfferDailyReward();
    };
    user.Init();
    // The role models are loaded before RoleManager::Init, which therefore starts with the load
    // finished.
    co_await RoleManager::Instance().LoadAllRoleModelsAsync();
    RoleManager::Instance().Init();
    co_await DateManager::Instance().LoadDateConfigAsync();
    co_await EmojiManager::Instance().LoadEmojiConfigAsync();
    co_await RoleMatchManager::Instance().CheckAndLoadSeedsAsync();
    // The returned reference is not used; the call is made for the access to the singleton itself.
    MessageHandlerManager::Instance();
    ChattingRecordSystem::Instance().Init();
    AIRecentChatManager::Instance().Init();
    ADManager::Instance().Init();
    RewardManager::Instance().Init();
    // Does not hold up start-up: if the attribution is not known yet, GameManager asks again on
    // its own. The SetUserProperty hook it stores through is already installed, because
    // InstallStartupSteps has run by then.
    GameManager::Instance().TryGetAttributtion();
    co_return;
  };
  Hooks().LogEventManagerInit = [] { LogEventManager::Instance().Init(); };
  const AppConfig& cfg = AppConfig::Current();
  auto& http = HttpManager::Instance();
  // The addresses are joined as plain text, so ContentBaseUrl must end with a slash: "base/" gives
  // "base/config.json", while "base" would give "baseconfig.json".
  http.SetBaseUrl(cfg.BackendBaseUrl);
  http.SetConfigUrl(cfg.ContentBaseUrl + "config.json");
  http.SetContentLimitUrl(cfg.ContentBaseUrl + "Solvane/Release/limitcontent.json");
  http.SetAppId(cfg.AppId);

  Hooks().OnFocusLost = [] { PushManager::Instance().PushAndroid(); };
  Hooks().SetUserProperty = [](const std::string& property, const std::string& value) {
    LogEventManager::Instance().SetUserProperty(LogParams{{property, value}});
  };
}

// Returns null both before the window manager exists and when no window has that name, so the
// engine's resolver has to accept null.
engine::Node* FindWindowNode(std::string_view name) {
  if (!UiManager::Exists()) return nullptr;
  UiBase* w = UiManager::Instance().Find(name);
  return w ? &w->node() : nullptr;
}

}  // namespace

// Hooks, windows and components are installed first and the scenes are only registered as builder
// functions. Loading "Boot" at the end sets the app going, so new registrations belong above that
// line.
void BootApp(engine::Application& app) {
  RegisterWindows();
  RegisterLayoutComponents();
  InstallStartupSteps(app);
  InstallPreviewSteps();
  app.SetWindowResolver(FindWindowNode);
  app.SetResetHook(ResetAppState);
  app.SetLoadCounter([] { return LoadManager::LoadsInFlight(); });

  auto& scenes = engine::SceneManager::Instance();
  scenes.Register("Boot", [](engine::Scene& scene) {
    // The window root and the boot components; UserDataManager registers here, before the
    // loading routine reads the stored document.
    std::unique_ptr<engine::Node> root = nullptr;
    engine::Node* holder = scene.CreateRoot("Boot");
    // The layout is created under a temporary holder, then detached and adopted as a root of the
    // scene. From there on `canvas` is the pointer AdoptRoot returned. If the layout cannot be
    // created, the error is logged and the singletons below are still created, but no RootInit is
    // added.
    engine::Node* canvas = ResourceManager::Instance().InstantiateUi("BootScene", holder);
    if (canvas) {
      auto owned = canvas->Detach();
      canvas = scene.AdoptRoot(std::move(owned));
    } else {
      engine::Log::Error("the boot scene's layout \"BootScene\" is missing");
    }
    UserDataManager::Instance();
    UiRoot::Instance();
    UiManager::Instance();
    // RootInit comes last, so the user data, window root and window manager exist when it is
    // attached.
    if (canvas) canvas->AddComponent<RootInit>();
  });
  scenes.Register("Loading", [](engine::Scene& scene) { scene.CreateRoot("Loading")->AddComponent<Loading>(); });
  scenes.Register("Main", [](engine::Scene& scene) { scene.CreateRoot("Main"); });
  scenes.LoadSceneImmediate("Boot");
}

}  // namespace solvane
