#pragma once
// Files, JSON text files, time texts and the crash log file.
#include <map>
#include <optional>
#include <string>

#include "engine/core/time.h"

namespace solvane {

class Util {
 public:
  // "<data folder>/MyLog.txt".
  static std::string LogFilePath();
  // "<data folder>/Resources/".
  static std::string ResourcePath();

  // Writes `json` to `path` (through a temporary file and a rename, so a crash never leaves
  // half a file). With both flags set the same text also goes to ResourcePath() + the file
  // name. Nothing is encrypted. Returns false (logged) when the write fails.
  static bool WriteJson(const std::string& path, const std::string& json, bool encrypt = false,
                        bool backUpUnencrypted = false);
  // The file's text; "" with an error line when it is missing ("path:… is not exist") or
  // empty ("the file is empty").
  static std::string ReadJson(const std::string& path);
  // A JSON object of strings from a file; empty (logged) on any failure.
  static std::map<std::string, std::string> ReadTextDataFromFile(const std::string& path);
  // Appends "{local time} out:{log}" to the JSON array in MyLog.txt.
  static void SaveLogFile(const std::string& log);

  static engine::DateTime GetNowDataTime();
  // 3725 → "1h2m5s".
  static std::string FormatMatchingTimeStr(int seconds);
  // "01:30" → 90, "1:00:05" → 3605, "" → -1, any other number of parts → 0.
  static int ConvertTimeTextToSeconds(const std::string& timeStr);

  // Local date-times are stored in one fixed culture's general pattern, "M/d/yyyy h:mm:ss tt"
  // (e.g. "12/23/2026 4:05:09 PM").
  static std::string FormatLocalTime(const engine::DateTime& local);
  // Reads the general pattern back, leniently: also 24-hour times, "yyyy-MM-dd HH:mm:ss",
  // ISO "T" separators and a missing seconds or time part. std::nullopt when unreadable.
  static std::optional<engine::DateTime> ParseLocalTime(const std::string& text);
  // "yyyy-MM-dd HH:mm:ss" for UTC texts.
  static std::string FormatUtcTime(const engine::DateTime& utc);
};

}  // namespace solvane
