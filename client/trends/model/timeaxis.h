// The time axis of a trend window, without a window: the instant of a plot
// column and the column of an instant over whole instants (day and time),
// the quarter ticks with their labels, the marker and interval texts and
// the scroll-bar arithmetic of the screen.
#pragma once

#include <cstdint>
#include <string>

#include "data/instant.h"

// Horizontal layout shared by the bands and the time scale: plot column c
// is drawn at x = kPlotLeft + c; the plot is width - 350 columns wide.
constexpr int kPlotLeft = 150;
constexpr int kPlotMargin = 350;
constexpr int kMaxPoints = 1920;

// Plot columns of a control of client width w, at most 1920.
int PlotColumns(int clientWidth);

// Columns lie whole periods of elapsed time apart: on the night the clock
// goes back the screen holds both passes of the repeated hour, on the night
// it goes forward it skips the hour that does not exist.
struct TimeAxis {
    Instant start;       // instant of column 0
    int64_t period = 1;  // ms per column
    bool utc = false;    // instants in UTC, else in local time
    int64_t knownEpoch = 0;  // epoch ms of start where known (EpochMsNaming)

    int64_t StartEpochMs() const { return EpochMsNaming(start, knownEpoch, utc); }

    // The instant of a column, carried across midnight.
    Instant ColumnToTime(int column) const;
    // The column of an instant: whole columns after the start; 0 for an
    // instant before the start.
    int64_t TimeToColumn(const Instant& at) const { return EpochToColumn(EpochMsOf(at, utc)); }
    int64_t EpochToColumn(int64_t epochMs) const;
    // Epoch ms of a column.
    int64_t ColumnEpochMs(int64_t column) const { return StartEpochMs() + column * period; }
};

// One of the five quarter ticks of the time scale (k = 0..4).
struct QuarterTick {
    int x;             // of the tick, 150 + k * P / 4
    int labelX;        // of both label lines, k * P / 4 + 120 and + 115
    int dateX;
    std::string time;  // "hh:mm:ss", "hh:mm:ss +01" in an hour the clock repeats
    std::string date;  // "dd.mm.yyyy"
};
// The ticks of a plot of P columns starting at start (knownEpoch: its
// epoch ms where known, see EpochMsNaming).
QuarterTick QuarterTickAt(const Instant& start, int plotColumns, int64_t period, int k, bool utc = false,
                          int64_t knownEpoch = 0);
// "hh:mm:ss.mmm" of a column's time of day, with the zone's offset after it
// in an hour the clock repeats: the markers' times.
std::string ColumnClockText(const TimeAxis& axis, int column);

// "dd:mm:yyyy" of the window start, the header's date.
std::string HeaderDate(const Instant& start);
// "Т=hh:mm:ss.mmm" of a clicked instant; the time is taken modulo a day.
std::string ShownTimeText(const Instant& shown);
// "hh:mm:ss.mmm" of a duration or a time of day in ms (the day is dropped).
std::string ClockText(int64_t ms);
// "dT=" and its sign for the mouse at column mouseColumn against the last
// marker at lastMarker.
std::string IntervalText(int mouseColumn, int lastMarker, int64_t period);

// Scroll bar of the screen: positions 0..5000 over the day.
constexpr int kScrollMax = 5000;
// The begin time of a scroll position, at least 0.
int32_t BeginFromScroll(int position, int points, int64_t period);
// The scroll position of a begin time; 0 when the screen spans a day or
// more (nothing to scroll), clamped to 0..5000.
int ScrollFromBegin(int32_t beginTime, int points, int64_t period);
