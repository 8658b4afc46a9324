/*
 * Keeps a notification schedule in memory and mirrors it to one JSON file in the data folder.
 * Public calls that use the schedule go through EnsureLoaded first, which fills the members from
 * the file once per path, and calls that change something end in Persist, which writes the whole
 * state back. Sending settles the permission on first use and queues the entry, and TakeDue later
 * removes what has come due and hands it to the desktop or to the caller. DescribeFile stands
 * apart: it parses a file into a local state and leaves the shared instance alone.
 */
#include "engine/sdk/local_notifications.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/store_notices.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/desktop_notifications.h"

namespace engine {

namespace {

using ojson = nlohmann::ordered_json;

std::string Text(const DateTime& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return buf;
}

const char* PermissionName(NotificationPermission p) {
  switch (p) {
    case NotificationPermission::Allowed: return "allowed";
    case NotificationPermission::Denied: return "denied";
    default: return "not_asked";
  }
}

// Reads back what PermissionName writes. Unknown text counts as not asked rather than as an error,
// so the next accepted send settles the permission again.
NotificationPermission PermissionFrom(const std::string& s) {
  if (s == "allowed") return NotificationPermission::Allowed;
  if (s == "denied") return NotificationPermission::Denied;
  return NotificationPermission::NotAsked;
}

// Parse reads only "fire_unix" back for the time. The UTC and local texts are there for people
// reading the file, and editing them moves nothing.
ojson ToJson(const LocalNotification& n) {
  return ojson{{"id", n.id},
               {"channel", n.channelId},
               {"title", n.title},
               {"text", n.text},
               {"small_icon", n.smallIcon},
               {"large_icon", n.largeIcon},
               {"fire_unix", ToUnixSeconds(n.fireTime)},
               {"fire_utc", Text(WallClock::ToUtc(n.fireTime))},
               {"fire_local", Text(WallClock::ToLocal(n.fireTime))}};
}

struct FileState {
  std::vector<NotificationChannel> channels;
  std::vector<LocalNotification> scheduled;
  int nextId = 1;
  NotificationPermission permission = NotificationPermission::NotAsked;
};

// Parses the schedule file; throws on anything malformed.
FileState Parse(const std::string& text) {
  FileState out;
  ojson j = ojson::parse(text);
  if (!j.is_object()) throw std::runtime_error("not a JSON object");
  out.nextId = j.value("next_id", 1);
  out.permission = PermissionFrom(j.value("permission", std::string("not_asked")));
  // A channel must have an "id", and a scheduled entry "id" and "fire_unix": at() throws without
  // them. The other fields fall back to defaults.
  for (const auto& c : j.value("channels", ojson::array())) {
    out.channels.push_back({c.at("id").get<std::string>(), c.value("name", std::string()), c.value("importance", 3),
                            c.value("description", std::string())});
  }
  for (const auto& s : j.value("scheduled", ojson::array())) {
    LocalNotification n;
    n.id = s.at("id").get<int>();
    n.channelId = s.value("channel", std::string());
    n.title = s.value("title", std::string());
    n.text = s.value("text", std::string());
    n.smallIcon = s.value("small_icon", std::string());
    n.largeIcon = s.value("large_icon", std::string());
    n.fireTime = FromUnixSeconds(s.at("fire_unix").get<int64_t>());
    out.scheduled.push_back(std::move(n));
    // Keeps new ids clear of loaded ones even when "next_id" is missing or too low: with "next_id"
    // 3 and a scheduled id 7, the next id becomes 8.
    out.nextId = std::max(out.nextId, out.scheduled.back().id + 1);
  }
  return out;
}

std::optional<std::string> ReadFile(const std::string& path) { return ReadWholeFile(path); }

// The sort is stable, so entries with the same fire time keep their relative order.
void SortByTime(std::vector<LocalNotification>& v) {
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.fireTime < b.fireTime; });
}

}  // namespace

LocalNotifications& LocalNotifications::Instance() {
  static LocalNotifications instance;
  return instance;
}

std::string LocalNotifications::SchedulePath() { return DataFolder::File(kFileName); }

void LocalNotifications::EnsureLoaded() const {
  std::string path = SchedulePath();
  if (_loaded && path == _path) return;
  // Set before the read, so a missing or damaged file is not tried again on every call. The
  // members are mutable because const getters load through here too.
  _loaded = true;
  _path = path;
  _channels.clear();
  _scheduled.clear();
  _nextId = 1;
  _permission = NotificationPermission::NotAsked;
  auto text = ReadFile(path);
  if (!text) return;  // nothing scheduled yet
  try {
    // Parsed into a local first: if Parse throws, the members keep the empty defaults set above
    // instead of half a file.
    FileState state = Parse(*text);
    _channels = std::move(state.channels);
    _scheduled = std::move(state.scheduled);
    _nextId = state.nextId;
    _permission = state.permission;
  } catch (const std::exception& e) {
    Log::Error("notification schedule {}: unreadable ({}); set aside, starting empty", path, e.what());
    std::string error;
    // Moved away before a later Persist writes to the same path, which would replace the damaged
    // content.
    if (MoveFileAside(path, ".unreadable", &error).empty()) Log::Error("notification schedule: {}", error);
    StoreNotices::Add(kDamagedScheduleNotice);
  }
}

