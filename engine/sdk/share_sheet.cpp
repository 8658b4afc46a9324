/*
 * Copies a non-empty text to the clipboard and hands the outcome to the optional callback before
 * returning; an empty text leaves the clipboard untouched.
 */
#include "engine/sdk/share_sheet.h"

#include "engine/platform/clipboard.h"

namespace engine {

void ShareSheet::Share(const std::string& text, const std::string& subject, std::function<void(const ShareResult&)> done) {
  (void)subject;  // the clipboard keeps only the text
  ShareResult r;
  if (text.empty()) {
    r.result = "Failed";
  } else {
    Clipboard::SetText(text);
    r.result = "Shared";
    r.target = "Clipboard";
  }
  if (done) done(r);
}

}  // namespace engine
