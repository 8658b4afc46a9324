#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace detail {

// One tween's state and timing. The value-specific part (read, interpolate, write) lives in
// ValueTween below.
class TweenCore {
 public:
  virtual ~TweenCore() = default;

  NodeHandle target;
  bool bound = false;  // a target was given: an empty handle means it is gone
  Handle<Component> guard;
  bool guarded = false;

  Ease ease = Ease::Linear;
  double duration = 0;
  double delayLeft = 0;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::Restart;
  bool ignoreTimeScale = false;
  bool paused = false;
  std::function<void()> onComplete;

  std::optional<TweenEnd> result;
  std::vector<std::pair<std::weak_ptr<TaskState>, std::coroutine_handle<>>> waiters;

  bool TargetAlive() const { return (!bound || target) && (!guarded || guard); }
  bool Ended() const { return result.has_value(); }

  // Advances by `dt` seconds; ends the tween when its time is up or its target is gone.
  void Step(double dt) {
    if (Ended() || paused) return;
    if (!TargetAlive()) return Finish(TweenEnd::TargetDestroyed);
    if (delayLeft > 0) {
      delayLeft -= dt;
      if (delayLeft > kEpsilon) return;
      dt = -delayLeft;
      delayLeft = 0;
    }
    if (!_started) {
      _started = true;
      Capture();
    }
    if (duration <= kEpsilon) return Complete();
    _position += dt;
    if (_position >= duration - kEpsilon) {
      // Whole plays finished during this step (a long frame may span several short loops).
      double whole = std::floor((_position + kEpsilon) / duration);
      if (loops >= 0 && _loopsDone + whole >= loops) return Complete();
      if (loops >= 0) _loopsDone += static_cast<int>(whole);
      _position = std::max(0.0, _position - whole * duration);
      if (loopType == LoopType::Yoyo && std::fmod(whole, 2.0) == 1.0) _backwards = !_backwards;
    }
    float p = static_cast<float>(_position / duration);
    Write(Evaluate(ease, _backwards ? 1 - p : p));
  }

  // Kill(complete = true) and normal completion: the value lands exactly on its end.
  void Complete() {
    if (Ended()) return;
    if (!TargetAlive()) return Finish(TweenEnd::TargetDestroyed);
    if (!_started) {
      _started = true;
      Capture();
    }
    WriteEnd(EndsAtTarget());
    auto fn = std::move(onComplete);
    Finish(TweenEnd::Completed);
    if (fn) fn();
  }

  // Marks the end, drops everything the tween captured and wakes whoever awaits it.
  void Finish(TweenEnd how) {
    if (Ended()) return;
    result = how;
    onComplete = nullptr;
    Release();
    auto w = std::move(waiters);
    waiters.clear();
    for (auto& [task, leaf] : w) ResumeAtNextTick(task, leaf);
  }

 protected:
  virtual void Capture() = 0;          // reads the start value
  virtual void Write(float eased) = 0;  // writes start + (end - start) * eased
  virtual void WriteEnd(bool atTarget) = 0;
  virtual void Release() = 0;           // drops the getter and setter

 private:
  static constexpr double kEpsilon = 1e-6;
  // A finite yoyo with an even number of plays finishes where it started.
  bool EndsAtTarget() const {
    if (loopType != LoopType::Yoyo) return true;
    if (loops < 0) return !_backwards;
    return loops % 2 == 1;
  }
  bool _started = false;
  bool _backwards = false;
  double _position = 0;  // seconds into the current loop
  int _loopsDone = 0;
};

template <class T>
class ValueTween final : public TweenCore {
 public:
  ValueTween(std::function<T()> get, std::function<void(T)> set, T to)
      : _get(std::move(get)), _set(std::move(set)), _to(to) {}

 protected:
  void Capture() override { _from = _get ? _get() : _to; }
  void Write(float eased) override {
    if (_set) _set(Lerp(_from, _to, eased));
  }
  void WriteEnd(bool atTarget) override {
    if (_set) _set(atTarget ? _to : _from);
  }
  void Release() override {
    _get = nullptr;
    _set = nullptr;
  }

 private:
  std::function<T()> _get;
  std::function<void(T)> _set;
  T _from{}, _to{};
};

}  // namespace detail

// ---------------------------------------------------------------- TweenHandle

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (_core) _core->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetDelay(double seconds) {
  if (_core) _core->delayLeft = std::max(0.0, seconds);
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
  if (_core) {
    _core->loops = count < 0 ? -1 : std::max(1, count);
    _core->loopType = type;
  }
  return *this;
}

TweenHandle& TweenHandle::SetIgnoreTimeScale(bool ignore) {
  if (_core) _core->ignoreTimeScale = ignore;
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (_core && !_core->Ended()) _core->onComplete = std::move(fn);
  return *this;
}

void TweenHandle::Kill(bool complete) {
  if (!_core) return;
  if (complete)
    _core->Complete();
  else
    _core->Finish(TweenEnd::Killed);
}

