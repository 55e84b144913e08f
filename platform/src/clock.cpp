// Wall clock, calendar conversions and the monotonic clock. The local
// zone's offsets come from the system's half (zone.h); the calendar
// arithmetic is the same on every system.
#include "platform/clock.h"
#include "platform/thread.h"
#include "zone.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::mutex& ClockMutex() {
    static std::mutex m;
    return m;
}

std::function<int64_t()>& ClockOverride() {
    static std::function<int64_t()> f;
    return f;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Calendar time of a count of seconds since 1970-01-01 00:00:00 of a
// zone (UTC, or a local clock already shifted by its offset).
CalendarTime CalendarFromSeconds(int64_t sec, int ms) {
    const int64_t days = FloorDiv(sec, 86400);
    const int64_t secOfDay = sec - days * 86400;
    // Civil date of a day count (the inverse of DaysFromCivil).
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CalendarTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(secOfDay / 3600);
    t.minute = static_cast<int>(secOfDay / 60 % 60);
    t.second = static_cast<int>(secOfDay % 60);
    t.millisecond = ms;
    t.dayOfWeek = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    return t;
}

// Seconds since 1970 of calendar fields read on a clock without zone
// changes; fields beyond their ranges carry over into the next larger one.
int64_t SecondsFromFields(const CalendarTime& t) {
    const int64_t months = static_cast<int64_t>(t.year) * 12 + (t.month - 1);
    const int64_t year = FloorDiv(months, 12);
    const int month = static_cast<int>(months - year * 12) + 1;
    return DaysFromCivil(year, month, 1) * 86400 + (static_cast<int64_t>(t.day) - 1) * 86400 +
           static_cast<int64_t>(t.hour) * 3600 + static_cast<int64_t>(t.minute) * 60 + t.second;
}

} // namespace

int64_t NowEpochMs() {
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        if (ClockOverride()) return ClockOverride()();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SetClock(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(ClockMutex());
    ClockOverride() = std::move(clock);
}

CalendarTime LocalFromEpochMs(int64_t epochMs) {
    const int64_t sec = FloorDiv(epochMs, 1000);
    return CalendarFromSeconds(sec + detail::ZoneOffsetAt(sec), static_cast<int>(epochMs - sec * 1000));
}

CalendarTime UtcFromEpochMs(int64_t epochMs) {
    const int64_t sec = FloorDiv(epochMs, 1000);
    return CalendarFromSeconds(sec, static_cast<int>(epochMs - sec * 1000));
}

int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

namespace {

int64_t OffsetAt(int64_t epochSec) { return detail::ZoneOffsetAt(epochSec); }

// Local time to epoch seconds from the zone's offsets at instants: the C
// library's mktime looks at the zone file again on every call (a path
// lookup and a stat), which costs as much as a database read. Each thread
// keeps the offsets of the local days it met; the zone is looked at again
// once a second and whenever TZ changes, so a changed zone is still seen.
class LocalZone {
public:
    int64_t ToEpoch(int64_t localSec) {
        Refresh();
        const int64_t day = FloorDiv(localSec, 86400);
        DayOffset& slot = m_days[static_cast<size_t>(day) & (kSlots - 1)];
        if (!slot.known || slot.day != day) {
            slot.day = day;
            slot.known = true;
            // One offset for the whole day when it holds from two days
            // before to two days after (no zone change near the day).
            const int64_t before = OffsetAt(day * 86400 - 2 * 86400);
            slot.steady = OffsetAt(day * 86400 + 43200) == before && OffsetAt(day * 86400 + 3 * 86400) == before;
            slot.offset = before;
        }
        if (slot.steady) return localSec - slot.offset;
        return Resolve(localSec);
    }

private:
    static constexpr size_t kSlots = 64;
    struct DayOffset {
        int64_t day = 0, offset = 0;
        bool known = false, steady = false;
    };

    // Near a zone change: the offsets before and after it give the
    // candidates; a repeated hour takes its first occurrence and a skipped
    // hour moves forward by the change.
    static int64_t Resolve(int64_t localSec) {
        const int64_t before = OffsetAt(localSec - 36 * 3600), after = OffsetAt(localSec + 36 * 3600);
        const int64_t a = localSec - before, b = localSec - after;
        const bool aFits = a + OffsetAt(a) == localSec, bFits = b + OffsetAt(b) == localSec;
        if (aFits && bFits) return a < b ? a : b;
        if (aFits) return a;
        if (bFits) return b;
        return a;
    }

    void Refresh() {
        const char* tz = std::getenv("TZ");
        const bool sameTz = tz ? (m_haveTz && m_tz == tz) : !m_haveTz;
        // The clock is read every 64th call only: it costs as much as the rest.
        if (m_checked && sameTz && (++m_calls & 63) != 0) return;
        const int64_t now = MonotonicMicros();
        if (m_checked && sameTz && now - m_checkedAt < 1000000) return;
        detail::ReloadZone();
        m_checked = true;
        m_checkedAt = now;
        m_haveTz = tz != nullptr;
        m_tz = tz ? tz : "";
        for (DayOffset& d : m_days) d.known = false;
    }

    DayOffset m_days[kSlots];
    bool m_checked = false, m_haveTz = false;
    unsigned m_calls = 0;
    int64_t m_checkedAt = 0;
    std::string m_tz;
};

} // namespace

int64_t EpochMsFromLocal(const CalendarTime& t) {
    // Fields out of their ranges are carried over, as mktime does.
    thread_local LocalZone* slot = nullptr;
    LocalZone& zone = ThreadOwned(slot);
    return zone.ToEpoch(SecondsFromFields(t)) * 1000 + t.millisecond;
}

int64_t EpochMsFromUtc(const CalendarTime& t) { return SecondsFromFields(t) * 1000 + t.millisecond; }

int64_t MonotonicMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
