/*
 * Converts between plot columns, epoch milliseconds and scroll positions, and formats the time
 * texts of the trend axis. A column's time is the axis start plus whole periods, turned into an
 * Instant in UTC or in the session clock. Clock labels get the text of RepeatedHourOffset appended
 * when it is not empty. The two scroll converters spread the begin over the part of a day that the
 * screen's points x period leave free.
 */
#include "trends/model/timeaxis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int PlotColumns(int clientWidth) { return std::clamp(clientWidth - kPlotMargin, 0, kMaxPoints); }

Instant TimeAxis::ColumnToTime(int column) const { return InstantOfEpochMs(ColumnEpochMs(column), utc); }

int64_t TimeAxis::EpochToColumn(int64_t epochMs) const {
    const int64_t d = epochMs - StartEpochMs();
    // Instants at or before the start, or a non-positive period, give column 0. Otherwise the
    // division truncates: 2500 ms after the start at a period of 1000 ms is column 2.
    if (d <= 0 || period <= 0) return 0;
    return d / period;
}

QuarterTick QuarterTickAt(const Instant& start, int plotColumns, int64_t period, int k, bool utc, int64_t knownEpoch) {
    QuarterTick t;
    // For example, k = 2 with 800 plot columns gives offset 400, so the tick is at kPlotLeft +
    // 400.
    const int offset = k * plotColumns / 4;
    t.x = kPlotLeft + offset;
    t.labelX = offset + 120;
    t.dateX = offset + 115;
    // The label interval is a quarter of the screen, truncated to whole ms;
    // the labels carry across midnight into the next day's date.
    const int64_t interval = static_cast<int64_t>(plotColumns * 0.25 * static_cast<double>(period));
    const int64_t at = EpochMsNaming(start, knownEpoch, utc) + k * interval;
    const DateParts p = Decompose(InstantOfEpochMs(at, utc));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d", p.hour, p.minute, p.second);
    t.time = buf;
    const std::string zone = RepeatedHourOffset(at, utc);
    if (!zone.empty()) t.time += " " + zone;
    std::snprintf(buf, sizeof buf, "%2.2d.%2.2d.%4.4d", p.day, p.month, p.year);
    t.date = buf;
    return t;
}

std::string HeaderDate(const Instant& start) {
    const DateParts p = Decompose(start);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%4.4d", p.day, p.month, p.year);
    return buf;
}

std::string ClockText(int64_t ms) {
    // Reduces the value to a time of day and wraps negatives forward, so -1000 becomes kDayMs -
    // 1000.
    ms %= kDayMs;
    if (ms < 0) ms += kDayMs;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2.2d:%2.2d:%2.2d.%3.3d", int(ms / 3600000), int(ms % 3600000 / 60000),
                  int(ms % 60000 / 1000), int(ms % 1000));
    return buf;
}

std::string ColumnClockText(const TimeAxis& axis, int column) {
    const int64_t at = axis.ColumnEpochMs(column);
    std::string text = ClockText(InstantOfEpochMs(at, axis.utc).time);
    const std::string offset = RepeatedHourOffset(at, axis.utc);
    if (!offset.empty()) text += " " + offset;
    return text;
}

std::string ShownTimeText(const Instant& shown) { return "\xD0\xA2=" + ClockText(shown.time); }

std::string IntervalText(int mouseColumn, int lastMarker, int64_t period) {
    // The distance is always positive and the sign is written separately: mouse column 10, marker
    // 14 and period 500 give "dT=-00:00:02.000".
    const int64_t d = static_cast<int64_t>(std::abs(mouseColumn - lastMarker)) * period;
    return std::string("dT=") + (mouseColumn < lastMarker ? "-" : "") + ClockText(d);
}

int32_t BeginFromScroll(int position, int points, int64_t period) {
    // The room is what a day leaves after the screen's span. When no room is left, the begin is
    // pinned to 0.
    const int64_t room = kDayMs - static_cast<int64_t>(points) * period;
    if (room <= 0) return 0;
    // The factor is single precision, as the screen always computed it.
    const float factor = static_cast<float>(position) * 0.0002f;
    const int64_t begin = static_cast<int64_t>(static_cast<double>(room) * factor);
    return static_cast<int32_t>(std::clamp<int64_t>(begin, 0, kDayMs - 1));
}

int ScrollFromBegin(int32_t beginTime, int points, int64_t period) {
    // Each scroll step covers room / kScrollMax ms. A begin is truncated to whole steps and
    // clamped to the scroll range.
    const int64_t step = (kDayMs - static_cast<int64_t>(points) * period) / kScrollMax;
    if (step <= 0) return 0;
    return static_cast<int>(std::clamp<int64_t>(beginTime / step, 0, kScrollMax));
}
