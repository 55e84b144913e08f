// Layout and time arithmetic of the table window, without a window: the
// number of columns, the grid size, the live start and the picture slots of
// its strip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/instant.h"

struct SamplingChoice {
    const char* label;
    int32_t period;
};
// The sample combo of the table window, in order.
extern const SamplingChoice kTableSampling[11];
constexpr int kTableInitialSampling = 9;  // "Sample = 250 ms"

constexpr int kTimeColumnWidth = 78;
constexpr int kUnitColumnWidth = 40;
constexpr int kRowLabelWidth = 290;
constexpr int kRowHeight = 20;
// A value text of this many bytes or more may be wider than its cell
// (digits are 5 to 7 pixels wide): the window measures it.
constexpr size_t kCellTextMayNotFit = 10;
// Whether a text of that width is cut in a cell of that width (the cell's
// text lies inside a one-pixel margin).
constexpr bool CellTextCut(int textWidth, int cellWidth) { return textWidth > cellWidth - 2; }

// C: time columns plus the unit column, fixed from the work-area width
// minus 9 (the window's stored width W): (W - 355) / 78 + 1.
int TableColumns(int storedWidth);
// The grid's height for n items: the column label height plus 20 per item
// plus 35, at most the work-area height minus 140.
int TableGridHeight(int columnLabelHeight, int items, int workHeight);

// The time columns lie whole periods of elapsed time apart (TableModel),
// in the clock of the session (utc, or local time through the zone): the
// night the clock goes back shows both passes of the repeated hour, the
// night it goes forward none of the skipped hour.
// "hh:mm:ss.mmm" of a column's instant, the time header.
std::string TimeHeaderText(const Instant& at);
// The time header of the column at epoch ms: TimeHeaderText, followed by the
// zone's offset (" +02") where the hour repeats, as the trend labels it.
std::string ColumnHeaderText(int64_t epochMs, bool utc);
// A time header's cell text: the zone offset, where there is one, on a
// second line under the time.
std::string TimeHeaderCellText(const std::string& header);
// The elapsed time from the first time column to 30 s before now, where
// the live table puts its last one.
inline int64_t LiveTableSpanMs(int columns, int32_t period) {
    return static_cast<int64_t>(columns - 2) * period + 30000;
}

// The picture slots of a strip w pixels wide over C columns of period ms;
// `at` in the session's clock (the stamp), `utcAt` the same moment in UTC
// (the read).
struct StripSlot {
    int left, width;
    Instant at, utcAt;
};
std::vector<StripSlot> TableStripSlots(int stripWidth, int columns, int32_t period, const Instant& start,
                                       bool utc = false);
// The same from the first column's epoch ms.
std::vector<StripSlot> TableStripSlotsFrom(int stripWidth, int columns, int32_t period, int64_t startEpochMs, bool utc);