void TweenHandle::Pause() {
  if (_core) _core->paused = true;
}

void TweenHandle::Resume() {
  if (_core) _core->paused = false;
}

bool TweenHandle::IsPlaying() const { return _core && !_core->Ended() && !_core->paused; }

bool TweenHandle::IsActive() const { return _core && !_core->Ended(); }

std::optional<TweenEnd> TweenHandle::Result() const {
  if (!_core) return TweenEnd::Killed;
  return _core->result;
}

bool TweenHandle::Awaiter::await_ready() const noexcept { return !core || core->Ended(); }

bool TweenHandle::Awaiter::Suspend(std::weak_ptr<detail::TaskState> task, std::coroutine_handle<> leaf) {
  if (await_ready()) return false;
  core->waiters.emplace_back(std::move(task), leaf);
  return true;
}

TweenEnd TweenHandle::Awaiter::await_resume() const noexcept {
  return core && core->result ? *core->result : TweenEnd::Killed;
}

Task<TweenEnd> TweenHandle::AsTask() const {
  TweenHandle self = *this;  // the coroutine frame keeps its own copy
  co_return co_await self;
}

// ---------------------------------------------------------------- TweenManager

TweenManager& TweenManager::Instance() {
  static TweenManager m;
  return m;
}

TweenHandle TweenManager::Adopt(std::shared_ptr<detail::TweenCore> core, const Node* target,
                                Handle<Component> guard) {
  core->bound = target != nullptr;
  if (target) core->target = target->handle();
  core->guarded = static_cast<bool>(guard);
  core->guard = std::move(guard);
  _incoming.push_back(core);
  return TweenHandle(std::move(core));
}

TweenHandle TweenManager::Add(const Node* target, std::function<float()> get, std::function<void(float)> set,
                              float to, float duration, Handle<Component> guard) {
  auto core = std::make_shared<detail::ValueTween<float>>(std::move(get), std::move(set), to);
  core->duration = std::max(0.f, duration);
  return Adopt(std::move(core), target, std::move(guard));
}

TweenHandle TweenManager::Add(const Node* target, std::function<Vec2()> get, std::function<void(Vec2)> set,
                              Vec2 to, float duration, Handle<Component> guard) {
  auto core = std::make_shared<detail::ValueTween<Vec2>>(std::move(get), std::move(set), to);
  core->duration = std::max(0.f, duration);
  return Adopt(std::move(core), target, std::move(guard));
}

TweenHandle TweenManager::Add(const Node* target, std::function<Color()> get, std::function<void(Color)> set,
                              Color to, float duration, Handle<Component> guard) {
  auto core = std::make_shared<detail::ValueTween<Color>>(std::move(get), std::move(set), to);
  core->duration = std::max(0.f, duration);
  return Adopt(std::move(core), target, std::move(guard));
}

void TweenManager::Update(double deltaTime, double unscaledDeltaTime) {
  if (_updating) return;  // a callback ticking the manager again would re-enter the list
  _updating = true;
  _tweens.insert(_tweens.end(), std::make_move_iterator(_incoming.begin()), std::make_move_iterator(_incoming.end()));
  _incoming.clear();
  // Index loop: callbacks may create tweens (they go to _incoming) or end others.
  for (size_t i = 0; i < _tweens.size(); ++i) {
    auto core = _tweens[i];  // keeps it alive even if a callback resets the manager
    core->Step(core->ignoreTimeScale ? unscaledDeltaTime : deltaTime);
  }
  std::erase_if(_tweens, [](const auto& t) { return t->Ended(); });
  _updating = false;
}

int TweenManager::KillTweens(const Node* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  // Copy first: completing one may run a callback that starts or kills others.
  std::vector<std::shared_ptr<detail::TweenCore>> all = _tweens;
  all.insert(all.end(), _incoming.begin(), _incoming.end());
  for (auto& t : all) {
    if (t->Ended() || !t->bound || t->target.get() != target) continue;
    TweenHandle h(t);
    h.Kill(complete);
    ++n;
  }
  return n;
}

int TweenManager::KillAll(bool complete) {
  std::vector<std::shared_ptr<detail::TweenCore>> all = _tweens;
  all.insert(all.end(), _incoming.begin(), _incoming.end());
  int n = 0;
  for (auto& t : all) {
    if (t->Ended()) continue;
    TweenHandle h(t);
    h.Kill(complete);
    ++n;
  }
  return n;
}

size_t TweenManager::ActiveCount() const {
  size_t n = 0;
  for (auto& t : _tweens) n += !t->Ended();
  for (auto& t : _incoming) n += !t->Ended();
  return n;
}

void TweenManager::Reset() {
  auto all = std::move(_tweens);
  all.insert(all.end(), _incoming.begin(), _incoming.end());
  _tweens.clear();
  _incoming.clear();
  for (auto& t : all) t->Finish(TweenEnd::Killed);
}

}  // namespace engine
