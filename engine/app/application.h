#pragma once
// The application: owns the window and renderer, runs the frame loop, and hosts scenario
// scripts. One per process.
//
// A frame: poll window events → run the scenario step (it may push input) → drain the
// main-thread queue → dispatch input to the UI → per-frame updates → fixed steps (0.02 s each,
// accumulated) → late updates → tweens → task scheduler → deferred destruction and scene
// loads → draw (windowed: every frame; headless: only when a screenshot is taken).
//
// Time: windowed, engine time follows real time. Headless, frames are simulated back to back
// at 1/60 s of engine time each, paced so that engine time runs `speed` times faster than
// real time. While paused (window minimised, or a script's `background`) engine time stands
// still; the scenario clock (Now) goes on.
//
// A script's `relaunch` / `kill` replaces this process by a fresh one running the same
// program (see process_relaunch.h), which continues the script from the next line.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "engine/app/frame_step.h"
#include "engine/app/options.h"
#include "engine/automation/host.h"

namespace engine {

class AppWindow;
class Renderer;
class Node;
namespace automation {
class ScenarioRunner;
}

class Application : public automation::AutomationHost {
 public:
  // Registers the app's scenes and loads its first scene; called at start and on restart.
  using BootFn = std::function<void(Application&)>;

  explicit Application(AppOptions options);
  ~Application() override;

  // Runs until quit (window closed, Lifecycle::RequestQuit, or the script ended). Returns the
  // process exit code: 0, or 1 when start-up failed or a script line failed. It is
  // Start + OpenScript, then Step and pacing until Step says stop, then Finish.
  int Run(BootFn boot);

  // Sets everything up without entering the loop (tests drive frames with Frame()).
  bool Start(BootFn boot);
  // Reads the script of the options, when one is given; false (reported) when it cannot be read.
  bool OpenScript();
  // One turn of the main loop: window events, the scenario step, a requested restart, the
  // frame (FrameStep) and, windowed, drawing and presenting. It never sleeps or loops, so a
  // host with its own main loop (a browser's callback) calls it once per frame. False when
  // the app should stop (quit asked, script passed or failed); then call Finish.
  bool Step();
  // Ends a run that Step stopped: the screenshot on exit and Shutdown. Returns the exit code.
  int Finish();
  // One frame with `dt` frame seconds (scaled by the time scale).
  void Frame(double dt);
  // Saves and tears down: quit notifications, preference flush, scenes destroyed.
  void Shutdown();

  const AppOptions& options() const { return _options; }
  Renderer* renderer() const { return _renderer.get(); }

  // The app can replace how windows are found by name (its window manager knows them).
  void SetWindowResolver(std::function<Node*(std::string_view)> resolver) { _windowResolver = std::move(resolver); }
  // The app's reset (its managers and hooks): every teardown of the world runs it, a restart's
  // and a quit's, after the tasks and tweens and before the scenes (TearDownWorld).
  void SetResetHook(std::function<void()> hook) { _resetHook = std::move(hook); }
  // Applies a scenario's `config KEY VALUE` (the app owns its configuration); false with `why`
  // when the key or value is refused.
  using ConfigHook = std::function<bool(const std::string& key, const std::string& value, std::string& why)>;
  void SetConfigHook(ConfigHook hook) { _configHook = std::move(hook); }
  // Tells a scenario's `wait-loaded` how many picture and text loads are in flight.
  void SetLoadCounter(std::function<int()> counter) { _loadCounter = std::move(counter); }

  // AutomationHost
  Node* FindWindow(std::string_view name) override;
  bool IsWindowShown(std::string_view name) override;
  Node* HitTest(Vec2 screenPixel) override;
  Vec2 ScreenCenter(Node& node) override;
  float PixelsPerCanvasUnit() override;
  std::optional<std::string> NodeText(Node& node) override;
  bool Screenshot(const std::string& path) override;
  std::string DumpTree() override;
  void Restart() override;
  double Now() override { return _scriptClock; }
  int LoadsInFlight() override { return _loadCounter ? _loadCounter() : 0; }
  double RealNow() override;
  bool SetFieldText(Node& node, const std::string& text) override;
  bool ShowsPicture(Node& node) override;
  void SetBackground(bool background) override;
  bool SetConfig(const std::string& key, const std::string& value, std::string& why) override;
  bool ControlServer(const std::string& action, std::string& why) override;
  void Relaunch(const automation::Continuation& next, bool clean) override;

  // Draws the current tree into the renderer's frame (creating a headless renderer on demand).
  bool DrawFrame();

 private:
  bool InitPlatform();
  void TearDownEngineState();
  double NextDelta();
  void Pace();

  AppOptions _options;
  BootFn _boot;
  std::unique_ptr<AppWindow> _window;
  std::unique_ptr<Renderer> _renderer;
  std::function<Node*(std::string_view)> _windowResolver;
  std::function<void()> _resetHook;
  ConfigHook _configHook;
  std::function<int()> _loadCounter;
  FrameStep _frame;
  std::unique_ptr<automation::ScenarioRunner> _runner;
  int _exitCode = 0;
  bool _finished = false;  // a failed relaunch ended the run: nothing more to save or draw
  double _startReal = 0;   // real and pace clocks when the loop began (headless pacing)
  double _startPace = 0;
  std::chrono::steady_clock::time_point _bootStarted;  // for the "main scene after" log line
  std::chrono::steady_clock::time_point _frameStarted;  // windowed pacing: this turn's start
  bool _reportedInteractive = false;
  double _scriptClock = 0;  // engine seconds, counting on while paused (see Now)
  double _paceClock = 0;    // frame seconds, unscaled and counting while paused (headless pacing)
  // A relaunch asked for by the script: the new process's command line, and whether this one
  // quits cleanly first.
  std::optional<std::vector<std::string>> _relaunchArguments;
  bool _relaunchClean = true;
  double _lastReal = 0;
  bool _restartPending = false;
  bool _started = false;
};

}  // namespace engine
