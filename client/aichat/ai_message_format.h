#pragma once
// How AI chat messages are turned into what the views show: the action part of a message,
// the voice clip's estimated length, the suggested answers' labels, the model descriptions.
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

class FormattedGptResponse;

// Characters (code points) in a UTF-8 text; a malformed byte counts as one character.
size_t CharCount(std::string_view text);

// The part of a message between its first and last "*" is the action: shown as a styled
// span between red asterisks, in italics and violet; what comes before the first "*" is the
// spoken part; anything after the last "*" is not shown. A message with fewer than two
// asterisks, or that starts with one, is shown unchanged and spoken whole.
struct ActionSplit {
  std::string shown;
  std::string spoken;
};
ActionSplit SplitActionPart(const std::string& message);

// The voice clip's estimated length in whole seconds: max(1, ⌊characters × 0.08⌋).
int VoiceDurationSeconds(const std::string& spoken);

// Removes every "A.", then every "B.", then every "C." from each option, in place.
void StripOptionLabels(std::vector<std::string>& options);

// The character's reply as a message: its Text, then for each non-empty action a line feed,
// "*", the action and "*".
std::string ComposeReplyText(const FormattedGptResponse& reply);

// What the model choice says about each model.
std::string ModelInfoText(bool liteModel);

}  // namespace solvane
