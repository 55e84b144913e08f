// The system's half of the clock: the local zone's offset at an instant.
// The zone is the one TZ names when it is set (on Windows a zone key name
// of the system, "W. Europe Standard Time"), else the system's.
#pragma once

#include <cstdint>

namespace platform {
namespace detail {

// Seconds east of UTC of the local zone at an instant.
int64_t ZoneOffsetAt(int64_t epochSec);
// Reads the zone setting again (after TZ or the system's zone changed).
void ReloadZone();

} // namespace detail
} // namespace platform
