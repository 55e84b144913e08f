/*
 * Converts between the archive's Instant (a day number plus milliseconds within that day) and
 * calendar dates, epoch milliseconds and system time, using the archive library's day and epoch
 * routines. It also picks the time per point of each screen and formats offsets from UTC,
 * including the offset of a wall time repeated at a clock change.
 */
#include "data/instant.h"
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>

// The calendar is the archive library's, so both count days alike.
uint16_t DayNumber(unsigned dayOfMonth, unsigned month, unsigned year) {
    // Only the low 16 bits of the year are passed on.
    return dbDayNumber(year & 0xFFFF, month, dayOfMonth);
}

Instant InstantFromLocalTime(const DbSystemTime& t) {
    Instant i;
    i.day = DayNumber(t.wDay, t.wMonth, t.wYear);
    // A time of 01:02:03.004 gives 4 + 1000 * (3 + 120 + 3600) = 3723004 ms.
    i.time = t.wMilliseconds + 1000 * (t.wSecond + 60 * t.wMinute + 3600 * t.wHour);
    return i;
}

DbSystemTime ToSystemTime(const platform::CalendarTime& t) {
    DbSystemTime st{};
    st.wYear = static_cast<uint16_t>(t.year);
    st.wMonth = static_cast<uint16_t>(t.month);
    st.wDayOfWeek = static_cast<uint16_t>(t.dayOfWeek);
    st.wDay = static_cast<uint16_t>(t.day);
    st.wHour = static_cast<uint16_t>(t.hour);
    st.wMinute = static_cast<uint16_t>(t.minute);
    st.wSecond = static_cast<uint16_t>(t.second);
    st.wMilliseconds = static_cast<uint16_t>(t.millisecond);
    return st;
}

DateParts Decompose(const Instant& instant) {
    long n = instant.day;
    long time = instant.time;
    // A time up to one day out of range is carried into the day; for example, day 10 with 86400500
    // ms becomes day 11 with 500 ms.
    if (time >= 86400000) {
        time -= 86400000;
        n += 1;
    } else if (time < 0) {
        time += 86400000;
        n -= 1;
    }
    // Outside one day either side the input breaks the contract; clamp so
    // the result is still a valid time of day.
    if (time < 0 || time >= 86400000) time = ((time % 86400000) + 86400000) % 86400000;
    if (n < 0) n = 0;
    DateParts p;
    // With 3723004 ms the parts are hour 1, minute 2, second 3 and ms 4.
    p.hour = static_cast<uint8_t>(time / 3600000);
    p.minute = static_cast<uint8_t>((time % 3600000) / 60000);
    p.second = static_cast<uint8_t>((time % 60000) / 1000);
    p.ms = static_cast<uint16_t>(time % 1000);
    int32_t year, month, day;
    dbDayNumberToDate(static_cast<int32_t>(n), &year, &month, &day);
    p.year = static_cast<uint16_t>(year);
    p.month = static_cast<uint8_t>(month);
    p.day = static_cast<uint8_t>(day);
    return p;
}

Instant FromMs(int64_t ms) {
    Instant at;
    // The input is clamped to the span from 0 to the last millisecond of day 65535, so the day
    // always fits in 16 bits.
    if (ms < 0) ms = 0;
    const int64_t last = 65535 * kDayMs + kDayMs - 1;
    if (ms > last) ms = last;
    at.day = static_cast<uint16_t>(ms / kDayMs);
    at.time = static_cast<int32_t>(ms % kDayMs);
    return at;
}

int64_t PeriodForScreen(int index, int points, bool live, int64_t current) {
    if (points < 1) points = 1;
    // A live screen uses the archive period four places further on, so live screen 0 takes case 4.
    const int a = live ? index + 4 : index;  // the archive index of the screen
    if (index < 0 || (live && index >= kLiveScreens) || (!live && index >= kArchiveScreens)) return current;
    switch (a) {
    // The division happens before the multiplication; for example, 100 points give 600 * 44640 =
    // 26784000.
    case 0: return static_cast<int64_t>(60000 / points) * 44640;
    case 1: return 604800000LL / points;
    case 2: return 86400000LL / points;
    case 3: return 57600000LL / points;
    case 4: return 28800000LL / points;
    case 5: return 3600000LL / points;
    case 6: return static_cast<int64_t>(1800000.0 / points);
    // From case 7 onward the period is fixed and does not depend on the number of points.
    case 7: return 10000;
    case 8: return 5000;
    case 9: return 1000;
    case 10: return 250;
    case 11: return 100;
    case 12: return 40;
    default: return current;
    }
}

int64_t EpochMsOf(const Instant& at, bool utc) { return dbInstantToEpochMs(at.day, at.time, utc ? 1 : 0); }

int64_t EpochMsNaming(const Instant& at, int64_t known, bool utc) {
    // Returns known when converting it back gives the same Instant as at; otherwise at is
    // converted afresh.
    return ToMs(InstantOfEpochMs(known, utc)) == ToMs(at) ? known : EpochMsOf(at, utc);
}

Instant InstantOfEpochMs(int64_t epochMs, bool utc) {
    Instant at;
    dbEpochMsToInstant(epochMs, utc ? 1 : 0, &at.day, &at.time);
    return at;
}

namespace {

// "+hh" or "+hh:mm" of an offset in ms.
std::string OffsetText(int64_t offsetMs, bool minutesAlways) {
    // The sign comes from offsetMs and the magnitude is in whole minutes. For example, -5400000
    // gives "-01:30", and 3600000 without minutesAlways gives "+01".
    const int64_t minutes = std::llabs(offsetMs) / 60000;
    char buf[16];
    if (minutesAlways || minutes % 60)
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", offsetMs < 0 ? '-' : '+', int(minutes / 60), int(minutes % 60));
    else std::snprintf(buf, sizeof buf, "%c%02d", offsetMs < 0 ? '-' : '+', int(minutes / 60));
    return buf;
}

} // namespace

std::string RepeatedHourOffset(int64_t epochMs, bool utc) {
    if (utc) return {};
    const int64_t offset = dbLocalOffsetMs(epochMs);
    const int64_t wall = epochMs + offset;
    // The wall time occurs twice when another offset, in force near it,
    // maps the same wall time to an instant where that offset holds.
    for (int64_t near : {epochMs - 3 * 3600000LL, epochMs + 3 * 3600000LL}) {
        const int64_t other = dbLocalOffsetMs(near);
        if (other != offset && dbLocalOffsetMs(wall - other) == other) return OffsetText(offset, false);
    }
    return {};
}

// Minutes are always shown, so UTC reads "+00:00".
std::string ZoneOffsetText(int64_t epochMs, bool utc) { return OffsetText(utc ? 0 : dbLocalOffsetMs(epochMs), true); }
