#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <climits>
#include <cstdint>

#include "guards.h"
#include "platform/clock.h"

namespace {

// The zone (an IANA name, given to the system under its own name) for the
// guard's life; the real clock afterwards.
struct TzGuard {
    explicit TzGuard(const char* tz) : env("TZ", std::string(tz)) {}
    ~TzGuard() { platform::SetClock(nullptr); }
    testsupport::EnvGuard env;
};

} // namespace

TEST(Clock, SetClockDrivesLocalTimeWithMilliseconds) {
    TzGuard tz("UTC");
    platform::CalendarTime t;
    t.year = 2012; t.month = 2; t.day = 1; t.hour = 9; t.minute = 5; t.second = 3; t.millisecond = 7;
    const int64_t ms = platform::EpochMsFromLocal(t);
    platform::SetClock([ms] { return ms; });
    platform::CalendarTime now = platform::LocalNow();
    EXPECT_EQ(now.year, 2012);
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.hour, 9);
    EXPECT_EQ(now.minute, 5);
    EXPECT_EQ(now.second, 3);
    EXPECT_EQ(now.millisecond, 7);
    EXPECT_EQ(now.dayOfWeek, 3);  // a Wednesday
    platform::SetClock(nullptr);
    EXPECT_GT(platform::NowEpochMs(), ms);
}

TEST(Clock, LocalAndUtcDifferByZoneAndNegativeMsFloor) {
    TzGuard tz("Europe/Berlin");
    platform::CalendarTime t;
    t.year = 2024; t.month = 7; t.day = 1; t.hour = 12;
    const int64_t local = platform::EpochMsFromLocal(t);
    EXPECT_EQ(platform::EpochMsFromUtc(t) - local, 2 * 3600 * 1000);  // summer time
    platform::CalendarTime u = platform::UtcFromEpochMs(-1);  // one ms before the epoch
    EXPECT_EQ(u.year, 1969);
    EXPECT_EQ(u.second, 59);
    EXPECT_EQ(u.millisecond, 999);
}

// Local calendar times of a whole year in zones with summer time, half-hour
// offsets, half-hour changes, changes at midnight and changes a month
// apart, against the instants whose local time they are (searched over every
// quarter of an hour of offset).
TEST(Clock, LocalTimesResolveLikeTheirZoneAllYear) {
    const char* zones[] = {"UTC", "Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "Asia/Kolkata",
                           "America/Santiago", "Africa/Casablanca", "Pacific/Chatham"};
    // The local time of an instant, and its offset, as the system's zone
    // rules give them (broken down by the platform, which takes only the
    // offset from the system).
    struct Local {
        int tm_year, tm_mon, tm_mday, tm_hour, tm_min, tm_sec;
        int64_t tm_gmtoff;
    };
    auto localOf = [](int64_t epochSec) {
        const platform::CalendarTime c = platform::LocalFromEpochMs(epochSec * 1000);
        const platform::CalendarTime u = platform::UtcFromEpochMs(epochSec * 1000);
        Local l{c.year - 1900, c.month - 1, c.day, c.hour, c.minute, c.second, 0};
        l.tm_gmtoff = (platform::DaysFromCivil(c.year, c.month, c.day) - platform::DaysFromCivil(u.year, u.month, u.day)) *
                          86400 +
                      (c.hour - u.hour) * 3600 + (c.minute - u.minute) * 60 + (c.second - u.second);
        return l;
    };
    for (const char* zone : zones) {
        TzGuard tz(zone);
        const int64_t yearStart = 1767225600;  // 2026-01-01 00:00:00 UTC
        for (int64_t h = 0; h < 366 * 24; ++h) {
            // Every hour at 17 min 29 s, and every 5 minutes of the hours
            // whose offset differs from the hour before.
            const bool change = localOf(yearStart + h * 3600).tm_gmtoff != localOf(yearStart + (h - 1) * 3600).tm_gmtoff;
            for (int m = change ? -120 : 17; m < (change ? 120 : 18); m += change ? 5 : 1) {
                const Local want = localOf(yearStart + h * 3600 + m * 60 + 29);
                platform::CalendarTime t;
                t.year = want.tm_year + 1900; t.month = want.tm_mon + 1; t.day = want.tm_mday;
                t.hour = want.tm_hour; t.minute = want.tm_min; t.second = want.tm_sec; t.millisecond = 250;
                // Every instant that shows this local time; the first one is the answer.
                const int64_t asUtc = platform::EpochMsFromUtc(t) / 1000;
                int64_t first = INT64_MAX;
                for (int64_t q = -15 * 4; q <= 15 * 4; ++q) {
                    const int64_t e = asUtc + q * 900;
                    const Local got = localOf(e);
                    if (got.tm_hour == want.tm_hour && got.tm_min == want.tm_min && got.tm_mday == want.tm_mday &&
                        got.tm_mon == want.tm_mon && got.tm_year == want.tm_year && e < first)
                        first = e;
                }
                ASSERT_NE(first, INT64_MAX);
                ASSERT_EQ(platform::EpochMsFromLocal(t), first * 1000 + 250)
                    << zone << " " << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
            }
        }
        // A skipped hour moves forward by the change: 2026-03-29 02:30 in Berlin is 03:30 summer time.
        if (std::string(zone) == "Europe/Berlin") {
            platform::CalendarTime t;
            t.year = 2026; t.month = 3; t.day = 29; t.hour = 2; t.minute = 30;
            EXPECT_EQ(platform::EpochMsFromLocal(t), (1774747800LL) * 1000);  // 01:30 UTC
        }
        // Fields out of range are carried over: 31 February is 3 March.
        platform::CalendarTime odd;
        odd.year = 2026; odd.month = 2; odd.day = 31; odd.hour = 25; odd.minute = 61;
        platform::CalendarTime plain;
        plain.year = 2026; plain.month = 3; plain.day = 4; plain.hour = 2; plain.minute = 1;
        EXPECT_EQ(platform::EpochMsFromLocal(odd), platform::EpochMsFromLocal(plain)) << zone;
    }
}

