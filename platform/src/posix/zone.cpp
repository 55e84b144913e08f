// The local zone through the C library (TZ, else /etc/localtime).
#include "../zone.h"

#include <ctime>

namespace platform {
namespace detail {

int64_t ZoneOffsetAt(int64_t epochSec) {
    const time_t tt = static_cast<time_t>(epochSec);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return 0;
    return tm.tm_gmtoff;
}

void ReloadZone() { tzset(); }

} // namespace detail
} // namespace platform
