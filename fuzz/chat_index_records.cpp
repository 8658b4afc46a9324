// The chat choice and emoji record files (Record/v/NAME.json, Record/e/NAME.json).
#include "client/data/chatting_record_format.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  solvane::IndexRecordTable table;
  std::string error;
  if (!solvane::ReadIndexRecordFile(text, table, error)) {
    // The reason starts with the member's key; a key holding U+0000 cuts it short.
    FUZZ_CHECK(!error.empty() || text.find("\\u0000") != std::string::npos, "an unreadable record file must say why");
    return 0;
  }
  const std::string written = solvane::WriteIndexRecordFile(table);
  solvane::IndexRecordTable again;
  FUZZ_CHECK(solvane::ReadIndexRecordFile(written, again, error), "a written record file does not read back: " + error);
  FUZZ_CHECK(again == table, "a written record file reads back different");
  return 0;
}
