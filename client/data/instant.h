// The instant of the archive (day number from 1 January 2001 and time of
// day in ms), its calendar conversions and the sampling periods of the
// trend screens.
#pragma once

#include <cstdint>
#include <string>

#include "dvrdb.h"
#include "platform/clock.h"

struct Instant {
    uint16_t day = 1;
    int32_t time = 0;
};

struct DateParts {
    uint16_t year = 2001;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    uint16_t ms = 0;
};

// Day number of a date; dates before 2001 count as the same date in 2001,
// month 0 as 1, months above 12 as 12, day 0 as 1.
uint16_t DayNumber(unsigned dayOfMonth, unsigned month, unsigned year);
Instant InstantFromLocalTime(const DbSystemTime& t);
DbSystemTime ToSystemTime(const platform::CalendarTime& t);
// The time may lie up to one day either side of the day.
DateParts Decompose(const Instant& instant);

constexpr int64_t kDayMs = 86400000;
// An instant as whole milliseconds (day x 86,400,000 + time) and back; the
// way to compare, subtract and move instants across midnight. FromMs
// normalises the time into 0..86,399,999 and keeps the day in 0..65,535.
inline int64_t ToMs(const Instant& at) { return static_cast<int64_t>(at.day) * kDayMs + at.time; }
Instant FromMs(int64_t ms);
// The whole seconds from start to end (each instant's ms truncated to
// seconds first): the range of the progress gauges of long jobs.
inline int64_t IntervalSeconds(const Instant& start, const Instant& end) {
    return (static_cast<int64_t>(end.day) * 86400 + end.time / 1000) -
           (static_cast<int64_t>(start.day) * 86400 + start.time / 1000);
}

// An instant as epoch ms and back, in the session's clock: UTC, or local
// time through the zone (a local time in an hour the clock repeats names
// its first pass). Moving by elapsed time goes through these.
int64_t EpochMsOf(const Instant& at, bool utc);
Instant InstantOfEpochMs(int64_t epochMs, bool utc);
// The epoch ms of at: known when they name at (the pass of a repeated hour
// a move in elapsed time reached, which at alone cannot tell), else at's
// own (its first pass). Windows keep the epoch ms of the instants they
// move beside them and name them through this.
int64_t EpochMsNaming(const Instant& at, int64_t known, bool utc);
// The zone's offset at epoch ms ("+01", "+05:30", "-03") where its local
// wall time occurs twice (the hour the clock goes back), so the two passes
// can be told apart; empty elsewhere and in UTC.
std::string RepeatedHourOffset(int64_t epochMs, bool utc);
// The zone's offset at epoch ms as "+hh:mm" ("+00:00" in UTC).
std::string ZoneOffsetText(int64_t epochMs, bool utc);

// The sampling period of a trend screen (index into the live or archive
// table) for a plot of points columns; current when the index is outside.
int64_t PeriodForScreen(int index, int points, bool live, int64_t current);
constexpr int kLiveScreens = 9;
constexpr int kArchiveScreens = 13;
