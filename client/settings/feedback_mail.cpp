/*
 * Builds the feedback link in two stages: the body is first assembled as plain text, then escaped
 * as a whole when it is joined to the address and subject.
 */
#include "client/settings/feedback_mail.h"

namespace solvane {

std::string UrlEscape(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Reading bytes as unsigned keeps the shift below within 0 to 15 for non-ASCII text as well. A
  // space (0x20) becomes "%20", and a UTF-8 "é" (C3 A9) becomes "%C3%A9".
  for (unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Returns unescaped text with real line breaks; FeedbackMailLink escapes it exactly once, since a
// second pass would turn each "%" into "%25".
std::string FeedbackBody(const FeedbackInfo& info) {
  std::string body =
      "Dear Support Team,\n\nI would like to share the following feedback about the app:\n\n[Please describe your "
      "feedback, questions, or concerns here. Thank you for taking the time to provide feedback on our app. We highly "
      "value your opinions and apologize for any inconvenience you may have experienced. We will actively address your "
      "concerns and contact you as soon as possible.]\n\nThank you,\n";
  body += info.userName;
  body += "\n\n## App Info ##\n\nPackage Name:" + info.packageName;
  body += "\nUser ID:" + info.userId;
  body += "\nApp Version:" + info.appVersion;
  body += "\nDevice:" + info.device;
  body += "\nSystem:" + info.system;
  return body;
}

std::string FeedbackMailLink(const FeedbackInfo& info) {
  return "mailto:" + info.supportMail + "?subject=" + UrlEscape("FeedBack") + "&body=" + UrlEscape(FeedbackBody(info));
}

}  // namespace solvane
