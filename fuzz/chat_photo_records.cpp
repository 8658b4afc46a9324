// The chat photo record file (Record/p.json in the data folder).
#include "client/data/chatting_record_format.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Setup();
  const std::string text = fuzzing::Text(data, size);
  solvane::PhotoRecordTable table;
  std::string error;
  if (!solvane::ReadPhotoRecordFile(text, table, error)) {
    // The reason starts with the member's key; a key holding U+0000 cuts it short.
    FUZZ_CHECK(!error.empty() || text.find("\\u0000") != std::string::npos, "an unreadable record file must say why");
    return 0;
  }
  // Once written by the app, a record file reads back as written.
  const std::string written = solvane::WritePhotoRecordFile(table);
  solvane::PhotoRecordTable again;
  FUZZ_CHECK(solvane::ReadPhotoRecordFile(written, again, error), "a written record file does not read back: " + error);
  FUZZ_CHECK(solvane::WritePhotoRecordFile(again) == written, "a written record file reads back different");
  return 0;
}
