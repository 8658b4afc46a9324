/*
 * Grants both review steps locally: the calls count themselves and post a successful callback to
 * the main thread, so it runs after the call returns. One shared slot holds the service in use.
 */
#include "client/aichat/review_service.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

namespace solvane {

void LocalReviewService::RequestReviewToken(std::function<void(bool, std::string, std::string)> done) {
  // The number is copied into the callback, so a second request made before the first callback
  // runs cannot change its token: the first gets "review-token-1", the second "review-token-2".
  int n = ++_requests;
  engine::MainThread::Post([done = std::move(done), n] { done(true, "review-token-" + std::to_string(n), ""); });
}

void LocalReviewService::LaunchReview(const std::string& token, std::function<void(bool, std::string)> done) {
  ++_launches;
  engine::Log::Info("in-app review: rating dialog requested ({})", token);
  engine::MainThread::Post([done = std::move(done)] { done(true, ""); });
}

namespace {
std::shared_ptr<InAppReviewService>& Slot() {
  static std::shared_ptr<InAppReviewService> service = std::make_shared<LocalReviewService>();
  return service;
}
}  // namespace

InAppReviewService& ReviewService() { return *Slot(); }

void SetReviewService(std::shared_ptr<InAppReviewService> service) {
  // Null installs a new local service with both counters at zero. The slot gives up its share of
  // the old service, so references taken earlier from ReviewService() must not be kept across this
  // call.
  Slot() = service ? std::move(service) : std::make_shared<LocalReviewService>();
}

}  // namespace solvane
