/*
 * Reads and writes JSON text files, keeps a running log as one JSON array on disk, and turns times
 * into text and back. File writes go through WriteWhole and reads through ReadWhole, so the choice
 * of file routine sits in one place. Bad input comes back as a plain value (false, empty text, an
 * empty map, -1 or 0, nullopt) instead of a parse exception. SaveLogFile joins the two halves: it
 * stamps its entry with FormatLocalTime, whose text ParseLocalTime can read back.
 */
#include "client/core/util.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <nlohmann/json.hpp>

#include "client/core/debug_util.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/platform/data_folder.h"

namespace solvane {
namespace fs = std::filesystem;

std::string Util::LogFilePath() { return engine::DataFolder::Path() + "/MyLog.txt"; }
std::string Util::ResourcePath() { return engine::DataFolder::Path() + "/Resources/"; }

namespace {
bool WriteWhole(const std::string& path, const std::string& text) { return engine::WriteFileAtomically(path, text); }

std::optional<std::string> ReadWhole(const std::string& path) { return engine::ReadWholeFile(path); }
}  // namespace

// The result tells only about the main file: a failed copy is logged but does not turn it false.
// The copy is tried even when the main write failed, and encrypt alone changes nothing.
bool Util::WriteJson(const std::string& path, const std::string& json, bool encrypt, bool backUpUnencrypted) {
  bool ok = WriteWhole(path, json);
  if (!ok) engine::Log::Error("cannot write {}", path);
  if (encrypt && backUpUnencrypted) {
    // Without a "/" the search gives npos, and npos + 1 wraps to 0, so the whole path serves as
    // the name. "a/b/c.json" gives "c.json".
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (!WriteWhole(ResourcePath() + name, json)) engine::Log::Error("cannot write {}", ResourcePath() + name);
  }
  return ok;
}

std::string Util::ReadJson(const std::string& path) {
  if (!fs::exists(path)) {
    DebugUtil::LogError("path:" + path + " is not exist");
    return "";
  }
  auto text = ReadWhole(path);
  if (!text || text->empty()) {
    DebugUtil::LogError("the file is empty");
    return "";
  }
  return *text;
}

std::map<std::string, std::string> Util::ReadTextDataFromFile(const std::string& path) {
  DebugUtil::Log("加载资源 read:" + path);
  // A read without a result becomes empty text here, so it takes the same early exit as an empty
  // file.
  std::string text = ReadWhole(path).value_or("");
  DebugUtil::Log("加载资源 load config:" + text);
  if (text.empty()) {
    DebugUtil::Log("Load text:" + path + " is empty");
    return {};
  }
  try {
    // The conversion is all or nothing: one value that is not a string, or a root that is not an
    // object, throws, and the caller gets an empty map.
    return nlohmann::json::parse(text).get<std::map<std::string, std::string>>();
  } catch (const std::exception& e) {
    DebugUtil::LogError("Can't convert to Dictionary from " + path);
    DebugUtil::LogException(e);
    return {};
  }
}

// Every call reads the whole array, adds one entry and writes the whole array back, so the cost
// grows with the log.
void Util::SaveLogFile(const std::string& log) {
  std::string path = LogFilePath();
  nlohmann::json entries = nlohmann::json::array();
  if (auto text = ReadWhole(path); text && !text->empty()) {
    try {
      auto parsed = nlohmann::json::parse(*text);
      if (parsed.is_array()) entries = std::move(parsed);
    } catch (const std::exception&) {
      // An unreadable log is kept aside rather than overwritten.
      std::string error;
      if (engine::MoveFileAside(path, ".corrupt", &error).empty()) engine::Log::Error("{}", error);
    }
  }
  entries.push_back(FormatLocalTime(GetNowDataTime()) + " out:" + log);
  // The log text may hold bytes that are not valid UTF-8. With the default handler dump would
  // throw on them; replace writes the Unicode replacement character instead.
  if (!WriteWhole(path, entries.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)))
    engine::Log::Error("cannot write {}", path);
}

