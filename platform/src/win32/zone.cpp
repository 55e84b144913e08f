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
#include <map>
#include <mutex>
#include <string>

namespace platform {
namespace detail {
namespace {

struct Zone {
    std::mutex mutex;
    bool loaded = false;
    std::string setting;  // TZ when loaded
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    std::map<int, TIME_ZONE_INFORMATION> years;  // the zone's rules of each year met
};

Zone& TheZone() {
    static Zone z;
    return z;
}

std::string Setting() {
    const char* tz = std::getenv("TZ");
    return tz ? std::string(tz) : std::string();
}

// The zone TZ names, else the system's.
void Load(Zone& z, const std::string& setting) {
    z.setting = setting;
    z.loaded = true;
    z.years.clear();
    if (!setting.empty()) {
        const std::wstring key = Widen(setting);
        DYNAMIC_TIME_ZONE_INFORMATION d{};
        for (DWORD i = 0; ::EnumDynamicTimeZoneInformation(i, &d) == ERROR_SUCCESS; ++i) {
            if (::_wcsicmp(d.TimeZoneKeyName, key.c_str()) == 0) {
                z.info = d;
                return;
            }
        }
    }
    ::GetDynamicTimeZoneInformation(&z.info);
}

} // namespace

int64_t ZoneOffsetAt(int64_t epochSec) {
    Zone& z = TheZone();
    std::lock_guard<std::mutex> lock(z.mutex);
    const std::string setting = Setting();
    if (!z.loaded || setting != z.setting) Load(z, setting);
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

void ReloadZone() {
    Zone& z = TheZone();
    std::lock_guard<std::mutex> lock(z.mutex);
    Load(z, Setting());
}

} // namespace detail
} // namespace platform
