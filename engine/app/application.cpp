/*
 * Sets up the window, renderer and engine services, turns the main loop, and carries out what a
 * scenario script asks of the host. Start runs InitPlatform and then the boot function; OpenScript
 * sets the pacing clocks and builds the runner; Step then plays one turn at a time until it
 * returns false, and Finish ends the run. Restart and Relaunch only leave a request behind, which
 * Step picks up once the script step has returned. Shutdown does its work once per successful
 * start, guarded by _started.
 */
#include "engine/app/application.h"

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/audio/audio_player.h"
#include "engine/automation/runner.h"
#include "engine/core/input.h"
#include "engine/core/lifecycle.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/net/http_client.h"
#include "engine/platform/app_info.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/install_layout.h"
#include "engine/platform/platform_mode.h"
#include "engine/platform/screen.h"
#include "engine/prefs/prefs.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/scene/scene.h"
#include "engine/task/scheduler.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/app/process_relaunch.h"
#include "engine/app/tree_dump.h"
#include "engine/app/world_teardown.h"

namespace engine {

namespace {
constexpr double kHeadlessFrame = 1.0 / 60.0;
constexpr int kWindowIconSize = 128;  // pixels; the window manager scales it for its uses
constexpr double kMaxFrameDelta = 0.25;  // a long stall does not turn into a burst of steps
}  // namespace

Application::Application(AppOptions options) : _options(std::move(options)) {}

Application::~Application() { Shutdown(); }

bool Application::InitPlatform() {
  PlatformMode::SetHeadless(_options.headless);
  if (!_options.dataDir.empty()) DataFolder::Set(_options.dataDir);
  // Needs the data folder chosen above, as does Prefs::Open below.
  Log::SetFolder(DataFolder::Path());
  if (_options.clockShiftHours > 0)
    WallClock::Advance(std::chrono::seconds(static_cast<long long>(_options.clockShiftHours * 3600.0)));
  HttpClient::SetDownloadRateLimit(static_cast<int64_t>(_options.downloadRate));
  if (_options.seed) Random::Seed(*_options.seed);
  else Random::SeedFromEntropy();
  // The window, renderer and UI below take their size from this profile, so it has to be set
  // first.
  if (!Screen::SetProfile(_options.device)) return false;
  Prefs::Open(DataFolder::Path());
  MainThread::BindToCurrentThread();

  WindowOptions wo;
  wo.title = AppInfo::Name();
  // The launcher icon, installed (or rendered in the build tree) under the app's identifier.
  wo.iconFile = InstallLayout::IconFile(AppInfo::Identifier(), kWindowIconSize).value_or("");
  wo.deviceWidth = Screen::Width();
  wo.deviceHeight = Screen::Height();
  wo.scale = _options.scale;
  wo.headless = _options.headless;
  _window = AppWindow::Create(wo);
  if (!_window) {
    Log::Error("cannot open the app window");
    return false;
  }
  RendererOptions ro;
  ro.deviceWidth = Screen::Width();
  ro.deviceHeight = Screen::Height();
  _renderer = Renderer::Create(_options.headless ? nullptr : _window->sdlWindow(), ro);
  if (!_renderer) {
    Log::Error("cannot create a renderer");
    return false;
  }
  UiSystem::Instance().SetScreen(Screen::Width(), Screen::Height());
  return true;
}

bool Application::Start(BootFn boot) {
  // A second call keeps the first boot function and does not run it again.
  if (_started) return true;
  _boot = std::move(boot);
  if (!InitPlatform()) return false;
  _started = true;
  // Read before the boot function, so the first windowed delta includes the time booting took, up
  // to kMaxFrameDelta.
  _lastReal = RealClock::Now();
  if (_boot) _boot(*this);
  return true;
}

double Application::NextDelta() {
  double now = RealClock::Now();
  double dt = now - _lastReal;
  _lastReal = now;
  if (_options.headless) return kHeadlessFrame;
  // A clock that went backwards gives 0, and a stall of 3 s counts as 0.25 s.
  return std::min(std::max(dt, 0.0), kMaxFrameDelta);
}

void Application::Frame(double dt) {
  // Read before Run, so the frame is counted by the state it began in. With 0.02 s in and 0.01 s
  // back from Run, the script clock gains 0.01 s, or 0.02 s if paused; the pace clock gains 0.02 s
  // either way.
  bool paused = Lifecycle::Paused();
  double scaled = _frame.Run(dt);
  _scriptClock += paused ? dt : scaled;
  _paceClock += dt;
}

bool Application::DrawFrame() {
  if (!_renderer) return false;
  static DrawList list;
  list.Clear();
  UiSystem::Instance().BuildDrawList(list);
  _renderer->Render(list);
  return true;
}

bool Application::OpenScript() {
  // Set before the return for an empty path, because Pace and the boot-time log need these marks
  // without a script too.
  _startReal = RealClock::Now();
  _startPace = _paceClock;
  _bootStarted = std::chrono::steady_clock::now();
  if (_options.scriptPath.empty()) return true;
  auto scriptText = ReadWholeFile(_options.scriptPath);
  if (!scriptText) {
    Log::Error("cannot read the script {}", _options.scriptPath);
    return false;
  }
  auto parsed = automation::ParseScript(*scriptText);
  if (!parsed.script) {
    std::fprintf(stderr, "%s: line %d: %s: %s\n", _options.scriptPath.c_str(), parsed.error->line,
                 parsed.error->source.c_str(), parsed.error->message.c_str());
    return false;
  }
  // A relaunched process goes on where the script left off.
  std::erase_if(parsed.script->commands, [&](const automation::Command& c) { return c.line < _options.scriptFrom; });
  _runner = std::make_unique<automation::ScenarioRunner>(std::move(*parsed.script), *this);
  return true;
}

bool Application::Step() {
  if (_finished || Lifecycle::QuitRequested()) return false;
  _frameStarted = std::chrono::steady_clock::now();
  _window->PollEvents();
  if (_runner) {
    auto status = _runner->Step();
    if (status == automation::ScenarioRunner::Status::Failed) {
      std::fprintf(stderr, "%s: %s\n", _options.scriptPath.c_str(), _runner->failure().c_str());
      _exitCode = 1;
      return false;
    }
    if (status == automation::ScenarioRunner::Status::Passed) {
      std::fprintf(stdout, "%s: passed\n", _options.scriptPath.c_str());
      return false;
    }
    if (_relaunchArguments) {
      // A clean relaunch quits as the app quits; a kill leaves everything unsaved.
      if (_relaunchClean) Shutdown();
      // A return from ReplaceProcess means failure, with the reason as its text. _finished then
      // makes Finish hand back the exit code without a screenshot, for which a clean relaunch has
      // no renderer left.
      std::string why = ReplaceProcess(*_relaunchArguments);
      std::fprintf(stderr, "%s: cannot start the app again: %s\n", _options.scriptPath.c_str(), why.c_str());
      _exitCode = 1;
      _finished = true;
      return false;
    }
  }
  if (_restartPending) {
    // Cleared first, so a restart asked for during teardown or boot is kept for the next turn. The
    // window and renderer live on through a restart.
    _restartPending = false;
    TearDownEngineState();
    if (_boot) _boot(*this);
  }
  Frame(NextDelta());
  // Logged once per Application, even across restarts; the time counts from OpenScript, not from
  // Start.
  if (!_reportedInteractive && SceneManager::Instance().ActiveScene() &&
      SceneManager::Instance().ActiveScene()->name() == "Main") {
    _reportedInteractive = true;
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _bootStarted).count();
    Log::Info("main scene after {:.0f} ms", ms);
  }
  if (!_options.headless) {
    DrawFrame();
    _renderer->Present();
  }
  return true;
}