engine::DateTime Util::GetNowDataTime() { return engine::WallClock::LocalDateTime(); }

// Hours are not wrapped into days and nothing is padded: 90000 gives "25h0m0s".
std::string Util::FormatMatchingTimeStr(int seconds) {
  return fmt::format("{}h{}m{}s", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

int Util::ConvertTimeTextToSeconds(const std::string& timeStr) {
  if (timeStr.empty()) return -1;
  std::vector<int> parts;
  std::stringstream ss(timeStr);
  std::string item;
  // strtol saturates where atoi's overflow is undefined; the clamp keeps each part an int.
  while (std::getline(ss, item, ':'))
    parts.push_back(static_cast<int>(std::clamp<long>(std::strtol(item.c_str(), nullptr, 10), INT_MIN, INT_MAX)));
  // getline yields no last piece after a trailing colon, so the missing part is added as 0: "5:"
  // becomes {5, 0} and gives 300 rather than counting as a single part.
  if (!timeStr.empty() && timeStr.back() == ':') parts.push_back(0);
  int h = 0, m = 0, s = 0;
  if (parts.size() == 2) {
    m = parts[0];
    s = parts[1];
  } else if (parts.size() == 3) {
    h = parts[0];
    m = parts[1];
    s = parts[2];
  } else {
    return 0;
  }
  DebugUtil::Log(fmt::format("{}h,{}m,{}s", h, m, s));
  // In 64 bits and clamped: hours of a long text would overflow an int.
  long long total = h * 3600LL + m * 60LL + s;
  return static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
}

std::string Util::FormatLocalTime(const engine::DateTime& d) {
  // Hours 0 and 12 both show as 12, told apart by AM and PM; 16 % 12 gives 4.
  int h12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
  return fmt::format("{}/{}/{} {}:{:02}:{:02} {}", d.month, d.day, d.year, h12, d.minute, d.second,
                     d.hour < 12 ? "AM" : "PM");
}

std::string Util::FormatUtcTime(const engine::DateTime& d) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

std::optional<engine::DateTime> Util::ParseLocalTime(const std::string& text) {
  static const std::regex us(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)");
  static const std::regex iso(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*Z?\s*$)");
  std::smatch m;
  engine::DateTime d;
  // A group that did not take part counts as 0, so a date alone means midnight. The patterns limit
  // each group to at most four digits, which keeps stoi from overflowing.
  auto num = [&](int i) { return m[i].matched ? std::stoi(m[i].str()) : 0; };
  if (std::regex_match(text, m, us)) {
    d.month = num(1);
    d.day = num(2);
    d.year = num(3);
    d.hour = num(4);
    d.minute = num(5);
    d.second = num(6);
    if (m[7].matched) {
      bool pm = m[7].str()[0] == 'P' || m[7].str()[0] == 'p';
      // Checked before the conversion, because "16:05 PM" would otherwise pass as 16 % 12 + 12 =
      // 16. 12 AM becomes 0, 12 PM stays 12 and 4 PM becomes 16.
      if (d.hour < 1 || d.hour > 12) return std::nullopt;
      d.hour = d.hour % 12 + (pm ? 12 : 0);
    }
  } else if (std::regex_match(text, m, iso)) {
    // Fractions of a second and a trailing Z are accepted by the pattern but dropped; no time zone
    // shift is applied.
    d.year = num(1);
    d.month = num(2);
    d.day = num(3);
    d.hour = num(4);
    d.minute = num(5);
    d.second = num(6);
  } else {
    return std::nullopt;
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Only upper bounds are needed for the time fields, since the patterns admit no minus sign. The
  // month is tested before it indexes kDays, where February has 29 days whatever the year.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > kDays[d.month - 1] || d.hour > 23 || d.minute > 59 ||
      d.second > 59)
    return std::nullopt;
  return d;
}

}  // namespace solvane
