#pragma once
// Tweens: a value driven from where it is to a target over time, bound to a scene node.
//
// A tween belongs to the TweenManager, which the loop ticks once a frame. It is bound to a
// target node (and, for component properties, to the component): when the target is gone it
// ends silently, without calling its setter or its OnComplete callback again. Values are read
// through a getter once the delay has passed (so a tween started behind another one starts
// from where the first left off) and written through a setter every frame; at the end the
// setter receives the target value itself, never an interpolated approximation of it.
//
// How a tween ends, as reported by Result() and by `co_await`:
//   Completed        it ran to its end, or Kill(true) jumped it there; OnComplete ran once;
//   Killed           Kill(false), KillTweens(node) or Reset() stopped it where it was;
//                    OnComplete did not run;
//   TargetDestroyed  its target node or component went away first; OnComplete did not run.
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/node.h"
#include "engine/task/scheduler.h"
#include "engine/tween/easing.h"

namespace engine {

enum class TweenEnd { Completed, Killed, TargetDestroyed };

enum class LoopType {
  Restart,  // every loop runs from the start value to the end value
  Yoyo,     // loops alternate forwards and backwards
};

namespace detail {
class TweenCore;
}

// Refers to one tween. Copyable and cheap; a default-constructed handle refers to nothing
// (IsPlaying() false, awaiting it gives Killed at once). Setters return the handle so calls
// chain: `MoveAnchored(n, {0, 100}, 0.3f).SetEase(Ease::OutBack).OnComplete(fn);`.
// Configure a tween in the frame it was created, before its first update.
class TweenHandle {
 public:
  TweenHandle() = default;

  TweenHandle& SetEase(Ease ease);
  // Seconds to wait before the tween starts (before the start value is read).
  TweenHandle& SetDelay(double seconds);
  // Total number of plays; -1 plays forever. One play by default.
  TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
  // Runs on real-speed engine time (unaffected by the time scale, e.g. during a slow-motion
  // effect or while the game is scaled down for a pop-up).
  TweenHandle& SetIgnoreTimeScale(bool ignore = true);
  // Called once, on the main thread, when the tween completes (also by Kill(true)).
  // Replaces an earlier callback.
  TweenHandle& OnComplete(std::function<void()> fn);

  // Stops the tween. complete = true first moves the value to its end and runs OnComplete.
  // A no-op on a tween that has already ended.
  void Kill(bool complete = false);
  void Pause();
  void Resume();

  // Not ended and not paused (true during the delay).
  bool IsPlaying() const;
  // Not ended yet (playing or paused).
  bool IsActive() const;
  // How it ended; nullopt while it is still active (and for an empty handle: Killed).
  std::optional<TweenEnd> Result() const;
  explicit operator bool() const { return static_cast<bool>(_core); }

  // `TweenEnd how = co_await handle;` inside an engine::Task: resumes on the scheduler's next
  // tick after the tween ends, however it ended. A stopped task is never resumed.
  struct Awaiter {
    std::shared_ptr<detail::TweenCore> core;
    bool await_ready() const noexcept;
    template <class P>
    bool await_suspend(std::coroutine_handle<P> leaf) {
      return Suspend(detail::WeakOf(detail::TaskOf(leaf)), leaf);
    }
    TweenEnd await_resume() const noexcept;

   private:
    bool Suspend(std::weak_ptr<detail::TaskState> task, std::coroutine_handle<> leaf);
  };
  Awaiter operator co_await() const noexcept { return {_core}; }
  // The same wait as a Task, for WhenAll and for code that stores tasks.
  Task<TweenEnd> AsTask() const;

 private:
  friend class TweenManager;
  explicit TweenHandle(std::shared_ptr<detail::TweenCore> core) : _core(std::move(core)) {}
  std::shared_ptr<detail::TweenCore> _core;
};

class TweenManager {
 public:
  static TweenManager& Instance();

  // Advances every tween by one frame: scaled engine seconds for ordinary tweens, unscaled
  // ones for tweens that ignore the time scale. Tweens created during this call (from an
  // OnComplete callback, say) first advance on the next call.
  void Update(double deltaTime, double unscaledDeltaTime);

  // Ends every tween bound to `target` (the node itself, not its children). Returns how many.
  int KillTweens(const Node* target, bool complete = false);
  // Ends every tween.
  int KillAll(bool complete = false);
  // Tweens not yet ended.
  size_t ActiveCount() const;
  // Forgets every tween, reporting Killed to anything awaiting one (tests start clean this
  // way). Callbacks do not run.
  void Reset();

  // The generic tweens: a getter/setter pair driven from the getter's value to `to`.
  // `target` binds the tween's life to a node (nullptr: unbound, it lives until it ends or
  // is killed); `guard`, when given, also binds it to a component. The getter and setter are
  // only called while the target (and guard) are alive.
  TweenHandle Add(const Node* target, std::function<float()> get, std::function<void(float)> set, float to,
                  float duration, Handle<Component> guard = {});
  TweenHandle Add(const Node* target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 to,
                  float duration, Handle<Component> guard = {});
  TweenHandle Add(const Node* target, std::function<Color()> get, std::function<void(Color)> set, Color to,
                  float duration, Handle<Component> guard = {});

 private:
  TweenManager() = default;
  TweenHandle Adopt(std::shared_ptr<detail::TweenCore> core, const Node* target, Handle<Component> guard);
  std::vector<std::shared_ptr<detail::TweenCore>> _tweens;
  std::vector<std::shared_ptr<detail::TweenCore>> _incoming;  // created since the last Update began
  bool _updating = false;
};

}  // namespace engine
