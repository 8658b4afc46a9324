/*
 * Keeps every listener in one list, tagged with its kind, and calls the matching ones in
 * subscription order. Notifications walk a copy of the list, so listeners may subscribe or
 * unsubscribe meanwhile; changes take effect from the next notification.
 */
#include "engine/core/lifecycle.h"

#include <vector>

namespace engine {
namespace {
struct Entry {
  uint64_t id;
  int kind;  // 0 pause, 1 focus, 2 quit
  // Pause and focus entries fill b and quit entries fill q; the other one stays empty.
  Lifecycle::BoolListener b;
  Lifecycle::Listener q;
};
struct State {
  std::vector<Entry> entries;
  uint64_t next = 1;
  bool quit = false;
  bool paused = false;
};
State& S() {
  static State s;
  return s;
}
uint64_t Add(int kind, Lifecycle::BoolListener b, Lifecycle::Listener q) {
  auto& s = S();
  s.entries.push_back({s.next, kind, std::move(b), std::move(q)});
  return s.next++;
}
void NotifyBool(int kind, bool v) {
  auto copy = S().entries;  // listeners may unsubscribe while notified
  for (auto& e : copy)
    if (e.kind == kind && e.b) e.b(v);
}
}  // namespace

uint64_t Lifecycle::OnPause(BoolListener fn) { return Add(0, std::move(fn), {}); }
uint64_t Lifecycle::OnFocus(BoolListener fn) { return Add(1, std::move(fn), {}); }
uint64_t Lifecycle::OnQuit(Listener fn) { return Add(2, {}, std::move(fn)); }
void Lifecycle::Unsubscribe(uint64_t id) {
  auto& v = S().entries;
  std::erase_if(v, [&](const Entry& e) { return e.id == id; });
}
void Lifecycle::NotifyPause(bool paused) {
  // Repeated reports of the same state are dropped, so pause listeners hear only real changes.
  // Focus has no such filter.
  if (S().paused == paused) return;
  S().paused = paused;
  NotifyBool(0, paused);
}
void Lifecycle::NotifyFocus(bool focused) { NotifyBool(1, focused); }
void Lifecycle::NotifyQuit() {
  auto copy = S().entries;
  for (auto& e : copy)
    if (e.kind == 2 && e.q) e.q();
}
// Only raises the flag; quit listeners run when NotifyQuit is called.
void Lifecycle::RequestQuit() { S().quit = true; }
bool Lifecycle::QuitRequested() { return S().quit; }
bool Lifecycle::Paused() { return S().paused; }
// Ids start again at 1, so ids handed out earlier must not be used after this.
void Lifecycle::Reset() { S() = State{}; }

}  // namespace engine
