// The local zone from the system's zone rules (dynamic, per year): the
// system's zone, or the zone whose key name TZ holds ("W. Europe Standard
// Time"), so a program and the programs it starts can run in a zone of
// their own.
#include "../zone.h"
#include "handle.h"
#include "text.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace detail {
namespace {

// An SRW lock: taken in user mode (a pthread mutex may go to the kernel).
struct ZoneLock {
    explicit ZoneLock(SRWLOCK& l) : lock(l) { ::AcquireSRWLockExclusive(&lock); }
    ~ZoneLock() { ::ReleaseSRWLockExclusive(&lock); }
    SRWLOCK& lock;
};

struct Zone {
    SRWLOCK mutex = SRWLOCK_INIT;
    bool loaded = false;
    std::string setting;  // TZ when loaded
    ULONGLONG systemReadAt = 0;  // when the system's zone was last read (ms since boot)
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    std::map<int, TIME_ZONE_INFORMATION> years;  // the zone's rules of each year met
    // Spans of one offset found so far: start -> (end, offset), epoch
    // seconds, so that most instants need no system call.
    std::map<int64_t, std::pair<int64_t, int64_t>> spans;
};

Zone& TheZone() {
    static Zone z;
    return z;
}

std::string Setting() {
    const char* tz = std::getenv("TZ");
    return tz ? std::string(tz) : std::string();
}

// The system's zones, enumerated once: reading them walks the registry.
const std::vector<DYNAMIC_TIME_ZONE_INFORMATION>& SystemZones() {
    static const std::vector<DYNAMIC_TIME_ZONE_INFORMATION> zones = [] {
        std::vector<DYNAMIC_TIME_ZONE_INFORMATION> all;
        DYNAMIC_TIME_ZONE_INFORMATION d{};
        for (DWORD i = 0; ::EnumDynamicTimeZoneInformation(i, &d) == ERROR_SUCCESS; ++i) all.push_back(d);
        return all;
    }();
    return zones;
}

// The zone TZ names, else the system's.
void Load(Zone& z, const std::string& setting) {
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    bool found = false;
    if (!setting.empty()) {
        const std::wstring key = Widen(setting);
        for (const DYNAMIC_TIME_ZONE_INFORMATION& d : SystemZones()) {
            if (::_wcsicmp(d.TimeZoneKeyName, key.c_str()) == 0) {
                info = d;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        // The system's zone, read again at most every ten seconds: a
        // change of it is rare, and reading it is slow under Wine.
        const ULONGLONG now = ::GetTickCount64();
        if (z.loaded && z.setting.empty() && setting.empty() && now - z.systemReadAt < 10000) return;
        ::GetDynamicTimeZoneInformation(&info);
        z.systemReadAt = now;
    }
    // Cached answers stay while the zone is the same one.
    if (z.loaded && std::memcmp(&info, &z.info, sizeof info) == 0 && z.setting == setting) return;
    z.setting = setting;
    z.loaded = true;
    z.info = info;
    z.years.clear();
    z.spans.clear();
}

// The offset at an instant as the system's rules give it.
int64_t SystemOffset(Zone& z, int64_t epochSec) {
    // The system's calendar starts in 1601; earlier instants take its offset.
    const int64_t first = -11644473600LL + 86400 * 366;
    if (epochSec < first) epochSec = first;
    const FILETIME ft = FileTimeOf(epochSec);
    SYSTEMTIME utc, local;
    if (!::FileTimeToSystemTime(&ft, &utc)) return 0;
    // The rules of the instant's year (zones change their rules over the
    // years), then the conversion under them.
    auto year = z.years.find(utc.wYear);
    if (year == z.years.end()) {
        TIME_ZONE_INFORMATION tzi{};
        if (!::GetTimeZoneInformationForYear(utc.wYear, &z.info, &tzi)) return 0;
        year = z.years.emplace(utc.wYear, tzi).first;
    }
    if (!::SystemTimeToTzSpecificLocalTime(&year->second, &utc, &local)) return 0;
    FILETIME lft;
    if (!::SystemTimeToFileTime(&local, &lft)) return 0;
    return EpochSecondsOf(lft) - epochSec;
}

} // namespace

int64_t ZoneOffsetAt(int64_t epochSec) {
    Zone& z = TheZone();
    ZoneLock lock(z.mutex);
    const std::string setting = Setting();
    if (!z.loaded || setting != z.setting) Load(z, setting);
    auto known = z.spans.upper_bound(epochSec);
    if (known != z.spans.begin()) {
        --known;
        if (epochSec < known->second.first) return known->second.second;
    }
    // The whole day around the instant has one offset when its ends agree
    // (zones change at most a few times a year, never twice in a day);
    // otherwise the change is sought to the second.
    const int64_t day = epochSec - ((epochSec % 86400) + 86400) % 86400;
    const int64_t a = SystemOffset(z, day), b = SystemOffset(z, day + 86400);
    int64_t start = day, end = day + 86400, offset = a;
    if (a != b) {
        int64_t lo = day, hi = day + 86400;  // offset a at lo, b at hi
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            (SystemOffset(z, mid) == a ? lo : hi) = mid;
        }
        if (epochSec < hi) {
            end = hi;
        } else {
            start = hi;
            offset = b;
        }
    }
    if (z.spans.size() > 4096) z.spans.clear();
    z.spans[start] = {end, offset};
    return offset;
}

void ReloadZone() {
    Zone& z = TheZone();
    ZoneLock lock(z.mutex);
    Load(z, Setting());
}

} // namespace detail
} // namespace platform
