#pragma once
// Clocks. Three kinds of time, kept apart:
//  - engine time: scaled by TimeScale, stops while the app is paused; advanced by the loop;
//  - real time: seconds since start-up, never scaled (web time-outs, real-time delays);
//  - the wall clock: UTC and local date-time with the zone offset (stored times, daily rules).
// Every clock can be driven by tests: the loop is stepped by hand, the wall clock overridden.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

// The current frame's engine and real times. Written by the loop only; read by everyone.
struct FrameTime {
  static constexpr double kFixedDeltaTime = 0.02;  // one fixed step, in engine seconds

  double time = 0;               // engine seconds since start (scaled, paused-aware)
  double deltaTime = 0;          // engine seconds of the current frame
  double unscaledTime = 0;       // engine seconds ignoring TimeScale
  double unscaledDeltaTime = 0;
  double fixedTime = 0;          // engine time of the last fixed step
  double realtimeSinceStartup = 0;  // real seconds since the process started
  double timeScale = 1.0;
  int64_t frameCount = 0;
};

// The process-wide frame time.
FrameTime& Time();

// Real, monotonic seconds since start. Tests may freeze it and advance it by hand.
class RealClock {
 public:
  static double Now();
  static void Freeze(double at);   // from now on Now() returns `at` until Advance/Unfreeze
  static void Advance(double seconds);
  static void Unfreeze();
};

// A broken-down local or UTC date-time.
struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int millisecond = 0;
  auto operator<=>(const DateTime&) const = default;
};

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static TimePoint UtcNow();
  // Local offset from UTC in minutes at the given instant (the override if set).
  static int UtcOffsetMinutes(TimePoint at);
  static int UtcOffsetMinutes() { return UtcOffsetMinutes(UtcNow()); }
  // Standard (non-daylight) offset of the zone in minutes.
  static int StandardOffsetMinutes();
  static DateTime ToUtc(TimePoint t);
  static DateTime ToLocal(TimePoint t);
  static DateTime UtcDateTime() { return ToUtc(UtcNow()); }
  static DateTime LocalDateTime() { return ToLocal(UtcNow()); }
  // The instant of a UTC or local date-time (local resolved with the current offset rules).
  static TimePoint FromUtc(const DateTime& d);
  static TimePoint FromLocal(const DateTime& d);

  // Test and automation hooks: pin the clock, move it, fix the zone offset.
  static void SetFixed(TimePoint t);
  static void Advance(std::chrono::milliseconds by);  // shifts the clock (fixed or running)
  static void SetUtcOffsetOverride(std::optional<int> minutes);
  static void Reset();  // back to the system clock and zone
};

// Unix seconds of an instant.
int64_t ToUnixSeconds(WallClock::TimePoint t);
WallClock::TimePoint FromUnixSeconds(int64_t s);

}  // namespace engine
