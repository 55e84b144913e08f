// Wall clock, calendar conversions and the monotonic clock.
#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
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

CalendarTime FromTm(const std::tm& tm, int ms) {
    CalendarTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = ms;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

std::tm ToTm(const CalendarTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return tm;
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
    int64_t sec = FloorDiv(epochMs, 1000);
    int ms = static_cast<int>(epochMs - sec * 1000);
    time_t tt = static_cast<time_t>(sec);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return FromTm(tm, ms);
}

CalendarTime UtcFromEpochMs(int64_t epochMs) {
    int64_t sec = FloorDiv(epochMs, 1000);
    int ms = static_cast<int>(epochMs - sec * 1000);
    time_t tt = static_cast<time_t>(sec);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return FromTm(tm, ms);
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

// Seconds east of UTC at an instant.
int64_t OffsetAt(int64_t epochSec) {
    const time_t tt = static_cast<time_t>(epochSec);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return 0;
    return tm.tm_gmtoff;
}

// Local time to epoch seconds without mktime: glibc's mktime looks at the
// zone file again on every call (a path lookup and a stat), which costs as
// much as a database read; localtime_r does not. Each thread keeps the
// offsets of the local days it met; the zone is looked at again (tzset)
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
        tzset();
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
    const bool plain = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 && t.hour < 24 &&
                       t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60;
    if (!plain) {
        // Fields out of their ranges are carried over as mktime does.
        std::tm tm = ToTm(t);
        time_t tt = mktime(&tm);
        return static_cast<int64_t>(tt) * 1000 + t.millisecond;
    }
    thread_local LocalZone zone;
    const int64_t local = DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return zone.ToEpoch(local) * 1000 + t.millisecond;
}

int64_t EpochMsFromUtc(const CalendarTime& t) {
    std::tm tm = ToTm(t);
    tm.tm_isdst = 0;
    time_t tt = timegm(&tm);
    return static_cast<int64_t>(tt) * 1000 + t.millisecond;
}

int64_t MonotonicMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
