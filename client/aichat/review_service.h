#pragma once
// The platform's in-app review service: a review token is requested first, then the rating
// dialog is launched with it. The app reaches it only through NativeReview.
//
// The shipped stand-in (LocalReviewService) grants a token on the next frame and "launches"
// by recording the launch and writing a log line; whether a dialog really appears is the
// platform's business. Tests install their own service with SetReviewService.
#include <functional>
#include <memory>
#include <string>

namespace solvane {

class InAppReviewService {
 public:
  virtual ~InAppReviewService() = default;
  // Asks for a token; `done(ok, token, errorName)` runs once, later, on the main thread.
  virtual void RequestReviewToken(std::function<void(bool ok, std::string token, std::string errorName)> done) = 0;
  // Launches the dialog with a token; `done(ok, errorName)` runs once, later, on the main thread.
  virtual void LaunchReview(const std::string& token, std::function<void(bool ok, std::string errorName)> done) = 0;
};

class LocalReviewService : public InAppReviewService {
 public:
  void RequestReviewToken(std::function<void(bool, std::string, std::string)> done) override;
  void LaunchReview(const std::string& token, std::function<void(bool, std::string)> done) override;
  int Launches() const { return _launches; }
  int TokenRequests() const { return _requests; }

 private:
  int _launches = 0;
  int _requests = 0;
};

// The service in use (the stand-in unless replaced).
InAppReviewService& ReviewService();
void SetReviewService(std::shared_ptr<InAppReviewService> service);

}  // namespace solvane