void LocalNotifications::Persist() const {
  ojson j;
  j["next_id"] = _nextId;
  j["permission"] = PermissionName(_permission);
  ojson channels = ojson::array();
  for (const auto& c : _channels)
    channels.push_back({{"id", c.id}, {"name", c.name}, {"importance", c.importance}, {"description", c.description}});
  j["channels"] = std::move(channels);
  ojson scheduled = ojson::array();
  for (const auto& n : _scheduled) scheduled.push_back(ToJson(n));
  j["scheduled"] = std::move(scheduled);
  std::string error;
  // The replace handler swaps invalid UTF-8 for a replacement character, where dump would
  // otherwise throw. A failed write is only logged; memory keeps the change, and the next Persist
  // writes the full state again.
  if (!WriteFileAtomically(_path, j.dump(2, ' ', false, ojson::error_handler_t::replace) + '\n', &error))
    Log::Error("notification schedule: {}", error);
}

void LocalNotifications::RegisterChannel(const NotificationChannel& channel) {
  EnsureLoaded();
  auto it = std::find_if(_channels.begin(), _channels.end(), [&](const auto& c) { return c.id == channel.id; });
  if (it != _channels.end()) *it = channel;
  else _channels.push_back(channel);
  Persist();
}

int LocalNotifications::SendNotification(LocalNotification n, const std::string& channelId) {
  EnsureLoaded();
  // Checked before the permission is settled, so a send on an unknown channel uses up neither the
  // question nor an id.
  if (std::none_of(_channels.begin(), _channels.end(), [&](const auto& c) { return c.id == channelId; })) {
    Log::Error("notification on unknown channel '{}' dropped", channelId);
    return -1;
  }
  if (_permission == NotificationPermission::NotAsked)
    _permission = _answer ? NotificationPermission::Allowed : NotificationPermission::Denied;
  // The id is taken even when the permission is denied. The caller then holds a positive id that
  // was never scheduled, and CancelNotification returns false for it.
  n.id = _nextId++;
  n.channelId = channelId;
  if (_permission == NotificationPermission::Allowed) {
    _scheduled.push_back(n);
    SortByTime(_scheduled);
  }
  Persist();
  return n.id;
}

bool LocalNotifications::CancelNotification(int id) {
  EnsureLoaded();
  auto it = std::find_if(_scheduled.begin(), _scheduled.end(), [&](const auto& n) { return n.id == id; });
  if (it == _scheduled.end()) return false;
  _scheduled.erase(it);
  Persist();
  return true;
}

void LocalNotifications::CancelAllNotifications() {
  EnsureLoaded();
  // Channels, permission and the next id stay, so cancelled ids are not handed out again.
  _scheduled.clear();
  Persist();
}

NotificationPermission LocalNotifications::Permission() const {
  EnsureLoaded();
  return _permission;
}

// Returns a reference to the live list, which a later RegisterChannel or reload can change;
// Scheduled returns a copy.
const std::vector<NotificationChannel>& LocalNotifications::Channels() const {
  EnsureLoaded();
  return _channels;
}

std::vector<LocalNotification> LocalNotifications::Scheduled() const {
  EnsureLoaded();
  return _scheduled;
}

std::vector<LocalNotification> LocalNotifications::TakeDue(WallClock::TimePoint now) {
  EnsureLoaded();
  std::vector<LocalNotification> due;
  // Entries still to come move to the front and due ones to the tail. With fire times 10, 20, 30
  // and now 20, the list becomes 30 | 10, 20.
  auto split = std::stable_partition(_scheduled.begin(), _scheduled.end(), [&](const auto& n) { return n.fireTime > now; });
  // Nothing due means no file write, and below this point due.back() has an element to refer to.
  if (split == _scheduled.end()) return due;
  due.assign(split, _scheduled.end());
  _scheduled.erase(split, _scheduled.end());
  // A loaded list has the order of its file, so sorting here is what makes due.back() the latest.
  SortByTime(due);
  Persist();
  // Behind another window the latest goes to the desktop, as the banner would show it; when
  // the desktop cannot take it, the caller shows it after all.
  if (DesktopNotifications::WindowInBackground() && DesktopNotifications::Show(due.back().title, due.back().text))
    due.clear();
  return due;
}

std::string LocalNotifications::DescribeFile(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) return "no notification schedule at " + path + "\n";
  FileState state;
  try {
    state = Parse(*text);
  } catch (const std::exception& e) {
    return "notification schedule " + path + " is unreadable: " + e.what() + "\n";
  }
  SortByTime(state.scheduled);
  std::ostringstream out;
  out << "permission: " << PermissionName(state.permission) << "\n";
  out << "channels: " << state.channels.size() << "\n";
  out << "scheduled: " << state.scheduled.size() << "\n";
  for (const auto& n : state.scheduled) {
    out << n.id << "\t" << Text(WallClock::ToLocal(n.fireTime)) << "\t" << n.channelId << "\t" << n.title << "\t"
        << n.text << "\n";
  }
  return out.str();
}

void LocalNotifications::Reset() {
  // This makes the next EnsureLoaded read the file even when the path is unchanged. Nothing is
  // persisted here, so the saved schedule, ids and permission come back.
  _loaded = false;
  _path.clear();
  _channels.clear();
  _scheduled.clear();
  _nextId = 1;
  _permission = NotificationPermission::NotAsked;
  _answer = true;
  _intent.reset();
}

}  // namespace engine
