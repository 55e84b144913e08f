/*
 * Checks the instant form the database uses: a 16-bit day number with 1 January 2001 as day 1 and
 * 31 December 2000 as day 0, plus milliseconds since midnight. dbConvertDateTimeToUAPformat and
 * dbDayNumber build that form from calendar fields. dbAddMsToDateTime moves it and stops at day 0
 * and day 0xFFFF, and dbDateTimeToMs flattens it so that moves compare as plain differences. The
 * dvrdb epoch conversions are checked across Berlin's daylight-saving changes, and every day
 * number is checked against the platform's UTC calendar. Tz holds a TZ value for one test's scope.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "calendar.h"
#include "dvrdb.h"
#include "platform/clock.h"
#include "system.h"

namespace {

// Sets TZ while alive and calls SetEnv with nullptr in its destructor, so the zone ends with the
// scope even when an assertion returns early.
struct Tz {
    explicit Tz(const char* tz) { testsupport::SetEnv("TZ", tz); }
    ~Tz() { testsupport::SetEnv("TZ", nullptr); }
};

// Every argument is narrowed to uint16_t, so values above 65535 would wrap. Time fields that are
// left out default to midnight.
DbSystemTime St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    DbSystemTime st{};
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(mo);
    st.wDay = static_cast<uint16_t>(d);
    st.wHour = static_cast<uint16_t>(h);
    st.wMinute = static_cast<uint16_t>(mi);
    st.wSecond = static_cast<uint16_t>(s);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    return st;
}

} // namespace

TEST(InstantArithmetic, ConvertDates) {
    struct Case { DbSystemTime st; uint16_t day; int32_t time; };
    // 2004-01-01 is 3*365+1 = 1096, and 1 March adds 31+29 = 60 to give 1156. 13:45:07.250 is
    // 46800000+2700000+7250 = 49507250 ms.
    const Case cases[] = {
        {St(2001, 1, 1), 1, 0},
        {St(2004, 1, 1), 1096, 0},
        {St(2004, 3, 1), 1156, 0},          // 2004 is a leap year
        {St(2004, 2, 29, 23, 59, 59, 999), 1155, 86399999},
        {St(2003, 3, 1), 790, 0},           // 2003 is not
        {St(2001, 12, 31, 12), 365, 43200000},
        {St(2026, 12, 11, 13, 45, 7, 250), 9476, 49507250},
    };
    for (const Case& c : cases) {
        uint16_t day = 0;
        // Starting at -1 rather than 0 makes the midnight cases fail if the call leaves time
        // unset.
        int32_t time = -1;
        dbConvertDateTimeToUAPformat(c.st, &day, &time);
        EXPECT_EQ(day, c.day) << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay;
        EXPECT_EQ(time, c.time);
    }
}

TEST(InstantArithmetic, AddMsAcrossDayMonthAndYearEnds) {
    struct Case { uint16_t day; int32_t time; int64_t ms; uint16_t day2; int32_t time2; };
    // Day 5 at 1000 ms minus 3 days and 1500 ms lands on day 2 at -500, which borrows a day and
    // gives day 1 at 86399500.
    const Case cases[] = {
        {1, 86399999, 1, 2, 0},                        // midnight forwards
        {2, 0, -1, 1, 86399999},                       // and backwards
        {1096, 0, -1, 1095, 86399999},                 // year end 2003/2004
        {1155, 86399500, 500, 1156, 0},                // 29 Feb 2004 -> 1 Mar
        {790, 0, -1, 789, 86399999},                   // 1 Mar 2003 -> 28 Feb
        {100, 3600000, 365LL * 86400000 * 20, 7400, 3600000},    // twenty years on
        {7400, 3600000, -365LL * 86400000 * 20, 100, 3600000},   // and back
        {5, 1000, 86400000LL * 3 + 500, 8, 1500},
        {5, 1000, -86400000LL * 3 - 1500, 1, 86399500},
    };
    for (const Case& c : cases) {
        uint16_t d = c.day;
        int32_t t = c.time;
        dbAddMsToDateTime(&d, &t, c.ms);
        EXPECT_EQ(d, c.day2) << c.day << " " << c.time << " " << c.ms;
        EXPECT_EQ(t, c.time2);
        // Both functions must share one linear scale, (day-1)*86400000+time, so the flattened
        // difference equals the move.
        EXPECT_EQ(dbDateTimeToMs(d, t) - dbDateTimeToMs(c.day, c.time), c.ms);
    }
    EXPECT_EQ(dbDateTimeToMs(1, 0), 0);
    EXPECT_EQ(dbDateTimeToMs(2, 5), 86400005);
    EXPECT_LT(dbDateTimeToMs(1, 86399999), dbDateTimeToMs(2, 0));
    // Null outputs must be accepted; the test only requires that the call returns.
    dbAddMsToDateTime(nullptr, nullptr, 5);
}

TEST(InstantArithmetic, LocalInstantsAcrossDaylightSaving) {
    Tz tz("Europe/Berlin");
    uint16_t day;
    int32_t time;
    // 29 March 2026: 02:00 local does not exist, the clocks jump to 03:00.
    dbConvertDateTimeToUAPformat(St(2026, 3, 29, 2, 30), &day, &time);
    // 02:30 does not exist that day, so it must resolve to the same instant as 03:30 CEST, which
    // is 01:30 UTC.
    const int64_t skipped = dvrdb::LocalInstantToEpochMs(day, time);
    dbConvertDateTimeToUAPformat(St(2026, 3, 29, 3, 30), &day, &time);
    EXPECT_EQ(skipped, dvrdb::LocalInstantToEpochMs(day, time));  // reads as 03:30 CEST
    EXPECT_EQ(skipped, dvrdb::UtcInstantToEpochMs(day, 1 * 3600000 + 1800000));
    // 25 October 2026: 02:30 local happens twice; the first (CEST) is taken.
    dbConvertDateTimeToUAPformat(St(2026, 10, 25, 2, 30), &day, &time);
    const int64_t repeated = dvrdb::LocalInstantToEpochMs(day, time);
    // CEST is UTC+2, so the first 02:30 is 00:30 UTC.
    EXPECT_EQ(repeated, dvrdb::UtcInstantToEpochMs(day, 30 * 60000));  // 00:30 UTC
    // And back: epoch to local instant.
    uint16_t d2;
    int32_t t2;
    // 01:30 UTC is 02:30 CET, so the way back gives the same local day and time as the earlier
    // instant an hour before.
    dvrdb::EpochMsToLocalInstant(repeated + 3600000, d2, t2);  // the second 02:30 (CET)
    EXPECT_EQ(d2, day);
    EXPECT_EQ(t2, 2 * 3600000 + 1800000);
}

TEST(InstantArithmetic, MonthIndexes) {
    // Months count from January 2001 as 0. Index 11 is December 2001 (31 days), 37 is February
    // 2004 (29 days) and 310 is November 2026.
    EXPECT_EQ(dvrdb::MonthIndexOf(dvrdb::MonthStartEpochMs(0)), 0);
    EXPECT_EQ(dvrdb::MonthIndexOf(dvrdb::MonthStartEpochMs(311) - 1), 310);
    EXPECT_EQ(dvrdb::MonthStartEpochMs(12) - dvrdb::MonthStartEpochMs(11), 31LL * 86400000);
    EXPECT_EQ(dvrdb::MonthStartEpochMs(38) - dvrdb::MonthStartEpochMs(37), 29LL * 86400000);  // Feb 2004
}

TEST(InstantArithmetic, MovesBeyondTheDayNumbersStopAtTheirEnds) {
    struct Case { uint16_t day; int32_t time; int64_t ms; uint16_t day2; int32_t time2; };
    // A move stops at the range ends, day 0 at 0 ms and day 0xFFFF at 86399999. This holds even
    // from a time far outside one day or with INT64 extremes, where a plain sum would overflow.
    // 70000 days past day 100 ends at the top, and 200 days before it ends at the bottom.
    const Case cases[] = {
        {1, 0, INT64_MAX, 0xFFFF, 86399999},
        {1, 0, INT64_MIN, 0, 0},
        {0xFFFF, 2147483647, INT64_MAX, 0xFFFF, 86399999},
        {0, -2147483647 - 1, INT64_MIN, 0, 0},
        {0xFFFF, 86399999, 1, 0xFFFF, 86399999},
        {0, 0, -1, 0, 0},
        {100, 0, 86400000LL * 70000, 0xFFFF, 86399999},
        {100, 0, -86400000LL * 200, 0, 0},
        {0xFFFE, 86399999, 1, 0xFFFF, 0},  // still inside: an ordinary move
    };
    for (const Case& c : cases) {
        uint16_t d = c.day;
        int32_t t = c.time;
        dbAddMsToDateTime(&d, &t, c.ms);
        EXPECT_EQ(d, c.day2) << c.day << " " << c.time << " " << c.ms;
        EXPECT_EQ(t, c.time2) << c.day << " " << c.time << " " << c.ms;
    }
}

TEST(InstantArithmetic, ConvertTakesFieldsBeyondTheirRangeAtTheirHighest) {
    uint16_t day = 0;
    int32_t time = -1;
    // Fields above their range take their highest value instead of carrying. Hour 65535 acts as
    // 23, minute and second 60 as 59, millisecond 1000 as 999, and year 65535 gives the last day
    // number.
    dbConvertDateTimeToUAPformat(St(2026, 12, 11, 65535), &day, &time);
    EXPECT_EQ(day, 9476);
    EXPECT_EQ(time, 23 * 3600000);
    dbConvertDateTimeToUAPformat(St(65535, 65535, 65535, 65535, 65535, 65535, 65535), &day, &time);
    EXPECT_EQ(day, 0xFFFF);
    EXPECT_EQ(time, 86399999);
    dbConvertDateTimeToUAPformat(St(2026, 12, 11, 0, 60, 60, 1000), &day, &time);
    EXPECT_EQ(time, 59 * 60000 + 59 * 1000 + 999);
}

TEST(Calendar, GregorianWithYearsBefore2001TakenAs2001) {
    struct Case { unsigned y, mo, d; uint16_t day; };
    // 2000-03-01 reads as 2001-03-01, which is 31+28+1 = 60. 2003-02-31 is 731+31+30 = 792, that
    // is 3 March. 2005-13-01 is taken as 2005-12-01, which is 1462+334 = 1796.
    const Case cases[] = {
        {2001, 1, 1, 1},
        {2004, 3, 1, 1156},
        {2100, 2, 28, 36218},
        {2100, 3, 1, 36219},     // 2100 is no leap year
        {2000, 3, 1, 60},        // before 2001: the same date in 2001
        {1999, 6, 5, 156},
        {0, 0, 0, 1},            // month 0 as 1, day 0 as 1
        {2005, 13, 1, 1796},     // month 13 as 12
        {2003, 2, 31, 792},      // runs on into March
        {2179, 12, 31, 65378},
        {2180, 6, 5, 0xFFFF},    // the last day number
        {2180, 6, 6, 0xFFFF},    // and beyond it
        {4000000000u, 1, 1, 0xFFFF},
        {2001, 1, 4000000000u, 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dbDayNumber(c.y, c.mo, c.d), c.day) << c.y << "-" << c.mo << "-" << c.d;
        // Only values that fit uint16_t go through St, whose narrowing would otherwise wrap them.
        if (c.y <= 0xFFFF && c.mo <= 0xFFFF && c.d <= 0xFFFF) {
            uint16_t day = 0;
            int32_t time;
            dbConvertDateTimeToUAPformat(St(static_cast<int>(c.y), static_cast<int>(c.mo), static_cast<int>(c.d)), &day, &time);
            EXPECT_EQ(day, c.day) << c.y << "-" << c.mo << "-" << c.d;
        }
    }
    // Every day number has its date, the date its day number, and both
    // agree with the system's calendar.
    for (int32_t n = 0; n <= 0xFFFF; ++n) {
        int32_t y, m, d;
        dbDayNumberToDate(n, &y, &m, &d);
        const platform::CalendarTime ref = platform::UtcFromEpochMs(dvrdb::UtcInstantToEpochMs(static_cast<uint16_t>(n), 0));
        ASSERT_EQ(y * 10000 + m * 100 + d, ref.year * 10000 + ref.month * 100 + ref.day) << n;
        // Years before 2001 are taken as 2001, so day 0's date (2000-12-31) maps to 2001-12-31
        // (365) and not back to 0.
        if (n > 0) {
            ASSERT_EQ(dbDayNumber(static_cast<uint32_t>(y), static_cast<uint32_t>(m), static_cast<uint32_t>(d)), n);
        }
    }
    int32_t y, m, d;
    dbDayNumberToDate(0, &y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20001231);
}
