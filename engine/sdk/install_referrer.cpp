/*
 * Answers install-referrer queries from one shared settings object, through a task posted to the
 * main thread.
 */
#include "engine/sdk/install_referrer.h"

#include "engine/core/main_thread.h"

namespace engine {
namespace {
InstallReferrerSettings& Current() {
  static InstallReferrerSettings s;
  return s;
}
}  // namespace

void InstallReferrer::Configure(InstallReferrerSettings settings) { Current() = std::move(settings); }
void InstallReferrer::Reset() { Current() = {}; }

void InstallReferrer::Query(std::function<void(InstallReferrerDetails)> answer) {
  const InstallReferrerSettings& s = Current();
  // A service set not to answer drops the callback without calling it.
  if (!s.answers || !answer) return;
  InstallReferrerDetails details;
  // An error wins over a configured referrer. The details are filled now, so a later Configure
  // does not alter a posted answer.
  if (!s.error.empty()) {
    details.failed = true;
    details.error = s.error;
  } else {
    details.referrer = s.referrer;
  }
  // Posted even from the main thread: the platform service answers later, never inline.
  MainThread::Post([answer = std::move(answer), details = std::move(details)] { answer(details); });
}

}  // namespace engine