void Application::Pace() {
  if (!_options.headless) {
    // About 60 frames a second: sleep what is left of this turn's 1/60 s.
    auto spent = std::chrono::steady_clock::now() - _frameStarted;
    auto target = std::chrono::microseconds(16667);
    if (spent < target) std::this_thread::sleep_for(target - spent);
    return;
  }
  // Pace engine time at `speed` × real time; idle waits wake early for worker results.
  double ahead = (_paceClock - _startPace) / _options.speed - (RealClock::Now() - _startReal);
  // At speed 4, 2 s of pace clock should take 0.5 s; if 0.48 s have passed, ahead is 0.02 and the
  // loop waits up to that long. A longer lead is worked off over several turns of at most 0.05 s,
  // and a late run has a negative lead and does not wait.
  if (ahead > 0.001) MainThread::WaitForWork(std::min(ahead, 0.05));
}

int Application::Finish() {
  if (_finished) return _exitCode;
  _finished = true;
  // Has to come before Shutdown, which destroys the renderer.
  if (!_options.screenshotOnExit.empty()) Screenshot(_options.screenshotOnExit);
  Shutdown();
  return _exitCode;
}

// The world half of Shutdown, for a restart: HTTP client, audio, window and renderer are left
// alone, and _started stays true. The UI gets its screen size again before Step calls the boot
// function.
void Application::TearDownEngineState() {
  Lifecycle::NotifyQuit();
  Prefs::Instance().Save();
  TearDownWorld(_resetHook);
  UiSystem::Instance().SetScreen(Screen::Width(), Screen::Height());
}

