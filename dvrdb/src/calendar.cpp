/*
 * Converts between archive instants (a day number counted from 1 January 2001 plus ms of day), ms
 * since 1970, civil dates and archive month indexes. UTC conversions are plain arithmetic. Local
 * conversions go through the calling thread's LocalDays, which caches the zone offset per day in
 * two 64-slot tables, one keyed by local day and one by UTC day. Days with a zone change nearby
 * fall back to the platform's calendar conversion. Current() must run before each use so that a TZ
 * change clears both tables.
 */
#include "calendar.h"

#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/thread.h"

namespace dvrdb {
namespace {

// Rounds toward negative infinity: FloorDiv(-1, kDayMs) is -1, so a time before midnight 1970
// falls on the previous day, where plain division would give 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Epoch day 11323 gives day number 1. Days before it clamp to 0, days past 0xFFFF clamp to 0xFFFF;
// the ms of day passes through unchanged.
void FromEpochDays(int64_t epochDays, int64_t msOfDay, uint16_t& day, int32_t& time) {
    int64_t d = epochDays - kEpochDayOf2001 + 1;
    if (d < 0) d = 0;
    if (d > 0xFFFF) d = 0xFFFF;
    day = static_cast<uint16_t>(d);
    time = static_cast<int32_t>(msOfDay);
}

} // namespace

int64_t DaysFromCivil(int y, int m, int d) { return platform::DaysFromCivil(y, m, d); }

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    // The shift puts the origin at 1 March of year 0, so the leap day ends each year; an era is
    // 400 years of 146097 days.
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March: doy 0 gives mp 0, day 1, month 3. mp 10 and 11 are January and
    // February of the following civil year, hence the +1 on the year.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

uint16_t DayNumberOf(unsigned year, unsigned month, unsigned day) {
    if (year < 2001) year = 2001;
    if (year > 2200) year = 2200;  // past the last day number already
    if (month == 0) month = 1;
    if (month > 12) month = 12;
    if (day == 0) day = 1;
    // Year 2200 already lies past day 0xFFFF, so the caps only bound the arithmetic and the result
    // saturates.
    if (day > 100000) day = 100000;
    const int64_t n = DaysFromCivil(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)) -
                      kEpochDayOf2001 + 1;
    return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

void DateOfDayNumber(int64_t dayNumber, int& year, int& month, int& day) {
    CivilFromDays(dayNumber - 1 + kEpochDayOf2001, year, month, day);
}

// Day 1, time 0 gives 11323 × 86400000 = 978307200000, midnight UTC at the start of 2001.
int64_t UtcInstantToEpochMs(uint16_t day, int32_t time) {
    return (static_cast<int64_t>(day) - 1 + kEpochDayOf2001) * kDayMs + time;
}

void EpochMsToUtcInstant(int64_t epochMs, uint16_t& day, int32_t& time) {
    // Floor division keeps the ms of day within 0..kDayMs-1 even for negative epochMs.
    int64_t days = FloorDiv(epochMs, kDayMs);
    FromEpochDays(days, epochMs - days * kDayMs, day, time);
}

int64_t LocalInstantToEpochMs(uint16_t day, int32_t time) {
    return LocalDays::Current().ToEpoch(InstantWallMs(day, time));
}

void EpochMsToLocalInstant(int64_t epochMs, uint16_t& day, int32_t& time) {
    WallMsToInstant(LocalDays::Current().ToLocal(epochMs), day, time);
}

void WallMsToInstant(int64_t wallMs, uint16_t& day, int32_t& time) {
    const int64_t days = FloorDiv(wallMs, kDayMs);
    FromEpochDays(days, wallMs - days * kDayMs, day, time);
}

// ---------------------------------------------------------------- LocalDays

namespace {

// Seconds east of UTC at an instant.
int64_t OffsetSecAt(int64_t epochSec) {
    const platform::CalendarTime t = platform::LocalFromEpochMs(epochSec * 1000);
    const int64_t local = platform::DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return local - epochSec;
}

// One offset for a whole day when it holds from two days before to two
// days after (no zone change near the day).
bool SteadyAround(int64_t daySec, int64_t& offsetSec) {
    offsetSec = OffsetSecAt(daySec - 2 * 86400);
    return OffsetSecAt(daySec + 43200) == offsetSec && OffsetSecAt(daySec + 3 * 86400) == offsetSec;
}

} // namespace

LocalDays& LocalDays::Current() {
    thread_local LocalDays* slot = nullptr;  // per thread (platform/thread.h)
    LocalDays& days = platform::ThreadOwned(slot);
    days.Check();
    return days;
}

void LocalDays::Check() {
    const char* tz = std::getenv("TZ");
    const bool sameTz = tz ? (m_haveTz && m_tz == tz) : !m_haveTz;
    // The clock is read every 64th call only; the zone files are looked at
    // again once a second.
    if (m_checked && sameTz && (++m_calls & 63) != 0) return;
    const int64_t now = platform::MonotonicMicros();
    if (m_checked && sameTz && now - m_checkedAt < 1000000) return;
    // Makes the C library read TZ again; both tables are then emptied because cached offsets may
    // belong to the old zone.
    tzset();
    m_checked = true;
    m_checkedAt = now;
    m_haveTz = tz != nullptr;
    m_tz = tz ? tz : "";
    for (Day& d : m_local) d = Day();
    for (Day& d : m_utc) d = Day();
}

// The offset of a day (local or UTC, as the table holds them), looked up
// once and kept.
LocalDays::Day& LocalDays::Lookup(Day* table, int64_t day) {
    // A day whose slot is taken evicts the old entry; the full day is compared, so a collision
    // never returns another day's offset.
    Day& d = table[static_cast<size_t>(day) & (kSlots - 1)];
    if (d.day != day) {
        int64_t offsetSec = 0;
        // The local table passes local days here as if they were UTC seconds; a window from two
        // days before to three days after still covers the whole day under any offset of less than
        // a day.
        d.steady = SteadyAround(day * 86400, offsetSec);
        d.offsetMs = offsetSec * 1000;
        d.day = day;
    }
    return d;
}

int64_t LocalDays::ToEpoch(int64_t localWallMs) {
    const int64_t day = FloorDiv(localWallMs, kDayMs);
    const Day& d = Lookup(m_local, day);
    // With an offset of +3600000, local 12:00 maps to 11:00 UTC.
    if (d.steady) return localWallMs - d.offsetMs;
    // Near a zone change: the rules of the C library (a skipped hour moves
    // forward, a repeated hour takes its first occurrence).
    const int64_t msOfDay = localWallMs - day * kDayMs;
    platform::CalendarTime t;
    CivilFromDays(day, t.year, t.month, t.day);
    // Splits the ms of day into fields so the library applies its own gap and overlap rules.
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    return platform::EpochMsFromLocal(t);
}

int64_t LocalDays::ToLocal(int64_t epochMs) {
    const Day& d = Lookup(m_utc, FloorDiv(epochMs, kDayMs));
    if (d.steady) return epochMs + d.offsetMs;
    const platform::CalendarTime t = platform::LocalFromEpochMs(epochMs);
    return DaysFromCivil(t.year, t.month, t.day) * kDayMs +
           ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.millisecond;
}

bool LocalDays::SteadyDay(int64_t epochMs, int64_t& dayStart, int64_t& offsetMs) {
    const int64_t day = FloorDiv(epochMs, kDayMs);
    const Day& d = Lookup(m_utc, day);
    dayStart = day * kDayMs;
    offsetMs = d.offsetMs;
    return d.steady;
}

// January 2001 gives 0 and February 2002 gives 13; months before 2001 are negative.
int MonthIndexOf(int64_t epochMs) {
    int64_t days = FloorDiv(epochMs, kDayMs);
    int y, m, d;
    CivilFromDays(days, y, m, d);
    return (y - 2001) * 12 + (m - 1);
}

int64_t MonthStartEpochMs(int monthIndex) {
    // Floor division makes negative indexes work: -1 gives December 2000.
    int y = 2001 + static_cast<int>(FloorDiv(monthIndex, 12));
    int m = static_cast<int>(monthIndex - FloorDiv(monthIndex, 12) * 12) + 1;
    return DaysFromCivil(y, m, 1) * kDayMs;
}

} // namespace dvrdb
