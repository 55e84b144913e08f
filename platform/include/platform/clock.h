// The wall clock, local and UTC calendar time, the monotonic clock.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/export.h"

namespace platform {

// Broken-down time, as the rest of the system wants it (month 1..12,
// day of week 0 = Sunday).
struct CalendarTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;
};

// Milliseconds since 1970-01-01 00:00:00 UTC. Every reading of the wall
// clock in the system goes through this one function.
PLATFORM_API int64_t NowEpochMs();

// Replaces the wall clock (tests); an empty function restores the real one.
PLATFORM_API void SetClock(std::function<int64_t()> clock);

PLATFORM_API CalendarTime LocalFromEpochMs(int64_t epochMs);
PLATFORM_API CalendarTime UtcFromEpochMs(int64_t epochMs);
// Local calendar time to epoch ms, as mktime resolves it (a time in a
// skipped hour moves forward, a repeated hour takes its first occurrence).
PLATFORM_API int64_t EpochMsFromLocal(const CalendarTime& t);
PLATFORM_API int64_t EpochMsFromUtc(const CalendarTime& t);
// Days since 1970-01-01 of a date of the Gregorian calendar (day and month
// beyond their ranges count on linearly).
PLATFORM_API int64_t DaysFromCivil(int64_t year, int month, int day);

inline CalendarTime LocalNow() { return LocalFromEpochMs(NowEpochMs()); }
inline CalendarTime UtcNow() { return UtcFromEpochMs(NowEpochMs()); }

// Monotonic clock for measuring intervals, in microseconds.
PLATFORM_API int64_t MonotonicMicros();
PLATFORM_API void SleepMs(int ms);

} // namespace platform
