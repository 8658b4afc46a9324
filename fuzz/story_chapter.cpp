// Story chapters: one JSON text per chapter, downloaded with the asset package.
#include "client/story/message_model.h"
#include "fuzz/fuzz_support.h"

namespace {

// Checks a list of messages for null entries and null emoji lists. The entry point uses it both
// for an entry's own messages and for the branch behind each choice, so both follow the same
// rules.
void CheckMessages(const std::vector<solvane::MessagePtr>& list) {
  for (const auto& m : list) {
    FUZZ_CHECK(m != nullptr, "a chapter holds a null message");
    FUZZ_CHECK(m->emojis != nullptr, "a message's emoji list is null");
    (void)m->Kind();
    (void)solvane::MsgOrderTypeName(m->Kind());
  }
}

}  // namespace

// Reads a chapter and walks its entries. Results cast to void are dropped: those calls only have
// to return without a fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  solvane::MessageModel model;
  std::string error;
  if (!solvane::ReadJson(fuzzing::Text(data, size), model, error)) {
    FUZZ_CHECK(!error.empty(), "a chapter that fails to read must say why");
    return 0;
  }
  for (size_t e = 0; e < model.entries.size(); ++e) {
    const auto& entry = model.entries[e];
    // A freshly read entry has no choice made, which shows as index -1 and a null branch.
    FUZZ_CHECK(entry.SelectingVariantIndex == -1, "a choice is taken before the chapter runs");
    FUZZ_CHECK(entry.TakenBranch() == nullptr, "a branch is taken before the chapter runs");
    (void)solvane::MsgOrderTypeName(entry.Kind());
    (void)solvane::FormatVariantKey(model.chapterId, entry.order);
    CheckMessages(entry.messages);
    for (size_t m = 0; m < entry.messages.size(); ++m)
      (void)solvane::FormatMessageId(model.chapterId, static_cast<int>(e), static_cast<int>(m));
    for (const auto& variant : entry.variants) {
      FUZZ_CHECK(variant.emojis != nullptr, "a choice's emoji list is null");
      CheckMessages(variant.branch);
      auto choice = solvane::MakeChoiceMessage(variant);
      // The emoji lists are compared as pointers, so the message must share the choice's list; an
      // equal copy would fail.
      FUZZ_CHECK(choice && choice->phrase == variant.phrase && choice->emojis == variant.emojis,
                 "the player's message differs from the choice it copies");
    }
  }
  return 0;
}
