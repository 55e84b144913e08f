// Instants (day number from 1 January 2001, ms of day) and epoch ms.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

namespace dvrdb {

constexpr int64_t kDayMs = 86400000;
constexpr int64_t kEpochDayOf2001 = 11323;  // days from 1970-01-01 to 2001-01-01

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

// The archive's day numbers (1 = 1 January 2001), Gregorian. A date
// before 2001 counts as the same date in 2001; month 0 counts as 1, months
// above 12 as 12, day 0 as 1, and days beyond the month run on into the
// next. Dates after day 0xFFFF give 0xFFFF.
uint16_t DayNumberOf(unsigned year, unsigned month, unsigned day);
// The date of any day number (0 = 31 December 2000).
void DateOfDayNumber(int64_t dayNumber, int& year, int& month, int& day);

// UTC instant <-> epoch ms. The time of day may lie outside one day.
int64_t UtcInstantToEpochMs(uint16_t day, int32_t time);
void EpochMsToUtcInstant(int64_t epochMs, uint16_t& day, int32_t& time);

// Local instant <-> epoch ms through the time zone rules: a local time in
// a skipped hour moves forward by the gap, a repeated hour reads as its
// first occurrence.
int64_t LocalInstantToEpochMs(uint16_t day, int32_t time);
void EpochMsToLocalInstant(int64_t epochMs, uint16_t& day, int32_t& time);

// Local time of the zone rules for many conversions in a row: the offset
// from UTC is looked up once per day and reused for every instant of that
// day, unless the zone changes its offset near that day. Times are "wall
// ms": days since 1970-01-01 x 86,400,000 + ms of the day, local or UTC.
// One per thread; Current() takes in a change of TZ (and looks at the zone
// again once a second), so one call per read or per batch of reads keeps it
// right.
class LocalDays {
public:
    static LocalDays& Current();
    int64_t ToEpoch(int64_t localWallMs);
    int64_t ToLocal(int64_t epochMs);
    // True when one offset holds for the whole UTC day of epochMs: then
    // ToLocal of any instant of [dayStart, dayStart + one day) adds
    // offsetMs.
    bool SteadyDay(int64_t epochMs, int64_t& dayStart, int64_t& offsetMs);

private:
    struct Day {
        int64_t day = INT64_MIN;
        int64_t offsetMs = 0;  // local - UTC
        bool steady = false;
    };
    static constexpr int kSlots = 64;
    void Check();
    static Day& Lookup(Day* table, int64_t day);

    Day m_local[kSlots], m_utc[kSlots];
    bool m_checked = false, m_haveTz = false;
    unsigned m_calls = 0;
    int64_t m_checkedAt = 0;
    std::string m_tz;
};

// Wall ms of an instant (day number and time of day).
inline int64_t InstantWallMs(uint16_t day, int32_t time) {
    return (static_cast<int64_t>(day) - 1 + kEpochDayOf2001) * kDayMs + time;
}
// The instant of wall ms, as EpochMsToUtcInstant gives it.
void WallMsToInstant(int64_t wallMs, uint16_t& day, int32_t& time);

// Month index of the archive: months since January 2001 in UTC.
int MonthIndexOf(int64_t epochMs);
int64_t MonthStartEpochMs(int monthIndex);

} // namespace dvrdb
