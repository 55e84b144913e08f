/*
 * Formats the main window's clock and instant labels, and computes archive steps and the live
 * instant through epoch milliseconds rather than the time of day.
 */
#include "app/model/mainlogic.h"
#include "platform/clock.h"

#include <cstdio>

std::string ClockLabel(const platform::CalendarTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d.%.2d.%.4d\n%.2d:%.2d:%.2d", t.day, t.month, t.year, t.hour, t.minute, t.second);
    return buf;
}

std::string DateTimeLabel(const Instant& at, const std::string& offset) {
    const DateParts p = Decompose(at);
    char buf[96];
    std::snprintf(buf, sizeof buf, " Date/time: %.2d.%.2d.%.4d  %.2d:%.2d:%.2d:%.3d", p.day, p.month, p.year, p.hour,
                  p.minute, p.second, p.ms);
    return offset.empty() ? std::string(buf) : buf + (" " + offset);
}

ViewTime StepView(const Instant& at, int64_t known, int32_t ms, bool utc) {
    ViewTime v;
    // The step is added in epoch ms, and the result is then named again as an instant in the
    // session's clock.
    v.epochMs = EpochMsNaming(at, known, utc) + ms;
    v.at = InstantOfEpochMs(v.epochMs, utc);
    return v;
}

ViewTime LiveView(int64_t nowEpochMs, bool utc) {
    ViewTime v;
    // The live view stands 5000 ms behind now.
    v.epochMs = nowEpochMs - 5000;
    v.at = InstantOfEpochMs(v.epochMs, utc);
    return v;
}
