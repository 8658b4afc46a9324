#include "client/services/web_request.h"

#include <memory>

#include "engine/net/http_client.h"
#include "engine/task/completion.h"

namespace solvane {
namespace {

// Cancels the request when the awaiting task is stopped before the answer came.
struct CancelUnlessFinished {
  engine::HttpClient::RequestId id = 0;
  std::shared_ptr<bool> finished;
  ~CancelUnlessFinished() {
    if (id != 0 && finished && !*finished) engine::HttpClient::Instance().Cancel(id);
  }
};

}  // namespace

engine::Task<engine::HttpResponse> SendWebRequest(engine::HttpRequest request) {
  engine::Promise<engine::HttpResponse> promise;
  engine::Completion<engine::HttpResponse> answer = promise.GetCompletion();
  CancelUnlessFinished guard;
  guard.finished = std::make_shared<bool>(false);
  auto done = [promise, finished = guard.finished](engine::HttpResponse r) {
    *finished = true;
    promise.Resolve(std::move(r));
  };
  guard.id = engine::HttpClient::Instance().Send(std::move(request), std::move(done));
  try {
    engine::HttpResponse r = co_await answer;
    co_return r;
  } catch (const engine::BrokenPromise& e) {
    // The client shut down with the request in flight.
    *guard.finished = true;
    engine::HttpResponse r;
    r.error = e.what();
    co_return r;
  }
}

}  // namespace solvane
