#pragma once
// The prepared feedback e-mail of the settings screen, as a "mailto:" link whose subject and
// body are percent-escaped (every byte but letters, digits and "-_.~"), so spaces, line
// breaks, "&", "?" and "#" in the player's name or the device facts cannot break the link.
#include <string>

namespace solvane {

struct FeedbackInfo {
  std::string supportMail;
  std::string userName;
  std::string packageName;
  std::string userId;  // the analytics distinct id
  std::string appVersion;
  std::string device;
  std::string system;
};

std::string UrlEscape(const std::string& text);
std::string FeedbackBody(const FeedbackInfo& info);
// "mailto:" + address + "?subject=" + escaped "FeedBack" + "&body=" + escaped body.
std::string FeedbackMailLink(const FeedbackInfo& info);

}  // namespace solvane
