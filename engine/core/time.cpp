/*
 * Keeps the process-wide clocks in function-local statics and converts between instants and
 * calendar fields. Real time is elapsed steady time plus a shift, or a frozen value; wall time is
 * the system clock or a fixed instant, again plus a shift. The wall state is read and written
 * under its mutex, the real-time state without one. Local times are computed by moving the instant
 * by the zone offset and then treating it as UTC.
 */
#include "engine/core/time.h"

#include <ctime>
#include <mutex>

namespace engine {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct RealState {
  SteadyClock::time_point start = SteadyClock::now();
  std::optional<double> frozen;
  double shift = 0;
};

RealState& Real() {
  static RealState s;
  return s;
}

struct WallState {
  std::mutex mutex;
  std::optional<WallClock::TimePoint> fixed;
  std::chrono::milliseconds shift{0};
  std::optional<int> offsetOverride;
};

WallState& Wall() {
  static WallState s;
  return s;
}

DateTime FromTm(const std::tm& tm, int ms) {
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01 the year becomes
  // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Rounds down for negative years too: -1 gives era -1 and yoe 399, so yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

FrameTime& Time() {
  static FrameTime t;
  return t;
}

double RealClock::Now() {
  auto& s = Real();
  if (s.frozen) return *s.frozen;
  return std::chrono::duration<double>(SteadyClock::now() - s.start).count() + s.shift;
}
void RealClock::Freeze(double at) { Real().frozen = at; }
void RealClock::Advance(double seconds) {
  auto& s = Real();
  if (s.frozen) *s.frozen += seconds; else s.shift += seconds;
}
void RealClock::Unfreeze() {
  auto& s = Real();
  if (s.frozen) {
    double at = *s.frozen;
    // Both resets must come before Now(), which then returns the bare elapsed time. Frozen at 100
    // with 7 seconds elapsed, the shift becomes 93 and the clock runs on from 100 without a jump.
    s.frozen.reset();
    s.shift = 0;
    s.shift = at - Now();
  }
}

WallClock::TimePoint WallClock::UtcNow() {
  auto& s = Wall();
  std::lock_guard l(s.mutex);
  auto base = s.fixed ? *s.fixed : std::chrono::system_clock::now();
  return base + s.shift;
}

int WallClock::UtcOffsetMinutes(TimePoint at) {
  {
    auto& s = Wall();
    std::lock_guard l(s.mutex);
    if (s.offsetOverride) return *s.offsetOverride;
  }
  std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

int WallClock::StandardOffsetMinutes() {
  {
    // The lock ends with this block because the calls below take the same non-recursive mutex
    // again.
    auto& s = Wall();
    std::lock_guard l(s.mutex);
    if (s.offsetOverride) return *s.offsetOverride;
  }
  // The smaller of January's and July's offsets is the standard one in either hemisphere.
  DateTime jan{WallClock::UtcDateTime().year, 1, 15, 12};
  DateTime jul{jan.year, 7, 15, 12};
  int a = UtcOffsetMinutes(FromUtc(jan));
  int b = UtcOffsetMinutes(FromUtc(jul));
  return a < b ? a : b;
}

DateTime WallClock::ToUtc(TimePoint t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  // Rounds down so the millisecond part stays within 0 to 999 before 1970: -1 ms gives second -1
  // and 999 ms.
  int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return FromTm(tm, static_cast<int>(ms - secs * 1000));
}

DateTime WallClock::ToLocal(TimePoint t) {
  return ToUtc(t + std::chrono::minutes(UtcOffsetMinutes(t)));
}

WallClock::TimePoint WallClock::FromUtc(const DateTime& d) {
  int64_t days = DaysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day));
  int64_t secs = days * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
  return TimePoint(std::chrono::milliseconds(secs * 1000 + d.millisecond));
}

WallClock::TimePoint WallClock::FromLocal(const DateTime& d) {
  TimePoint asUtc = FromUtc(d);
  // Resolve with the offset in force near that instant (twice, to settle across a change).
  TimePoint guess = asUtc - std::chrono::minutes(UtcOffsetMinutes(asUtc));
  // Example with +60 changing to +120 at 01:00 UTC: local 01:30 is first read with +120, giving
  // 23:30 UTC the day before; +60 holds there, so the result is 00:30 UTC.
  return asUtc - std::chrono::minutes(UtcOffsetMinutes(guess));
}

void WallClock::SetFixed(TimePoint t) {
  auto& s = Wall();
  std::lock_guard l(s.mutex);
  s.fixed = t;
  // Drops earlier Advance() calls so that UtcNow() returns exactly t; a zone override stays in
  // force.
  s.shift = std::chrono::milliseconds(0);
}
void WallClock::Advance(std::chrono::milliseconds by) {
  auto& s = Wall();
  std::lock_guard l(s.mutex);
  s.shift += by;
}
void WallClock::SetUtcOffsetOverride(std::optional<int> minutes) {
  auto& s = Wall();
  std::lock_guard l(s.mutex);
  s.offsetOverride = minutes;
}
void WallClock::Reset() {
  auto& s = Wall();
  std::lock_guard l(s.mutex);
  s.fixed.reset();
  s.shift = std::chrono::milliseconds(0);
  s.offsetOverride.reset();
}

int64_t ToUnixSeconds(WallClock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}
WallClock::TimePoint FromUnixSeconds(int64_t s) { return WallClock::TimePoint(std::chrono::seconds(s)); }

}  // namespace engine