// A change of TZ is seen at the next conversion.
TEST(Clock, ChangedZoneSeenAtOnce) {
    platform::CalendarTime t;
    t.year = 2024; t.month = 1; t.day = 10; t.hour = 12;
    int64_t utc, berlin;
    {
        TzGuard tz("UTC");
        utc = platform::EpochMsFromLocal(t);
    }
    {
        TzGuard tz("Europe/Berlin");
        berlin = platform::EpochMsFromLocal(t);
    }
    EXPECT_EQ(utc - berlin, 3600 * 1000);
}

TEST(Clock, MonotonicNeverGoesBack) {
    int64_t a = platform::MonotonicMicros();
    platform::SleepMs(2);
    EXPECT_GE(platform::MonotonicMicros() - a, 1000);
}

// The calendar of instants, worked out by hand: leap days, century years,
// before 1970, far ahead.
TEST(Clock, UtcCalendarOfKnownInstants) {
    struct Case { int64_t sec; int y, mo, d, h, mi, s, dow; };
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4},
        {951782400, 2000, 2, 29, 0, 0, 0, 2},
        {951868799, 2000, 2, 29, 23, 59, 59, 2},
        {4107542400, 2100, 3, 1, 0, 0, 0, 1},
        {-86400, 1969, 12, 31, 0, 0, 0, 3},
        {-2208988800, 1900, 1, 1, 0, 0, 0, 1},
        {1774747800, 2026, 3, 29, 1, 30, 0, 0},
    };
    for (const Case& c : cases) {
        const platform::CalendarTime t = platform::UtcFromEpochMs(c.sec * 1000);
        EXPECT_EQ(t.year, c.y) << c.sec;
        EXPECT_EQ(t.month, c.mo) << c.sec;
        EXPECT_EQ(t.day, c.d) << c.sec;
        EXPECT_EQ(t.hour, c.h) << c.sec;
        EXPECT_EQ(t.minute, c.mi) << c.sec;
        EXPECT_EQ(t.second, c.s) << c.sec;
        EXPECT_EQ(t.dayOfWeek, c.dow) << c.sec;
        EXPECT_EQ(platform::EpochMsFromUtc(t), c.sec * 1000) << c.sec;
    }
}
