/*
 * Pure text helpers without shared state, working on UTF-8 bytes. SplitActionPart reads the same
 * asterisk marks that ComposeReplyText writes around actions, and its spoken half is the kind of
 * text VoiceDurationSeconds measures through CharCount.
 */
#include "client/aichat/ai_message_format.h"

#include <algorithm>
#include <cmath>

#include "client/aichat/formatted_gpt_response.h"

namespace solvane {

size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xE6 >> 4 is 0xE, so three bytes. A truncated or
    // broken sequence falls back to one.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + len > text.size()) len = 1;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        len = 1;
        break;
      }
    }
    i += len;
    ++n;
  }
  return n;
}

ActionSplit SplitActionPart(const std::string& message) {
  size_t first = message.find('*');
  size_t last = message.rfind('*');
  if (first == std::string::npos || first == last || first == 0) return {message, message};
  ActionSplit out;
  out.spoken = message.substr(0, first);
  // "Hi *waves* bye" has its asterisks at 3 and 9, so the action is the 5 characters "waves".
  out.shown = out.spoken + "<color=red>*</color><i><color=#a659ff>" + message.substr(first + 1, last - first - 1) +
              "</color></i><color=red>*</color>";
  return out;
}

int VoiceDurationSeconds(const std::string& spoken) {
  // 30 characters give 2.4, so 2; 5 give 0.4, raised to 1.
  int seconds = static_cast<int>(std::floor(static_cast<double>(CharCount(spoken)) * 0.08));
  return std::max(1, seconds);
}

void StripOptionLabels(std::vector<std::string>& options) {
  for (const char* label : {"A.", "B.", "C."}) {
    for (std::string& option : options) {
      // The search resumes at the same index because the rest has moved there: "A.A.x" becomes
      // "x".
      for (size_t at = option.find(label); at != std::string::npos; at = option.find(label, at)) option.erase(at, 2);
    }
  }
}

std::string ComposeReplyText(const FormattedGptResponse& reply) {
  std::string text = reply.Text;
  for (const std::string& action : reply.Actions) {
    if (!action.empty()) text += "\n*" + action + "*";
  }
  return text;
}

std::string ModelInfoText(bool liteModel) {
  if (liteModel) return "• Low cost standard :\n  5 messages per gem\n• Keep only 5 minutes of memory";
  return "• Exclusive to everyone\n• Balanced cost standard :\n  1 messages per gem\n• Simulated Permanent Memory";
}

}  // namespace solvane