// Only sets a flag, so the scenes are not destroyed beneath the caller.
void Application::Restart() { _restartPending = true; }

void Application::Shutdown() {
  if (!_started) return;
  // Cleared before the work, so a later call, such as the destructor's after Finish, does nothing.
  _started = false;
  Lifecycle::NotifyQuit();
  // Comes after NotifyQuit, so preferences that quit handlers change are saved too.
  Prefs::Instance().Save();
  TearDownWorld(_resetHook);
  HttpClient::Instance().Shutdown();
  AudioPlayer::Instance().Shutdown();
  _renderer.reset();
  _window.reset();
}

// ---------------------------------------------------------------- automation host

Node* Application::FindWindow(std::string_view name) {
  if (_windowResolver) return _windowResolver(name);
  auto& sm = SceneManager::Instance();
  // The persistent scene is searched first, so its node wins when both scenes hold the name.
  for (Scene* s : {&sm.Persistent(), sm.ActiveScene()}) {
    if (!s) continue;
    for (auto& root : s->roots()) {
      if (root->name() == name) return root.get();
      if (Node* n = root->FindDeep(name)) return n;
    }
  }
  return nullptr;
}

bool Application::IsWindowShown(std::string_view name) {
  Node* n = FindWindow(name);
  return n && n->activeInHierarchy() && !n->IsDestroying();
}

Node* Application::HitTest(Vec2 px) { return UiSystem::Instance().HitTest(px); }
Vec2 Application::ScreenCenter(Node& node) { return UiSystem::Instance().ScreenCenter(node); }
float Application::PixelsPerCanvasUnit() { return UiSystem::Instance().ScaleFactor(); }

std::optional<std::string> Application::NodeText(Node& node) {
  // The field comes first, so its own text is reported and not a label nested in it.
  if (auto* f = node.GetComponent<InputField>()) return f->text();
  if (auto* t = node.GetComponent<Text>()) return t->text;
  if (auto* t = node.GetComponentInChildren<Text>(true)) return t->text;
  return std::nullopt;
}

bool Application::Screenshot(const std::string& path) {
  // Draws anew, since Step does not draw when headless.
  if (!DrawFrame()) return false;
  return _renderer->Screenshot(path);
}

std::string Application::DumpTree() { return DumpSceneTree(); }

bool Application::ShowsPicture(Node& node) {
  auto* image = node.GetComponent<Image>();
  return image && image->sprite;
}

double Application::RealNow() { return RealClock::Now(); }

bool Application::SetFieldText(Node& node, const std::string& text) {
  auto* field = node.GetComponent<InputField>();
  if (!field) return false;
  field->SetText(text);
  return true;
}

void Application::SetBackground(bool background) {
  // Repeating the current state sends no notifications. Leaving the background undoes the two in
  // reverse order.
  if (background == Lifecycle::Paused()) return;
  if (background) {
    Lifecycle::NotifyFocus(false);
    Lifecycle::NotifyPause(true);
  } else {
    Lifecycle::NotifyPause(false);
    Lifecycle::NotifyFocus(true);
  }
}

bool Application::SetConfig(const std::string& key, const std::string& value, std::string& why) {
  if (!_configHook) {
    why = "this app takes no configuration values";
    return false;
  }
  return _configHook(key, value, why);
}

bool Application::ControlServer(const std::string& action, std::string& why) {
  if (_options.serverControl.empty()) {
    why = "no server control (--server-control) was given";
    return false;
  }
  // An empty string from RunProgram means success; otherwise it is the reason.
  why = RunProgram({_options.serverControl, action});
  return why.empty();
}

void Application::Relaunch(const automation::Continuation& next, bool clean) {
  _relaunchArguments = ContinuationArguments(_options, next.fromLine, next.clockShiftHours, next.config);
  _relaunchClean = clean;
}

}  // namespace engine
