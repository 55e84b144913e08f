/*
 * Computes the table window's column count and grid height, its time header texts and the slots of
 * its picture strip, all from widths, periods and epoch milliseconds.
 */
#include "tables/model/tablelayout.h"

#include <algorithm>
#include <cstdio>

const SamplingChoice kTableSampling[11] = {
    {"Sample = 1 h", 3600000}, {"Sample = 30 min", 1800000}, {"Sample = 10 min", 600000}, {"Sample = 5 min", 300000},
    {"Sample = 1 min", 60000}, {"Sample = 20 s", 20000},     {"Sample = 10 s", 10000},    {"Sample = 5 s", 5000},
    {"Sample = 1 s", 1000},    {"Sample = 250 ms", 250},     {"Sample = 100 ms", 100},
};

// For example, a stored width of 900 gives (900 - 355) / 78 + 1 = 7 columns; any width under 433
// still gives the minimum of 2.
int TableColumns(int storedWidth) { return std::max(2, (storedWidth - 355) / kTimeColumnWidth + 1); }

int TableGridHeight(int columnLabelHeight, int items, int workHeight) {
    return std::min(columnLabelHeight + kRowHeight * items + 35, workHeight - 140);
}

std::string TimeHeaderText(const Instant& at) {
    const DateParts p = Decompose(at);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d.%.3d", p.hour, p.minute, p.second, p.ms);
    return buf;
}

std::string ColumnHeaderText(int64_t epochMs, bool utc) {
    std::string text = TimeHeaderText(InstantOfEpochMs(epochMs, utc));
    const std::string offset = RepeatedHourOffset(epochMs, utc);
    if (!offset.empty()) text += ' ' + offset;
    return text;
}

std::string TimeHeaderCellText(const std::string& header) {
    std::string text = header;
    const size_t space = text.find(' ');
    // Only the first space becomes a line break, so "12:30:00.000 +02" shows its offset on a
    // second line.
    if (space != std::string::npos) text[space] = '\n';
    return text;
}

std::vector<StripSlot> TableStripSlots(int stripWidth, int columns, int32_t period, const Instant& start, bool utc) {
    return TableStripSlotsFrom(stripWidth, columns, period, EpochMsOf(start, utc), utc);
}

std::vector<StripSlot> TableStripSlotsFrom(int stripWidth, int columns, int32_t period, int64_t startEpochMs, bool utc) {
    std::vector<StripSlot> slots;
    if (stripWidth <= 0) return slots;
    // There is one slot per 200 pixels begun: a 450-pixel strip gives m = 3 slots of 150 pixels,
    // each a third of the first-to-last column span after the one before.
    const int m = stripWidth / 200 + 1;
    const int width = stripWidth / m;
    const uint32_t step = static_cast<uint32_t>(static_cast<int64_t>(columns - 1) * period) / static_cast<uint32_t>(m);
    int64_t at = startEpochMs;
    // No more than 20 slots are made, however wide the strip is.
    for (int j = 0; j < m && j < 20; ++j) {
        // The second slot starts one pixel to the left, as the strip always had it.
        slots.push_back({j * width - (j == 1 ? 1 : 0), width, InstantOfEpochMs(at, utc), InstantOfEpochMs(at, true)});
        at += step;
    }
    return slots;
}
