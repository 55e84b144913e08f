// The clock of the stations that tests record with dvrstation, unless a
// test needs the real time: the history ends at 12:30:00 UTC on 20 May
// 2026, so a span of up to 24 minutes crosses no hour, day or month of
// UTC (the clock of the hour and month files), no local midnight in any
// zone, and no daylight-saving change is near.
#pragma once

namespace testsupport {

// The option that pins a station's clock, with a leading space.
inline constexpr const char kStationClock[] = " --clock 2026-05-20T12:30:00";
// The month of that instant (1..12), as the ring of 12 months numbers it.
inline constexpr int kStationMonth = 5;
// The clock for `dvrstation record` on such a station: live recording
// goes on a second after the history.
inline constexpr const char kRecorderClock[] = "2026-05-20T12:30:01";

} // namespace testsupport
